/*
 * Builds the panel by filling an array of controls slot by slot and passing each to addControl
 * once its fields are set. Positions are chained: the group label is placed from the title, the
 * first and fifth knobs from the label above them, the other knobs from their left neighbour, and
 * each caption from its knob. Coordinates are unscaled here; the painter applies the editor's
 * scale.
 */
#include "editor/layout.h"

#include <cstring>

#include "editor/editor_host.h"
#include "editor/gui_controls.h"
#include "engine/parameter_table.h"

namespace corvane {

namespace {

constexpr Colour kFrameColour = 0x555555;
constexpr Colour kBackgroundColour = 0x888888;
constexpr Colour kLabelFill = 0xBBBBBB;
constexpr Colour kLabelText = 0x553333;
constexpr int8_t kFontHeight = 16;
constexpr int32_t kKnobRange = 200;  // pixels of travel for the whole value range
constexpr int32_t kLabelRange = 1;   // never read
constexpr int32_t kGap = 4;
constexpr int32_t kRowStep = 22;        // from the title row to the knob row
constexpr int32_t kCaptionOffset = 58;  // from a knob's top to its caption's
constexpr int32_t kKnobSize = 56;
constexpr int32_t kCaptionHeight = 20;

// Each knob's colours; its caption is the parameter table's.
struct KnobColours {
  Colour fill;
  Colour accent;
};

// Indexed by parameter number, in step with kParameterTable. Red is the lowest byte, so 0x5555FF
// is red 255 with green and blue at 85.
constexpr KnobColours kKnobColours[kNumParameters] = {
    {0x5555FF, 0x080855}, {0xFF5555, 0x550808}, {0xAAAA55, 0x084408},
    {0xAAAA55, 0x084408}, {0x5555FF, 0x080855}, {0x5555FF, 0x080855},
};

// Leaves style, paramIndex and range alone; a caller that needs them sets them before addControl.
void setLabel(GuiControl& c, const char* text, int32_t x, int32_t y, int32_t w, int32_t h) {
  c.type = kLabel;
  c.fontHeight = kFontHeight;
  c.text = text;
  c.x = x;
  c.y = y;
  c.width = w;
  c.height = h;
  c.fillColour = kLabelFill;
  c.accentColour = kLabelText;
}

}  // namespace

void layoutControls(EditorState& state, PluginCore& core, EditorHost& host) {
  GuiControl* slots = state.controls;
  std::memset(static_cast<void*>(slots), 0, sizeof(GuiControl) * kNumControls);
  state.frameColour = kFrameColour;
  state.backgroundColour = kBackgroundColour;

  const char* effectName = core.strings ? core.strings[0] : "";
  GuiControl& title = slots[0];
  setLabel(title, effectName, 4, 2, 236, 20);
  title.style = styleCallback;
  title.paramIndex = kTitleControlIndex;
  title.range = kLabelRange;
  addControl(state, core, host, title);

  GuiControl& group = slots[1];
  setLabel(group, "Filter", title.x + title.width + kGap, title.y, 116, 20);
  group.range = kLabelRange;
  addControl(state, core, host, group);

  const GuiControl* previous = nullptr;
  for (int i = 0; i < 6; ++i) {
    // Knobs take the even slots from 2 and captions the odd ones from 3, so the sixth pair ends at
    // slot 13.
    GuiControl& knob = slots[2 + 2 * i];
    knob.type = kKnob;
    knob.fontHeight = kFontHeight;
    if (i == 0) {
      knob.x = title.x;
      knob.y = title.y + kRowStep;
    } else if (i == 4) {
      knob.x = group.x;
      knob.y = group.y + kRowStep;
    } else {
      // For i from 1 to 3 this gives x 64, 124 and 184, so the fourth knob ends at 240, flush with
      // the title; the sixth ends at 360, flush with the group label.
      knob.x = previous->x + previous->width + kGap;
      knob.y = previous->y;
    }
    knob.width = kKnobSize;
    knob.height = kKnobSize;
    knob.fillColour = kKnobColours[i].fill;
    knob.accentColour = kKnobColours[i].accent;
    knob.paramIndex = i;
    knob.range = kKnobRange;
    addControl(state, core, host, knob);

    GuiControl& caption = slots[3 + 2 * i];
    setLabel(caption, kParameterTable[i].caption, knob.x, knob.y + kCaptionOffset, kKnobSize,
             kCaptionHeight);
    addControl(state, core, host, caption);
    previous = &knob;
  }
}

}  // namespace corvane
