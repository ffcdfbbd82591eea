// Real pointer and drop messages sent to the editor window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/engine.h"
#include "plugin_fixture_win32.h"

namespace corvane {
namespace {

using testing::at;
using testing::repaintPending;

// Opens the editor and settles its window before each test, so a repaint found pending later comes
// from the test's own messages.
class EditorInputTest : public testing::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    window = open();
    settle(window);
  }
  // Takes client coordinates. SendMessageA returns only after the window procedure has handled the
  // message, so a test can check the result on the next line.
  void send(UINT message, int x, int y, WPARAM keys = 0) {
    SendMessageA(window, message, keys, at(x, y));
  }
  // Reads the amount from the engine itself, where parameter 0 at 0.55 is stored as 55. Tests
  // overwrite it with 7 behind the parameter cache to see whether the editor sends the value
  // again.
  int windowAmount() { return plugin->core.engine->currentProgram->windowAmount; }

  HWND window = nullptr;
};

// The first knob's centre.
constexpr int kX = 32;
constexpr int kY = 52;

TEST_F(EditorInputTest, DragsSetTheParameterTheHostReadsBack) {
  struct Case {
    const char* what;
    int dx, dy;
    bool shift;
    float expected;
  };
  // Client y grows downward, so "up" is a negative dy here, the reverse of the sign dragValue
  // takes.
  const Case cases[] = {
      {"10 right, 3 up", 10, -3, false, 0.55f},
      {"10 right, 3 up with Shift", 10, -3, true, 0.51f},
      {"3 right, 10 up", 3, -10, false, 0.55f},
      {"10 right, 10 down: a tie goes to dx", 10, 10, false, 0.55f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setParameter(0, 0.5f);
    settle(window);
    {
      // Shift has to stay down from the press to the release. The pointer lets only the rows that
      // ask for it create the holder, and the end of the block destroys it before the next row.
      std::unique_ptr<testing::ShiftHeld> shift;
      if (c.shift) shift = std::make_unique<testing::ShiftHeld>();
      send(WM_LBUTTONDOWN, kX, kY, MK_LBUTTON);
      EXPECT_EQ(GetCapture(), window);
      send(WM_MOUSEMOVE, kX + c.dx, kY + c.dy, MK_LBUTTON);
      send(WM_LBUTTONUP, kX + c.dx, kY + c.dy);
      EXPECT_EQ(GetCapture(), nullptr);
    }
    EXPECT_FLOAT_EQ(getParameter(0), c.expected);
    EXPECT_FLOAT_EQ(plugin->core.paramCache[0], c.expected);
    EXPECT_TRUE(repaintPending(window));
    EXPECT_EQ(knob(0).changed, 1);
    EXPECT_EQ(knob(1).changed, 0);
  }
}

TEST_F(EditorInputTest, DragStopsAtOneAndTheFirstMoveBackLowersAtOnce) {
  setParameter(0, 0.5f);
  send(WM_LBUTTONDOWN, kX, kY, MK_LBUTTON);
  send(WM_MOUSEMOVE, kX, kY - 300, MK_LBUTTON);
  EXPECT_EQ(getParameter(0), 1.0f);
  // The move counts from the previous pointer position, not from the press: 1.0 - 10/200 = 0.95.
  // Counted from the press, 290 pixels up would still be clamped to 1.
  send(WM_MOUSEMOVE, kX, kY - 290, MK_LBUTTON);
  EXPECT_FLOAT_EQ(getParameter(0), 0.95f);
  send(WM_LBUTTONUP, kX, kY - 290);
}

TEST_F(EditorInputTest, PressOnEmptySpaceResendsTheFocusedKnobAndClearsFocus) {
  setParameter(0, 0.5f);
  send(WM_LBUTTONDOWN, kX, kY, MK_LBUTTON);
  send(WM_MOUSEMOVE, kX + 10, kY, MK_LBUTTON);
  send(WM_LBUTTONUP, kX + 10, kY);
  // The drag left the parameter at 0.55. With 7 planted in the engine, only a resend of that value
  // can bring the amount back to 55.
  plugin->core.engine->currentProgram->windowAmount = 7;
  send(WM_LBUTTONDOWN, 62, 50, MK_LBUTTON);  // between the first two knobs
  send(WM_LBUTTONUP, 62, 50);
  EXPECT_EQ(windowAmount(), 55);
  EXPECT_EQ(editor->pointer.focusControl, nullptr);
  EXPECT_EQ(editor->pointer.dragControl, nullptr);
}

TEST_F(EditorInputTest, SecondPressOfADoubleClickIsNoPress) {
  setParameter(0, 0.5f);
  send(WM_LBUTTONDOWN, kX, kY, MK_LBUTTON);
  send(WM_LBUTTONUP, kX, kY);
  plugin->core.engine->currentProgram->windowAmount = 7;
  // The window class has CS_DBLCLKS, so Windows delivers the second press as this message in place
  // of WM_LBUTTONDOWN.
  send(WM_LBUTTONDBLCLK, kX, kY, MK_LBUTTON);
  EXPECT_EQ(windowAmount(), 7);  // no press: the focused knob is not left
  EXPECT_EQ(GetCapture(), nullptr);
  // Were a drag running, these 40 pixels would raise the parameter by 0.2 to 0.7.
  send(WM_MOUSEMOVE, kX + 40, kY, MK_LBUTTON);
  send(WM_LBUTTONUP, kX + 40, kY);
  EXPECT_EQ(plugin->core.paramCache[0], 0.5f);
  EXPECT_EQ(windowAmount(), 7);
  EXPECT_EQ(editor->pointer.focusControl, &knob(0));
}

TEST_F(EditorInputTest, RightButtonDragsWithoutCapture) {
  setParameter(5, 0.5f);
  // Knobs are 60 pixels apart and 56 wide: the sixth starts at 4 + 5 * 60 = 304, and its centre is
  // 28 further right.
  const int x = 304 + 28;
  send(WM_RBUTTONDOWN, x, kY, MK_RBUTTON);
  EXPECT_EQ(GetCapture(), nullptr);
  send(WM_MOUSEMOVE, x - 20, kY, MK_RBUTTON);
  send(WM_RBUTTONUP, x - 20, kY);
  EXPECT_FLOAT_EQ(plugin->core.paramCache[5], 0.4f);
  send(WM_MOUSEMOVE, x - 60, kY);  // the drag ended with the release
  EXPECT_FLOAT_EQ(plugin->core.paramCache[5], 0.4f);
}

TEST_F(EditorInputTest, TitleClickOnlyRepaintsWithoutAFileBesideTheModule) {
  float before[6];
  std::memcpy(before, plugin->core.paramCache, sizeof before);
  send(WM_LBUTTONDOWN, 100, 10, MK_LBUTTON);
  EXPECT_TRUE(repaintPending(window));
  // Painting uses up the request made by the press, so the next check sees only the one made by
  // the release.
  testing::paintNow(window);
  send(WM_LBUTTONUP, 100, 10);
  EXPECT_TRUE(repaintPending(window));
  EXPECT_EQ(std::memcmp(before, plugin->core.paramCache, sizeof before), 0);
}

class EditorDropTest : public EditorInputTest {
 protected:
  // Drops a file with the cursor at a client position of the editor.
  void dropAt(int x, int y, const std::string& path) {
    POINT screen{x, y};
    ClientToScreen(window, &screen);
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(SetCursorPos(screen.x, screen.y));
    SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(testing::makeDrop(path)), 0);
  }
};

