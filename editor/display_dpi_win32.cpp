// The dots per inch the host shows its windows at. USER32's per-window and
// system queries came with Windows 10 (1607) and are looked up at run time, so
// the library still loads where they are missing; there the screen's device
// context answers, as it always has.
#include <windows.h>

#include "editor/win32_panel.h"

namespace corvane {

namespace {

using DpiForWindow = UINT(WINAPI*)(HWND);
using DpiForSystem = UINT(WINAPI*)();

template <typename Function>
Function user32Function(const char* name) {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  if (!user32) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

}  // namespace

double windowDpi(HWND window) {
  // A host that is not aware of the display's scale hears 96 here, and the
  // system enlarges its windows (ours among them) itself.
  UINT dpi = 0;
  if (window) {
    if (auto forWindow = user32Function<DpiForWindow>("GetDpiForWindow")) dpi = forWindow(window);
  } else if (auto forSystem = user32Function<DpiForSystem>("GetDpiForSystem")) {
    dpi = forSystem();
  }
  if (dpi != 0) return dpi;
  HDC dc = GetDC(window);
  if (!dc) return 0.0;
  const int caps = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(window, dc);
  return caps;
}

}  // namespace corvane
