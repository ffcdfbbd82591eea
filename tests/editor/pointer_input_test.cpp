// Presses, drags, releases and drops as the window procedure feeds them, on a
// real core and engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core_fixture.h"
#include "editor/drag.h"
#include "editor/gui_controls.h"
#include "editor/message_codes.h"
#include "engine/engine.h"

namespace corvane {
namespace {

class PointerInputTest : public testing::CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    layoutControls(editorState, core, *this);
    clearMarks();
  }
  // Centre of a control in pixels.
  int32_t centreX(const GuiControl& c) { return c.x + c.width / 2; }
  int32_t centreY(const GuiControl& c) { return c.y + c.height / 2; }

  bool press(const GuiControl& c, uint32_t message = kMessageLeftDown) {
    return pressPointer(link(), state, message, centreX(c), centreY(c));
  }
  bool move(int32_t x, int32_t y, float factor = kNormalDragFactor) {
    return movePointer(link(), state, x, y, factor);
  }
  bool release(uint32_t message = kMessageLeftButtonUp) {
    return releasePointer(link(), state, message);
  }

  int windowAmount() { return core.engine->currentProgram->windowAmount; }
  int markedCount() {
    int n = 0;
    for (GuiControl* c = editorState.controlList; c; c = c->next) n += c->changed;
    return n;
  }

  PointerState state;
};

TEST_F(PointerInputTest, DragTurnsTheKnobAndReachesTheEngine) {
  struct Case {
    const char* what;
    int32_t dx, dy;  // screen offsets: negative dy is upward
    float factor;
    float expected;
    int setting;  // windowAmount after applyParameter
  };
  const Case cases[] = {
      {"10 right, 3 up", 10, -3, kNormalDragFactor, 0.55f, 55},
      {"same with Shift", 10, -3, kFineDragFactor, 0.51f, 51},
      {"3 right, 10 up", 3, -10, kNormalDragFactor, 0.55f, 55},
      {"10 right, 10 down (tie)", 10, 10, kNormalDragFactor, 0.55f, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuiControl& k = knob(0);
    paramCache[0] = 0.5f;
    int32_t x = centreX(k), y = centreY(k);
    EXPECT_FALSE(press(k));  // a knob press also reaches the default procedure
    EXPECT_EQ(state.dragControl, &k);
    EXPECT_EQ(state.anchorX, x);
    repaints = 0;
    clearMarks();
    EXPECT_TRUE(move(x + c.dx, y + c.dy, c.factor));
    EXPECT_FLOAT_EQ(paramCache[0], c.expected);
    EXPECT_FLOAT_EQ(k.value, c.expected);
    EXPECT_EQ(windowAmount(), c.setting);
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(state.anchorX, x + c.dx);  // the next move counts from here
    EXPECT_EQ(state.anchorY, y + c.dy);
    EXPECT_FALSE(release());
    EXPECT_EQ(state.dragControl, nullptr);
    EXPECT_EQ(state.focusControl, &k);
  }
}

TEST_F(PointerInputTest, ClampsAtTheEndAndMovingBackActsAtOnce) {
  GuiControl& k = knob(2);
  paramCache[2] = 0.5f;
  press(k);
  int32_t x = centreX(k), y = centreY(k);
  move(x, y - 300);
  EXPECT_EQ(paramCache[2], 1.0f);
  EXPECT_EQ(core.engine->currentProgram->attackScale, 100);
  move(x, y - 298);  // two pixels back down
  EXPECT_FLOAT_EQ(paramCache[2], 0.99f);
  EXPECT_LT(core.engine->currentProgram->attackScale, 100);
}

// At a larger scale the knobs are hit where they are drawn, and a drag
// covers the same share of the range per layout unit: 200 units, 400 pixels
// at scale 2.
TEST_F(PointerInputTest, AtScaleTwoHitsAndTravelScale) {
  editorState.editorScale = 2.0f;
  GuiControl& k = knob(1);  // 64..120 x 24..80 units: 128..240 x 48..160 pixels
  EXPECT_EQ(hitTest(editorState, 130, 50), &k);
  EXPECT_EQ(hitTest(editorState, 124, 50), nullptr);  // between knobs 0 and 1
  EXPECT_EQ(hitTest(editorState, 92, 52), &knob(0));  // knob 1's place at scale 1
  paramCache[1] = 0.5f;
  EXPECT_FALSE(pressPointer(link(), state, kMessageLeftDown, 184, 104));
  EXPECT_EQ(state.dragControl, &k);
  move(204, 104);
  EXPECT_FLOAT_EQ(paramCache[1], 0.55f);
  move(204, 104 - 200, kFineDragFactor);
  EXPECT_FLOAT_EQ(paramCache[1], 0.65f);
  release();
}

TEST_F(PointerInputTest, ChangeMarksOnlyTheControlsOfItsParameter) {
  GuiControl& k1 = knob(1);
  press(k1);
  clearMarks();
  move(centreX(k1) + 4, centreY(k1));
  EXPECT_EQ(k1.changed, 1);
  EXPECT_EQ(markedCount(), 1);

  // Parameter 0 is shared with the seven labels that carry index 0.
  release();
  GuiControl& k0 = knob(0);
  press(k0);
  clearMarks();
  move(centreX(k0) + 4, centreY(k0));
  EXPECT_EQ(k0.changed, 1);
  EXPECT_EQ(markedCount(), 8);
  EXPECT_EQ(control(0).changed, 0);  // the title is 100
  EXPECT_EQ(control(1).changed, 1);
}

TEST_F(PointerInputTest, PressOnEmptySpaceResendsTheFocusedKnob) {
  GuiControl& k = knob(0);
  paramCache[0] = 0.5f;
  press(k);
  move(centreX(k) + 10, centreY(k));
  release();
  // Something else changed the program behind the editor's back: the re-send
  // must apply the cached value again.
  core.engine->currentProgram->windowAmount = 7;
  repaints = 0;
  EXPECT_TRUE(pressPointer(link(), state, kMessageLeftDown, 62, 50));
  EXPECT_EQ(windowAmount(), 55);
  EXPECT_FLOAT_EQ(paramCache[0], 0.55f);
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(state.focusControl, nullptr);
  EXPECT_EQ(state.dragControl, nullptr);
  // Nothing focused any more: another empty press sends nothing.
  core.engine->currentProgram->windowAmount = 7;
  EXPECT_TRUE(pressPointer(link(), state, kMessageLeftDown, 62, 50));
  EXPECT_EQ(windowAmount(), 7);
}

TEST_F(PointerInputTest, PressingTheFocusedKnobAgainAlsoLeavesItFirst) {
  GuiControl& k = knob(0);
  paramCache[0] = 0.3f;
  press(k);
  release();
  core.engine->currentProgram->windowAmount = 7;
  press(k);
  EXPECT_EQ(windowAmount(), 30);
  EXPECT_EQ(state.focusControl, &k);
}

TEST_F(PointerInputTest, TitleClicksReachTheCallbackAndOnlyAskForARepaint) {
  GuiControl& title = control(0);
  float before[6];
  std::memcpy(before, paramCache, sizeof before);
  EXPECT_FALSE(press(title));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].paramIndex, 100);
  EXPECT_EQ(calls[0].message, kMessageLeftDown);
  EXPECT_TRUE(calls[0].sameCoreTwice);
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(markedCount(), 0);  // unbound: nothing to mark

  // Moving over the title does not drag it.
  EXPECT_FALSE(move(centreX(title) + 50, centreY(title)));
  EXPECT_EQ(title.value, 0.0f);

  EXPECT_FALSE(release());
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].message, kMessageLeftButtonUp);
  EXPECT_EQ(repaints, 2);
  EXPECT_EQ(std::memcmp(before, paramCache, sizeof before), 0);

  press(title, kMessageRightDown);
  release(kMessageRightUp);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[2].message, kMessageRightDown);
  EXPECT_EQ(calls[3].message, kMessageRightUp);
}

