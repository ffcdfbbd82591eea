// The editor window's life and its picture, on a plug-in made in this process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "panel_points.h"
#include "plugin_fixture_win32.h"

namespace corvane {
namespace {

using EditorWindowTest = testing::PluginFixture;
using testing::capture;
using testing::kBackground;
using testing::paintNow;
using testing::ReadBack;
using testing::repaintPending;

// Builds the name the editor should register for a module. The cast keeps the low 32 bits of the
// handle, so on a 64-bit build 0x7FF612340000 ends the name as 12340000.
std::string expectedClassName(HINSTANCE module) {
  char name[100];
  std::snprintf(name, sizeof name, "VST_quv417(Corvane)_%X",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(module)));
  return name;
}

TEST_F(EditorWindowTest, RectangleIsKnownBeforeTheFirstOpen) {
  EXPECT_TRUE(effect->flags & vst::effFlagsHasEditor);
  vst::ERect* rect = nullptr;
  EXPECT_EQ(dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 104);
  // The sixth knob spans 304 to 360, and a margin of 4 pixels like the one on the left makes 364.
  EXPECT_EQ(rect->right, 364);
  EXPECT_EQ(plugin->editorState.controlList, nullptr);  // the layout waits for the open
  EXPECT_EQ(dispatch(vst::effEditGetRect, 0, 0, nullptr), 0);
}

TEST_F(EditorWindowTest, OpenMakesTheChildWindowItsClassAndBackBuffer) {
  // The count outlives a single editor, so tests compare it with its value at their start and not
  // with fixed numbers.
  const int usesBefore = editorUseCount.load();
  HWND window = open();
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(GetParent(window), frame.window);
  EXPECT_EQ(editor->getSystemWindow(), frame.window);

  char name[128] = {};
  GetClassNameA(window, name, sizeof name);
  EXPECT_EQ(std::string(name), expectedClassName(GetModuleHandleA(nullptr)));
  EXPECT_STREQ(editor->windowClassName, name);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), name, &wc));
  // Without CS_DBLCLKS the second press of a double click would arrive as an ordinary press and
  // start a drag.
  EXPECT_EQ(wc.style, static_cast<UINT>(CS_DBLCLKS | CS_GLOBALCLASS));
  EXPECT_EQ(wc.hbrBackground, GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(wc.lpfnWndProc, &editorWindowProc);

  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 364);
  EXPECT_EQ(client.bottom, 104);
  char title[32] = {};
  GetWindowTextA(window, title, sizeof title);
  EXPECT_STREQ(title, "Window");
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  // Only these bits are compared, because the system may set others in the style on its own.
  const LONG wanted = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  EXPECT_EQ(style & wanted, wanted);
  const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
  // The editor's version query was answered: a size field the system does not
  // accept leaves the record as zeros.
  OSVERSIONINFOEXA system{};
  system.dwOSVersionInfoSize = sizeof system;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&system)));
  EXPECT_EQ(editor->osVersion.dwMajorVersion, system.dwMajorVersion);
  // The composited style is expected from major version 6 on, and must be absent below it.
  EXPECT_EQ((exStyle & WS_EX_COMPOSITED) != 0, editor->osVersion.dwMajorVersion >= 6);
  EXPECT_TRUE(exStyle & WS_EX_ACCEPTFILES);

  EXPECT_EQ(GetObjectType(editor->backDc), static_cast<DWORD>(OBJ_MEMDC));
  BITMAP bitmap{};
  ASSERT_TRUE(GetObjectA(editor->backBitmap, sizeof bitmap, &bitmap));
  EXPECT_EQ(bitmap.bmWidth, 364);
  EXPECT_EQ(bitmap.bmHeight, 104);
  // The bitmap has to stay selected in the memory context between paints, or drawing would miss
  // the buffer.
  EXPECT_EQ(GetCurrentObject(editor->backDc, OBJ_BITMAP), editor->backBitmap);
  EXPECT_EQ(GetBkMode(editor->backDc), TRANSPARENT);

  EXPECT_EQ(controlCount(), kNumControls);
  // Opening requests two full repaints, and none has been used up yet because no paint has run. A
  // reopen sets the same count.
  EXPECT_EQ(plugin->editorState.fullRepaintCount, 2);
  EXPECT_EQ(editorUseCount.load(), usesBefore + 1);
}

