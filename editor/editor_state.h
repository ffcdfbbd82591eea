// The editor's own state: its controls and their list, colours, size and scale,
// the open window, the dropped file's path and the count of full repaints
// still owed. It lives with the plug-in object, since the host may change
// parameters while no editor window is open, and belongs to the editor.
#pragma once

#include <atomic>
#include <cstdint>

namespace corvane {

// Editor control types.
enum GuiControlType : int8_t {
  kKnob = 7,
  kLabel = 8,
};

constexpr uint32_t styleCallback = 1u << 0;
constexpr uint32_t styleBold = 1u << 24;
constexpr uint32_t styleItalic = 1u << 25;
constexpr uint32_t styleUnderline = 1u << 26;
constexpr uint32_t styleStrikeOut = 1u << 27;

using Colour = uint32_t;  // 0x00BBGGRR, the byte order GDI takes

// One editor control; the editor walks them as a singly linked list.
struct GuiControl {
  int8_t type;        // negative: not drawn
  int8_t fontHeight;  // layout units; 0: a knob shows no value text
  uint8_t changed;    // 1: draw at the next partial repaint
  const char* text;
  uint32_t style;
  int32_t x, y, width, height;
  Colour fillColour;
  Colour accentColour;
  int32_t paramIndex;
  int32_t range;  // knob travel in pixels; 0 = three widths
  float value;
  GuiControl* next;
};

constexpr int kNumControls = 14;

struct EditorState {
  Colour frameColour = 0;
  Colour backgroundColour = 0;
  void* editorWindow = nullptr;  // the open editor window, null when closed
  // Asked for from any thread; an editor that paints on its own schedule
  // (X11's, from the host's idle calls) paints at its next turn.
  std::atomic<bool> repaintRequested{false};
  int32_t editorWidth = 364;
  int32_t editorHeight = 104;
  float editorScale = 1.0f;
  GuiControl* controlList = nullptr;
  int32_t fullRepaintCount = 0;
  char droppedFilePath[260] = {};
  GuiControl controls[kNumControls] = {};  // the list's storage
};

}  // namespace corvane