TEST_F(PointerInputTest, KnobsAndCaptionsDoNotCallBack) {
  press(knob(3));
  release();
  press(control(5));
  release();
  EXPECT_TRUE(calls.empty());
  core.controlCallback = nullptr;  // and a title without a callback only focuses
  press(control(0));
  release();
  EXPECT_TRUE(calls.empty());
}

TEST_F(PointerInputTest, MoveOrReleaseWithoutAPressDoNothing) {
  paramCache[0] = 0.5f;
  EXPECT_TRUE(move(32, 10));
  EXPECT_TRUE(release());
  EXPECT_EQ(paramCache[0], 0.5f);
  EXPECT_EQ(repaints, 0);
  EXPECT_TRUE(calls.empty());
  // After a release the drag is over, so a second release finds nothing.
  press(control(0));
  release();
  EXPECT_TRUE(release());
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(PointerInputTest, BeforeThePlugInIsReadyOnlyTheKnobsOwnValueChanges) {
  readyFlag.store(0);
  GuiControl& k = knob(0);
  paramCache[0] = 0.5f;
  const int setting = windowAmount();
  press(k);
  move(centreX(k) + 10, centreY(k));
  EXPECT_FLOAT_EQ(k.value, 0.55f);
  EXPECT_EQ(paramCache[0], 0.5f);
  EXPECT_EQ(windowAmount(), setting);
  EXPECT_EQ(repaints, 0);
  EXPECT_EQ(markedCount(), 0);
}

TEST_F(PointerInputTest, ApplyControlValueResendsForOutOfRangeAndNotANumber) {
  GuiControl& k = knob(0);
  paramCache[0] = 0.4f;
  for (float v : {kResendValue, -0.5f, std::nanf(""), INFINITY}) {
    core.engine->currentProgram->windowAmount = 7;
    applyControlValue(link(), k, v);
    EXPECT_EQ(paramCache[0], 0.4f) << v;
    EXPECT_EQ(windowAmount(), 40) << v;
  }
  applyControlValue(link(), k, 1.0f);
  EXPECT_EQ(windowAmount(), 100);
  // Without an open window nothing asks for a repaint.
  editorState.editorWindow = nullptr;
  repaints = 0;
  applyControlValue(link(), k, 0.0f);
  EXPECT_EQ(repaints, 0);
  EXPECT_EQ(windowAmount(), 0);
}

TEST_F(PointerInputTest, DragFromANotANumberCacheRecoversAtZero) {
  GuiControl& k = knob(1);
  paramCache[1] = std::nanf("");
  press(k);
  move(centreX(k) + 20, centreY(k));
  EXPECT_EQ(paramCache[1], 0.0f);
  move(centreX(k) + 40, centreY(k));
  EXPECT_FLOAT_EQ(paramCache[1], 0.1f);
}

// What the host hears of a drag: the edit begins on the press, every value
// the drag sets follows, the release ends it. Nothing else reaches the host.
TEST_F(PointerInputTest, TheHostHearsAKnobDragAsOneEdit) {
  using testing::HostNoteCall;
  GuiControl& k = knob(3);
  paramCache[3] = 0.5f;
  const int32_t x = centreX(k), y = centreY(k);
  press(k);
  move(x + 10, y);
  move(x + 10, y + 300);  // far down: clamped to 0
  move(x + 10, y + 290);
  release();
  const std::vector<HostNoteCall> expected = {
      {HostNote::beginEdit, 3, 0.0f}, {HostNote::automate, 3, 0.55f}, {HostNote::automate, 3, 0.0f},
      {HostNote::automate, 3, 0.05f}, {HostNote::endEdit, 3, 0.0f},
  };
  ASSERT_EQ(notes.size(), expected.size());
  for (size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(notes[i].note, expected[i].note);
    EXPECT_EQ(notes[i].index, expected[i].index);
    EXPECT_FLOAT_EQ(notes[i].value, expected[i].value);
  }

  // Re-sent values (leaving a focused knob), title clicks and drops are no edits.
  notes.clear();
  pressPointer(link(), state, kMessageLeftDown, 62, 50);
  press(control(0));
  release();
  deliverDrop(link(), control(0));
  applyControlValue(link(), k, 0.25f);
  EXPECT_TRUE(notes.empty());
}

TEST_F(PointerInputTest, AnEditEndsWhenAnotherPressOrTheWindowTakesTheDrag) {
  press(knob(1));
  move(centreX(knob(1)) + 5, centreY(knob(1)));
  press(knob(4), kMessageRightDown);  // the other button, no release between
  abandonDrag(link(), state);         // the window goes mid-drag
  abandonDrag(link(), state);         // and nothing is left to end
  std::vector<HostNote> kinds;
  std::vector<int32_t> indices;
  for (const auto& n : notes) {
    kinds.push_back(n.note);
    indices.push_back(n.index);
  }
  EXPECT_EQ(kinds,
            (std::vector<HostNote>{HostNote::beginEdit, HostNote::automate, HostNote::endEdit,
                                   HostNote::beginEdit, HostNote::endEdit}));
  EXPECT_EQ(indices, (std::vector<int32_t>{1, 1, 1, 4, 4}));
  EXPECT_EQ(state.dragControl, nullptr);

  // Before the plug-in is ready a drag changes only the knob: the host hears nothing.
  notes.clear();
  readyFlag.store(0);
  press(knob(0));
  move(centreX(knob(0)) + 5, centreY(knob(0)));
  release();
  EXPECT_TRUE(notes.empty());
}

TEST_F(PointerInputTest, OnlyTheTitleTakesDrops) {
  GuiControl& title = control(0);
  EXPECT_EQ(dropTarget(core, editorState, 4, 2), &title);
  EXPECT_EQ(dropTarget(core, editorState, 240, 22), &title);
  EXPECT_EQ(dropTarget(core, editorState, 300, 10), nullptr);  // the group label
  EXPECT_EQ(dropTarget(core, editorState, 32, 50), nullptr);   // a knob
  EXPECT_EQ(dropTarget(core, editorState, 241, 10), nullptr);
  deliverDrop(link(), title);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].message, kMessageDropFiles);
  EXPECT_EQ(calls[0].paramIndex, 100);
  EXPECT_EQ(repaints, 1);
  core.controlCallback = nullptr;
  EXPECT_EQ(dropTarget(core, editorState, 4, 2), nullptr);
}

}  // namespace
}  // namespace corvane