TEST_F(EditorDropTest, OnlyTheTitleTakesTheDroppedPath) {
  // A known text in the buffer tells a refused drop apart from one that wrote an empty path.
  std::strcpy(plugin->editorState.droppedFilePath, "unchanged");
  dropAt(150, 60, "C:\\sounds\\knob.txt");  // over the third knob
  EXPECT_STREQ(plugin->editorState.droppedFilePath, "unchanged");
  EXPECT_FALSE(repaintPending(window));
  dropAt(300, 10, "C:\\sounds\\group.txt");  // the group label takes no drops
  EXPECT_STREQ(plugin->editorState.droppedFilePath, "unchanged");

  dropAt(100, 10, "C:\\sounds\\tenor.txt");
  EXPECT_STREQ(plugin->editorState.droppedFilePath, "C:\\sounds\\tenor.txt");
  EXPECT_TRUE(repaintPending(window));
}

TEST_F(EditorDropTest, ALongPathIsCutToTheBuffer) {
  // The path has 3 + 400 + 4 = 407 characters. The first 259 are kept and the end is lost,
  // extension included.
  const std::string path = "C:\\" + std::string(400, 'a') + ".txt";
  dropAt(100, 10, path);
  EXPECT_EQ(std::strlen(plugin->editorState.droppedFilePath), 259u);
  EXPECT_EQ(std::string(plugin->editorState.droppedFilePath), path.substr(0, 259));
}

}  // namespace
}  // namespace corvane
