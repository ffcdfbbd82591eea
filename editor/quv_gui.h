// The editor object: a child window in the host's editor frame (364 x 104 at
// 96 dots per inch, larger on denser displays), painted with GDI from a back
// buffer. Windows only.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "editor/editor_host.h"
#include "editor/pointer_input.h"
#include "engine/plugin_core.h"
#include "vst/aeffguieditor.h"
#include "vst/audio_effect.h"

namespace corvane {

// The module's editor uses: one per editor object and one per open window,
// raised at creation and at an open, lowered at a close and at destruction; the
// window class goes with the last use.
extern std::atomic<int32_t> editorUseCount;

class quvGui : public vst::AEffGUIEditor, public vst::CControlListener {
 public:
  quvGui(vst::AudioEffectX& effect, PluginCore& core, EditorState& state, EditorHost& host);
  ~quvGui() override;

  // The rectangle at the scale of the host window the editor is open in, or
  // before an open at the system's.
  bool getRect(vst::ERect** rect) override;
  // Creates the editor window in the host's parent window, at the scale of
  // the display that window is on.
  bool open(void* parentWindow) override;
  // Destroys the window and its back buffer.
  void close() override;

  // The link the pointer logic uses to reach the plug-in.
  EditorLink link() const;

  char windowClassName[100] = {};
  // The extended record: its 156 bytes are what the size field announces, so
  // the system never writes past the end of it.
  OSVERSIONINFOEXA osVersion{};
  PointerState pointer;
  HBITMAP backBitmap = nullptr;
  HDC backDc = nullptr;
  PluginCore* core;
  EditorState* state;
  vst::AudioEffectX* plugin;
  EditorHost* host;

 private:
  // touchCore is false in the destructor: the base deletes the editor after the
  // plug-in object (and so its core and editor state) has been destroyed, so
  // from there only the editor's own copy of the window handle may be used.
  void releaseWindow(bool touchCore = true);
  // Takes the scale from the display and the rectangle from the scale.
  void adoptScale(HWND window);

  HWND window_ = nullptr;  // the open window, as also published in state->editorWindow
};

// The dots per inch of the display the window is shown on (null: the
// system's); 0 when nothing answers.
double windowDpi(HWND window);

// The window procedure of the editor's class.
LRESULT CALLBACK editorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Pointer and drop messages; false lets the default procedure handle them.
bool handleEditorMessage(quvGui& editor, UINT message, WPARAM wParam, LPARAM lParam);

// Brings the back buffer up to date (full or partial) and copies it to the
// window; target is the device context to copy to, or null for WM_PAINT.
void paintEditor(quvGui& editor, HWND window, HDC target = nullptr);

// Writes text centred in a box; null or empty text draws nothing.
void drawCentredText(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, const char* text,
                     COLORREF colour);

// The font of a control's text, from its height and style bits.
HFONT makeControlFont(int32_t height, uint32_t style);

// The module's instance handle (the DLL when built into it).
HINSTANCE editorModule();

}  // namespace corvane
