// The fourteen controls of the editor panel and the list that links them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core_fixture.h"
#include "editor/gui_controls.h"
#include "engine/parameters.h"

namespace corvane {
namespace {

using LayoutTest = testing::CoreFixture;

// One row of the table below. A null text means that the control must carry no text at all, which
// the test checks apart from the string comparison.
struct Expected {
  int8_t type;
  const char* text;
  int32_t x, y, w, h;
  Colour fill, accent;
  int32_t paramIndex, range;
};

constexpr Colour kLabelFill = 0xBBBBBB;
constexpr Colour kLabelText = 0x553333;

// Rows stand in list order, so a row's position is also the index that control(i) and the hit-test
// cases use. After the two headings, each knob is followed by its label. The knobs are 60 apart
// (56 wide plus a gap of 4), and each label starts 2 below its knob: 24 + 56 + 2 = 82.
const Expected kPanel[kNumControls] = {
    {kLabel, "quv417(Corvane)", 4, 2, 236, 20, kLabelFill, kLabelText, 100, 1},
    {kLabel, "Filter", 244, 2, 116, 20, kLabelFill, kLabelText, 0, 1},
    {kKnob, nullptr, 4, 24, 56, 56, 0x5555FF, 0x080855, 0, 200},
    {kLabel, "Window", 4, 82, 56, 20, kLabelFill, kLabelText, 0, 0},
    {kKnob, nullptr, 64, 24, 56, 56, 0xFF5555, 0x550808, 1, 200},
    {kLabel, "Mod.", 64, 82, 56, 20, kLabelFill, kLabelText, 0, 0},
    {kKnob, nullptr, 124, 24, 56, 56, 0xAAAA55, 0x084408, 2, 200},
    {kLabel, "Atack", 124, 82, 56, 20, kLabelFill, kLabelText, 0, 0},
    {kKnob, nullptr, 184, 24, 56, 56, 0xAAAA55, 0x084408, 3, 200},
    {kLabel, "Sustain", 184, 82, 56, 20, kLabelFill, kLabelText, 0, 0},
    {kKnob, nullptr, 244, 24, 56, 56, 0x5555FF, 0x080855, 4, 200},
    {kLabel, "HP", 244, 82, 56, 20, kLabelFill, kLabelText, 0, 0},
    {kKnob, nullptr, 304, 24, 56, 56, 0x5555FF, 0x080855, 5, 200},
    {kLabel, "LP", 304, 82, 56, 20, kLabelFill, kLabelText, 0, 0},
};

TEST_F(LayoutTest, BuildsTheFourteenControlsInListOrder) {
  layoutControls(editorState, core, *this);
  EXPECT_EQ(editorState.frameColour, 0x555555u);
  EXPECT_EQ(editorState.backgroundColour, 0x888888u);
  const GuiControl* c = editorState.controlList;
  EXPECT_EQ(c, &editorState.controls[0]);  // the editor state owns the records
  for (int i = 0; i < kNumControls; ++i) {
    // Has to be an ASSERT: the lines below dereference c, so a list that is too short must stop
    // the test here.
    ASSERT_NE(c, nullptr) << "list ends after " << i;
    const Expected& e = kPanel[i];
    SCOPED_TRACE("control " + std::to_string(i + 1));
    EXPECT_EQ(c->type, e.type);
    if (e.text)
      EXPECT_STREQ(c->text, e.text);
    else
      EXPECT_EQ(c->text, nullptr);
    EXPECT_EQ(c->x, e.x);
    EXPECT_EQ(c->y, e.y);
    EXPECT_EQ(c->width, e.w);
    EXPECT_EQ(c->height, e.h);
    EXPECT_EQ(c->fillColour, e.fill);
    EXPECT_EQ(c->accentColour, e.accent);
    EXPECT_EQ(c->paramIndex, e.paramIndex);
    EXPECT_EQ(c->range, e.range);
    EXPECT_EQ(c->fontHeight, 16);
    EXPECT_EQ(c->style, i == 0 ? styleCallback : 0u);  // only the title reports
    EXPECT_EQ(c->changed, 1);
    // Zero for the knobs too: the values read during layout go to paramCache, not into the record.
    EXPECT_EQ(c->value, 0.0f);
    c = c->next;
  }
  // After fourteen steps the list must be finished; a fifteenth control would show up here.
  EXPECT_EQ(c, nullptr);
}

TEST_F(LayoutTest, PrimesTheCacheFromTheEngineButNotForTheTitle) {
  // A marker: a slot that the layout failed to fill would still hold -1 and differ from the
  // engine's value.
  for (float& v : paramCache) v = -1.0f;
  char text[64];
  layoutControls(editorState, core, *this);
  for (int i = 0; i < kNumParameters; ++i)
    EXPECT_EQ(paramCache[i], readParameter(core, i, text)) << i;
  // The title's index 100 is no parameter: its value is its own.
  EXPECT_EQ(currentValue(core, control(0)), 0.0f);
  control(0).value = 0.75f;
  EXPECT_EQ(currentValue(core, control(0)), 0.75f);
}

// A UI in another process (an LV2 host's) has no engine: the layout must get
// every value from the host's read alone.
TEST_F(LayoutTest, PrimesTheCacheFromTheHostAloneWithoutAnEngine) {
  // Six different values, so a mixed-up index shows, and all multiples of 1/8, which a float holds
  // exactly, so that EXPECT_EQ is fair.
  const float answers[kNumParameters] = {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f};
  hostValues = answers;
  Engine* engine = core.engine;
  // The engine is taken away for the layout call only and put back at once, so the fixture's
  // teardown finds the core as it was.
  core.engine = nullptr;
  layoutControls(editorState, core, *this);
  core.engine = engine;
  for (int i = 0; i < kNumParameters; ++i) EXPECT_EQ(paramCache[i], answers[i]) << i;
  int count = 0;
  for (const GuiControl* c = editorState.controlList; c; c = c->next) ++count;
  EXPECT_EQ(count, kNumControls);
}

TEST_F(LayoutTest, FillsTheEditorWithItsMargins) {
  layoutControls(editorState, core, *this);
  // The minima start above every panel coordinate and the maxima at 0, so the first control
  // replaces them. The last column ends at 304 + 56 = 360 and the bottom labels at 82 + 20 = 102,
  // which leaves margins of 4 and 2 in 364 x 104.
  int32_t right = 0, bottom = 0, left = 1000, top = 1000;
  for (const GuiControl* c = editorState.controlList; c; c = c->next) {
    right = std::max(right, c->x + c->width);
    bottom = std::max(bottom, c->y + c->height);
    left = std::min(left, c->x);
    top = std::min(top, c->y);
  }
  EXPECT_EQ(left, 4);
  EXPECT_EQ(right, editorState.editorWidth - 4);
  EXPECT_EQ(top, 2);
  EXPECT_EQ(bottom, editorState.editorHeight - 2);
}

TEST_F(LayoutTest, AddControlAppendsAndPrimes) {
  GuiControl first{}, second{};
  first.paramIndex = 100;  // unbound: the cache is left alone
  second.paramIndex = 3;
  // If it were kept, the list would run first, second, first and so on, and a walk to null would
  // never end.
  second.next = &first;  // stale link: must be cut
  paramCache[3] = -1.0f;
  addControl(editorState, core, *this, first);
  addControl(editorState, core, *this, second);
  EXPECT_EQ(editorState.controlList, &first);
  EXPECT_EQ(first.next, &second);
  EXPECT_EQ(second.next, nullptr);
  EXPECT_EQ(first.changed, 1);
  EXPECT_EQ(second.changed, 1);
  char text[64];
  EXPECT_EQ(paramCache[3], readParameter(core, 3, text));
}

TEST_F(LayoutTest, HitTestIncludesEdgesAndTakesTheFirstInListOrder) {
  layoutControls(editorState, core, *this);
  struct Case {
    int32_t x, y;
    int expected;  // position in the list, -1 for none
  };
  // Right and bottom edges count as inside: the title spans 4 to 4 + 236 = 240, so x = 240 hits
  // and 241 falls in the gap before 244. Likewise y = 80 is still the first knob, 81 is nothing
  // and 82 is its label.
  const Case cases[] = {
      {4, 2, 0},   {240, 22, 0},   {241, 10, -1},  {244, 2, 1},  {360, 22, 1},    {3, 2, -1},
      {4, 23, -1}, {4, 24, 2},     {60, 80, 2},    {60, 81, -1}, {61, 50, -1},    {64, 50, 4},
      {32, 82, 3}, {360, 102, 13}, {361, 102, -1}, {-5, -5, -1}, {10000, 50, -1},
  };
  for (const Case& c : cases) {
    GuiControl* hit = hitTest(editorState, c.x, c.y);
    if (c.expected < 0)
      EXPECT_EQ(hit, nullptr) << c.x << "," << c.y;
    else
      EXPECT_EQ(hit, &control(c.expected)) << c.x << "," << c.y;
  }
  // Overlapping controls: the earlier one wins.
  GuiControl over{};
  // Covers the whole panel but is appended last. At (32, 50) the first knob is found before it; x
  // = 62 lies between the knobs' edges at 60 and 64, so only this control contains that point.
  over.x = 0;
  over.y = 0;
  over.width = 400;
  over.height = 200;
  addControl(editorState, core, *this, over);
  EXPECT_EQ(hitTest(editorState, 32, 50), &control(2));
  EXPECT_EQ(hitTest(editorState, 62, 50), &over);
}

TEST(EditorRect, IsTheEditorSizeInPixels) {
  EditorState state;  // 364 x 104 at scale 1 until the editor says otherwise
  vst::ERect r = editorRect(state);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, 104);
  EXPECT_EQ(r.right, 364);
  // 364 x 1000 = 364000, far above 32767, the largest value of a signed 16-bit field.
  state.editorScale = 1000.0f;  // beyond 16 bits: capped, not wrapped
  EXPECT_EQ(editorRect(state).right, 32767);
}

}  // namespace
}  // namespace corvane
