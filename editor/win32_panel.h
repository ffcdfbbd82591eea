// The editor panel in a Win32 child window inside a host's window: the window
// of the module's class, its GDI back buffer and the pointer logic fed from
// its messages. It knows no plug-in format; each format's editor derives from
// or holds it and decides when to open and close it. Windows only.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "editor/editor_host.h"
#include "editor/editor_state.h"
#include "editor/pointer_input.h"
#include "engine/plugin_core.h"

namespace corvane {

// The module's editor uses: one per panel and one per open window, raised at
// creation and at an open, lowered at a close and at destruction; the window
// class goes with the last use.
extern std::atomic<int32_t> editorUseCount;

class Win32Panel {
 public:
  Win32Panel(PluginCore& core, EditorState& state, EditorHost& host);
  ~Win32Panel();
  Win32Panel(const Win32Panel&) = delete;
  Win32Panel& operator=(const Win32Panel&) = delete;

  // Takes the scale from the display a window is on (null: the system's),
  // or the scale given (rounded as a display's would be) when it is above 0.
  void adoptScale(HWND window, float scale = 0.0f);
  // Creates the panel's window in parent at the state's scale, laying the
  // controls out on the first open; a window already open is replaced. The
  // window class is named after effectName and the module.
  bool openWindow(HWND parent, const char* effectName);
  // Ends a drag in progress for the host and destroys the window and its
  // back buffer.
  void closeWindow();
  HWND window() const { return window_; }

  // The link the pointer logic uses to reach the plug-in.
  EditorLink link() const { return EditorLink{core, state, host}; }

  char windowClassName[100] = {};
  // The extended record: its 156 bytes are what the size field announces, so
  // the system never writes past the end of it.
  OSVERSIONINFOEXA osVersion{};
  PointerState pointer;
  HBITMAP backBitmap = nullptr;
  HDC backDc = nullptr;
  PluginCore* core;
  EditorState* state;
  EditorHost* host;

 protected:
  // touchCore is false when the plug-in (and so its core and editor state)
  // may be gone already: only the panel's own copy of the window handle may
  // be used then.
  void releaseWindow(bool touchCore = true);

 private:
  HWND window_ = nullptr;  // the open window, as also published in state->editorWindow
};

// The dots per inch of the display the window is shown on (null: the
// system's); 0 when nothing answers.
double windowDpi(HWND window);

// The window procedure of the editor's class.
LRESULT CALLBACK editorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Pointer and drop messages; false lets the default procedure handle them.
bool handleEditorMessage(Win32Panel& panel, UINT message, WPARAM wParam, LPARAM lParam);

// Brings the back buffer up to date (full or partial) and copies it to the
// window; target is the device context to copy to, or null for WM_PAINT.
void paintEditor(Win32Panel& panel, HWND window, HDC target = nullptr);

// Writes text centred in a box; null or empty text draws nothing.
void drawCentredText(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, const char* text,
                     COLORREF colour);

// The font of a control's text, from its height and style bits.
HFONT makeControlFont(int32_t height, uint32_t style);

// The module's instance handle (the DLL when built into it).
HINSTANCE editorModule();

}  // namespace corvane