TEST_F(EditorWindowTest, CloseReleasesAndReopenKeepsTheControls) {
  const int usesBefore = editorUseCount.load();
  HWND first = open();
  GuiControl* head = plugin->editorState.controlList;
  // This value goes straight into the control and not through the parameter, so it survives the
  // reopen only if the control list is kept and its values are not reloaded.
  knob(2).value = 0.33f;
  close();
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(editor->backDc, nullptr);
  EXPECT_EQ(editor->backBitmap, nullptr);
  EXPECT_EQ(plugin->editorState.editorWindow, nullptr);
  EXPECT_EQ(editor->getSystemWindow(), nullptr);
  EXPECT_EQ(editorUseCount.load(), usesBefore);

  // Copied into a string, since the pointer or array in the editor could hold new text after the
  // second open.
  const std::string className = editor->windowClassName;
  HWND second = open();
  EXPECT_TRUE(IsWindow(second));
  EXPECT_EQ(plugin->editorState.controlList, head);  // not rebuilt
  EXPECT_EQ(controlCount(), kNumControls);
  EXPECT_EQ(knob(2).value, 0.33f);
  EXPECT_EQ(className, editor->windowClassName);
  EXPECT_EQ(plugin->editorState.fullRepaintCount, 2);
}

TEST_F(EditorWindowTest, CloseWithoutOpenReleasesNothingButCounts) {
  const int usesBefore = editorUseCount.load();
  close();
  close();
  // The count follows the calls and not the windows: two closes with no open lower it by 2.
  EXPECT_EQ(editorUseCount.load(), usesBefore - 2);
  HWND window = open();  // and the editor still opens afterwards
  EXPECT_TRUE(IsWindow(window));
}

TEST_F(EditorWindowTest, SecondOpenWithoutCloseLeavesNoStrayWindow) {
  HWND first = open();
  HWND second = open();
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(IsWindow(second));
  EXPECT_NE(GetObjectType(editor->backDc), 0u);
  // A new child goes to the top of its siblings, so a window left from the first open would come
  // after the second one in this search.
  EXPECT_EQ(FindWindowExA(frame.window, second, editor->windowClassName, nullptr), nullptr);
}

TEST_F(EditorWindowTest, DestroyingThePlugInWhileOpenDestroysTheWindow) {
  HWND window = open();
  ASSERT_TRUE(IsWindow(window));
  // This deletes the plug-in together with its editor, so from here on the test may use only the
  // window handle it saved.
  dispatch(vst::effClose);
  plugin = nullptr;
  EXPECT_FALSE(IsWindow(window));
  testing::pumpMessages();  // nothing queued may reach the deleted editor
}

TEST_F(EditorWindowTest, PaintShowsPanelLabelsAndKnobAtItsValue) {
  HWND window = open();
  for (float value : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(value);
    setParameter(0, value);
    settle(window);
    testing::expectPanelPicture(capture(window, ReadBack::windowDc), 1, value);
  }
}

// Compares every pixel of the two ways to read the picture, which lets other tests rely on either
// one.
TEST_F(EditorWindowTest, PrintClientGivesThePictureTheWindowShows) {
  HWND window = open();
  settle(window);
  const testing::Picture shown = capture(window, ReadBack::windowDc);
  const testing::Picture printed = capture(window, ReadBack::printClient);
  EXPECT_EQ(shown.pixels, printed.pixels);
}

TEST_F(EditorWindowTest, PartialRepaintDrawsOnlyMarkedControlsButCopiesEverything) {
  HWND window = open();
  settle(window);
  // A spot in the second knob's area that only a redraw of that knob removes.
  const COLORREF kSpot = RGB(1, 2, 3);
  // The spots go into the back buffer, not onto the window, so they show up only through the copy
  // at the end of a paint. The first lies in the second knob, which starts at (64, 24), the other
  // in the first knob at (4, 24).
  SetPixel(editor->backDc, 66, 26, kSpot);
  SetPixel(editor->backDc, 6, 26, kSpot);
  InvalidateRect(window, nullptr, FALSE);
  paintNow(window);  // nothing marked: the buffer is copied as it is
  testing::Picture p = capture(window, ReadBack::windowDc);
  EXPECT_EQ(p.at(66, 26), kSpot);
  EXPECT_EQ(p.at(6, 26), kSpot);

  // Marks the first knob alone, so its spot must vanish while the one in the second knob stays.
  knob(0).changed = 1;
  InvalidateRect(window, nullptr, FALSE);
  paintNow(window);
  p = capture(window, ReadBack::windowDc);
  EXPECT_NE(p.at(6, 26), kSpot);  // the first knob was wiped and redrawn
  EXPECT_EQ(p.at(66, 26), kSpot);
  EXPECT_EQ(knob(0).changed, 0);

  plugin->editorState.fullRepaintCount = 1;  // a full repaint redraws everything
  InvalidateRect(window, nullptr, FALSE);
  paintNow(window);
  p = capture(window, ReadBack::windowDc);
  EXPECT_NE(p.at(66, 26), kSpot);
}

