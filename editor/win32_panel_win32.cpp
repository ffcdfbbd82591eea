// The panel's window: created in the host's window at each open with its back
// buffer and released at each close; the window class registered at the
// first open and unregistered when the module's last editor goes, so that no
// class pointing into an unloaded library stays behind.
#include <atomic>
#include <cstdio>

#include "editor/display_scale.h"
#include "editor/drag.h"
#include "editor/gui_controls.h"
#include "editor/layout.h"
#include "editor/panel_painting.h"
#include "editor/win32_panel.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace corvane {

std::atomic<int32_t> editorUseCount{0};

namespace {

constexpr UINT kClassStyle = CS_DBLCLKS | CS_GLOBALCLASS;
constexpr int kClassExtraBytes = 32;
constexpr int kWindowExtraBytes = 32;
constexpr DWORD kWindowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kFirstCompositedMajorVersion = 6;
constexpr int kFullRepaintsAfterOpen = 2;
constexpr DWORD kVersionRecordSize = 156;
static_assert(sizeof(OSVERSIONINFOEXA) == kVersionRecordSize);

// The class this module registered; every editor of the module uses the same
// name. The last editor to go takes the class away, opened or not.
char registeredClassName[sizeof Win32Panel::windowClassName] = {};

void registerEditorClass(const char* name) {
  WNDCLASSA wc{};
  wc.style = kClassStyle;
  wc.lpfnWndProc = editorWindowProc;
  wc.cbClsExtra = kClassExtraBytes;
  wc.cbWndExtra = kWindowExtraBytes;
  wc.hInstance = editorModule();
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = name;
  if (RegisterClassA(&wc) != 0)
    std::snprintf(registeredClassName, sizeof registeredClassName, "%s", name);
}

bool editorClassRegistered(const char* name) {
  WNDCLASSA existing{};
  return GetClassInfoA(editorModule(), name, &existing) != 0;
}

}  // namespace

HINSTANCE editorModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

Win32Panel::Win32Panel(PluginCore& pluginCore, EditorState& editorState, EditorHost& pluginHost)
    : core(&pluginCore), state(&editorState), host(&pluginHost) {
  ++editorUseCount;
}

Win32Panel::~Win32Panel() {
  // The uses of this object and of a window the host never closed end here.
  if (window_) --editorUseCount;
  releaseWindow(false);
  if (--editorUseCount <= 0 && registeredClassName[0] &&
      UnregisterClassA(registeredClassName, editorModule()) != 0)
    registeredClassName[0] = 0;
}

void Win32Panel::adoptScale(HWND window, float scale) {
  state->editorScale =
      scale > 0.0f ? scaleForDpi(scale * kBaseDpi) : scaleForDpi(windowDpi(window));
}

bool Win32Panel::openWindow(HWND parent, const char* effectName) {
  // A host that opens twice without closing would otherwise leave the first
  // window behind, still pointing at this editor; the new window takes its use.
  const bool replacesWindow = window_ != nullptr;
  abandonDrag(link(), pointer);  // a drag in the old window ends for the host
  releaseWindow();
  if (!windowClassName[0]) layoutControls(*state, *core, *host);

  osVersion = OSVERSIONINFOEXA{};
  osVersion.dwOSVersionInfoSize = sizeof osVersion;
  GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&osVersion));

  HINSTANCE module = editorModule();
  if (!windowClassName[0])
    std::snprintf(windowClassName, sizeof windowClassName, "VST_%s_%X", effectName,
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(module)));
  // Another plug-in instance in the process may have registered the class
  // already, with the same procedure; or, after a host closed editors it never
  // opened, the count may have let an earlier editor take it away.
  if (!editorClassRegistered(windowClassName)) registerEditorClass(windowClassName);

  const DWORD exStyle =
      osVersion.dwMajorVersion >= kFirstCompositedMajorVersion ? WS_EX_COMPOSITED : 0;
  const int32_t width = panelWidth(*state);
  const int32_t height = panelHeight(*state);
  HWND window = CreateWindowExA(exStyle, windowClassName, "Window", kWindowStyle, 0, 0, width,
                                height, parent, nullptr, module, this);
  state->editorWindow = window;
  window_ = window;

  HDC windowDc = GetDC(window);
  backBitmap = CreateCompatibleBitmap(windowDc, width, height);
  backDc = CreateCompatibleDC(nullptr);
  ReleaseDC(window, windowDc);
  if (backDc && backBitmap) SelectObject(backDc, backBitmap);
  if (backDc) SetBkMode(backDc, TRANSPARENT);

  if (!replacesWindow) ++editorUseCount;
  state->fullRepaintCount = kFullRepaintsAfterOpen;
  return window != nullptr;
}

void Win32Panel::closeWindow() {
  // The release that would end a drag goes to a window that is going.
  abandonDrag(link(), pointer);
  releaseWindow();
  --editorUseCount;
}

void Win32Panel::releaseWindow(bool touchCore) {
  if (backDc) {
    DeleteDC(backDc);
    backDc = nullptr;
  }
  if (backBitmap) {
    DeleteObject(backBitmap);
    backBitmap = nullptr;
  }
  if (window_) {
    // Detached first: messages sent while the window goes get default handling.
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    window_ = nullptr;
  }
  if (touchCore) state->editorWindow = nullptr;
}

}  // namespace corvane
