// The editor window's procedure: decodes pointer and drop messages for the
// portable pointer logic and routes painting.
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "editor/drag.h"
#include "editor/message_codes.h"
#include "editor/pointer_input.h"
#include "editor/win32_panel.h"

namespace corvane {

// Press and release messages reach the portable pointer logic as raw Windows numbers, so its own
// constants must equal them; a mismatch stops the build here.
static_assert(kMessageMouseMove == WM_MOUSEMOVE);
static_assert(kMessageLeftDown == WM_LBUTTONDOWN);
static_assert(kMessageLeftButtonUp == WM_LBUTTONUP);
static_assert(kMessageRightDown == WM_RBUTTONDOWN);
static_assert(kMessageRightUp == WM_RBUTTONUP);
static_assert(kMessageDropFiles == WM_DROPFILES);

namespace {

// Client coordinates are signed 16-bit halves of the position word.
int32_t pointerX(LPARAM lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
// The cast to int16_t restores the sign: 0xFFFF in the high half becomes -1, not 65535. Negative
// positions do arrive, as when a captured drag leaves by the top or left edge.
int32_t pointerY(LPARAM lParam) { return static_cast<int16_t>((lParam >> 16) & 0xFFFF); }

// GetKeyState sets the top bit of its signed 16-bit result while the key is down, which makes the
// value negative.
bool shiftDown() { return GetKeyState(VK_SHIFT) < 0; }

void handleDrop(Win32Panel& editor, HDROP drop) {
  EditorState& state = *editor.state;
  POINT cursor{};
  RECT windowRect{};
  GetCursorPos(&cursor);
  GetWindowRect(static_cast<HWND>(state.editorWindow), &windowRect);
  // Both positions are in screen coordinates, so the difference counts from the window's top-left
  // corner: a cursor at (530, 340) over a window at (500, 300) gives (30, 40).
  GuiControl* target =
      dropTarget(*editor.core, state, cursor.x - windowRect.left, cursor.y - windowRect.top);
  if (target) {
    // Only the first dropped file is taken. A result of 0 means no path was copied, so the buffer
    // is emptied rather than left holding an earlier drop's path.
    if (DragQueryFileA(drop, 0, state.droppedFilePath, sizeof state.droppedFilePath) == 0)
      state.droppedFilePath[0] = 0;
    state.droppedFilePath[sizeof state.droppedFilePath - 1] = 0;
    deliverDrop(editor.link(), *target);
  }
  // Runs whether or not a control was hit, because the receiver of WM_DROPFILES must free the
  // drop's memory. It comes last, since the path is read from that memory.
  DragFinish(drop);
}

}  // namespace

bool handleEditorMessage(Win32Panel& editor, UINT message, WPARAM wParam, LPARAM lParam) {
  const EditorLink link = editor.link();
  switch (message) {
    case WM_MOUSEMOVE:
      return movePointer(link, editor.pointer, pointerX(lParam), pointerY(lParam),
                         dragFactor(shiftDown()));
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      return pressPointer(link, editor.pointer, message, pointerX(lParam), pointerY(lParam));
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      return releasePointer(link, editor.pointer, message);
    case WM_DROPFILES:
      handleDrop(editor, reinterpret_cast<HDROP>(wParam));
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK editorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    DragAcceptFiles(window, TRUE);
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return 0;
  }
  auto* editor = reinterpret_cast<Win32Panel*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // Windows sends some messages before WM_CREATE has stored the panel pointer; those get the
  // default handling.
  if (!editor) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_LBUTTONDOWN:
      // Capture keeps moves and the release coming while the pointer is outside the window, so a
      // left-button drag still gets its end. The break lets handleEditorMessage process the press
      // itself.
      SetCapture(window);
      break;
    case WM_LBUTTONUP:
      ReleaseCapture();
      break;
    case WM_PAINT:
      paintEditor(*editor, window);
      return 0;
    case WM_PRINTCLIENT:
      // Lets a host or a test read the picture back into its own DC.
      paintEditor(*editor, window, reinterpret_cast<HDC>(wParam));
      return 0;
    default:
      break;
  }
  if (handleEditorMessage(*editor, message, wParam, lParam)) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace corvane