TEST_F(EditorWindowTest, HostParameterChangeMarksWithoutRepaintProgramChangeRepaintsFully) {
  HWND window = open();
  settle(window);
  ASSERT_FALSE(repaintPending(window));
  setParameter(3, 0.9f);
  EXPECT_EQ(knob(3).changed, 1);
  EXPECT_EQ(knob(2).changed, 0);
  EXPECT_FALSE(repaintPending(window));
  // No region is invalid, so this paints nothing and the mark has to remain. A host's parameter
  // change shows only once something else invalidates the window.
  paintNow(window);
  EXPECT_EQ(knob(3).changed, 1);  // still waiting for whatever paints next

  InvalidateRect(window, nullptr, FALSE);
  paintNow(window);
  EXPECT_EQ(knob(3).changed, 0);
  // The fourth knob (184, 24) now shows 0.9: the accent reaches 45 degrees.
  const testing::Picture p = capture(window, ReadBack::windowDc);
  // The point (229, 34) lies 17 right of and 18 above the knob's centre at (212, 52), which is on
  // its upper right diagonal.
  EXPECT_EQ(p.at(180 + 49, 34), 0x084408u);

  // Unlike a single parameter, a program change both requests a full repaint and invalidates the
  // window, and one paint then brings the count back to 0.
  dispatch(vst::effSetProgram, 0, 3);
  EXPECT_EQ(plugin->editorState.fullRepaintCount, 1);
  EXPECT_TRUE(repaintPending(window));
  paintNow(window);
  EXPECT_EQ(plugin->editorState.fullRepaintCount, 0);
  EXPECT_FALSE(repaintPending(window));
}

TEST_F(EditorWindowTest, PaintingLeavesNoGdiObjectBehind) {
  HWND window = open();
  settle(window);
  // GDI does not delete a pen, brush or font properly while it is selected into a context. Each
  // paint must therefore put these three back before it deletes its own.
  const HGDIOBJ pen = GetCurrentObject(editor->backDc, OBJ_PEN);
  const HGDIOBJ brush = GetCurrentObject(editor->backDc, OBJ_BRUSH);
  const HGDIOBJ font = GetCurrentObject(editor->backDc, OBJ_FONT);
  const int before = testing::liveGdiObjects();
  // A count of 0 would let the comparison after the loop pass without having measured anything.
  ASSERT_GT(before, 0);
  for (int i = 0; i < 100; ++i) {
    // Even rounds take the full repaint and odd rounds the partial one with all controls marked,
    // so both paths run 50 times.
    if (i % 2 == 0) plugin->editorState.fullRepaintCount = 1;
    for (GuiControl* c = plugin->editorState.controlList; c; c = c->next) c->changed = 1;
    InvalidateRect(window, nullptr, FALSE);
    paintNow(window);
  }
  EXPECT_EQ(testing::liveGdiObjects(), before);
  EXPECT_EQ(GetCurrentObject(editor->backDc, OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(editor->backDc, OBJ_BRUSH), brush);
  EXPECT_EQ(GetCurrentObject(editor->backDc, OBJ_FONT), font);

  // Opening and closing gives back the window's buffer too.
  close();
  // The base is taken anew after the close, because the earlier count still included the open
  // window's buffer.
  const int closed = testing::liveGdiObjects();
  for (int i = 0; i < 10; ++i) {
    HWND w = open();
    paintNow(w);
    close();
  }
  EXPECT_EQ(testing::liveGdiObjects(), closed);
}

TEST_F(EditorWindowTest, PaintWaitsUntilThePlugInIsReady) {
  HWND window = open();
  plugin->pluginReady.store(0);
  // The capture below blocks this thread until the flag is set, so another thread has to set it.
  std::thread release([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    plugin->pluginReady.store(1);
  });
  const auto start = std::chrono::steady_clock::now();
  const testing::Picture p = capture(window, ReadBack::printClient);
  const auto waited = std::chrono::steady_clock::now() - start;
  // Joined before anything can leave the test, since destroying a thread that is still joinable
  // ends the process.
  release.join();
  // The clock starts after the thread does, so part of its 50 ms may already be over; 40 leaves
  // room for that.
  EXPECT_GE(waited, std::chrono::milliseconds(40));
  // A background pixel shows that the paint was carried out after the wait and not skipped.
  EXPECT_EQ(p.at(2, 50), kBackground);
}

}  // namespace
}  // namespace corvane
