// The CLAP editor on Windows: created through the gui calls, sized at the
// host's scale, embedded in a host window, dragged with real window messages
// (the gestures and values reach the host through a flush), destroyed.
#include <windows.h>

#include "clap/gui.h"
#include "tests/clap-plugin/adapter_fixture.h"
#include "tests/editor/win32_support.h"

using clap_test::Adapter;
using clap_test::Pushed;
using corvane::testing::at;

TEST(ClapGuiWin32, ADragInTheEmbeddedEditorReachesTheHostAsAGesture) {
  Adapter adapter;
  const auto* gui = static_cast<const clap::PluginGui*>(
      adapter.plugin->getExtension(adapter.plugin, clap::kExtGui));
  ASSERT_NE(gui, nullptr);
  const clap::Plugin* plugin = adapter.plugin;
  const char* api = nullptr;
  bool floating = true;
  ASSERT_TRUE(gui->getPreferredApi(plugin, &api, &floating));
  EXPECT_STREQ(api, clap::kWindowApiWin32);
  EXPECT_FALSE(floating);
  EXPECT_FALSE(gui->isApiSupported(plugin, clap::kWindowApiX11, false));
  ASSERT_TRUE(gui->create(plugin, clap::kWindowApiWin32, false));
  uint32_t width = 0, height = 0;
  // The scale is accepted before any parent is set, and doubling it doubles both sides: 364 x 104
  // becomes 728 x 208. The return to 1.0 matters, since the client rectangle and the mouse
  // positions below are in unscaled pixels.
  ASSERT_TRUE(gui->setScale(plugin, 2.0));
  ASSERT_TRUE(gui->getSize(plugin, &width, &height));
  EXPECT_EQ(width, 728u);
  EXPECT_EQ(height, 208u);
  ASSERT_TRUE(gui->setScale(plugin, 1.0));
  ASSERT_TRUE(gui->getSize(plugin, &width, &height));
  EXPECT_EQ(width, 364u);
  EXPECT_EQ(height, 104u);
  EXPECT_FALSE(gui->setSize(plugin, 500, 200));

  // Parameter 0 starts halfway, so the 1.0 read after the drag can only come from a real upward
  // move.
  adapter.flush(clap_test::Events().param(0, 0, 0.5));
  corvane::testing::HostFrame frame(900, 400);
  HWND host = frame.window;
  clap::Window parent{clap::kWindowApiWin32, {}};
  parent.handle.win32 = host;
  ASSERT_TRUE(gui->setParent(plugin, &parent));
  EXPECT_TRUE(gui->show(plugin));
  // Takes the host's first child as the editor, which holds because the frame has no other child;
  // the null check after destroy relies on the same.
  HWND panel = GetWindow(host, GW_CHILD);
  ASSERT_NE(panel, nullptr);
  RECT client{};
  GetClientRect(panel, &client);
  EXPECT_EQ(client.right, 364);
  EXPECT_EQ(client.bottom, 104);

  // Knob 0's centre (32, 52), 300 pixels up: the top.
  const int flushes = adapter.host.flushRequests;
  // SendMessage to a window of the same thread returns only after its procedure has run, so the
  // steps stay in order without a message loop.
  SendMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, at(32, 52));
  SendMessageA(panel, WM_MOUSEMOVE, MK_LBUTTON, at(32, 22));
  // The pointer ends above the panel: y falls from 52 to 22, then to -248, so the coordinates must
  // survive as signed values.
  SendMessageA(panel, WM_MOUSEMOVE, MK_LBUTTON, at(32, -248));
  SendMessageA(panel, WM_LBUTTONUP, 0, at(32, -248));
  EXPECT_EQ(adapter.value(0), 1.0);
  EXPECT_GT(adapter.host.flushRequests, flushes);
  const Pushed pushed = adapter.flush();
  const std::vector<uint16_t> types = pushed.types();
  // One begin, one value for each of the two moves, one end; index 2 is therefore the second move,
  // which holds the final 1.0.
  ASSERT_EQ(types.size(), 4u);
  EXPECT_EQ(types.front(), clap::kEventParamGestureBegin);
  EXPECT_EQ(types[1], clap::kEventParamValue);
  EXPECT_EQ(types.back(), clap::kEventParamGestureEnd);
  EXPECT_EQ(pushed.as<clap::EventParamValue>(2).value, 1.0);

  gui->destroy(plugin);
  EXPECT_EQ(GetWindow(host, GW_CHILD), nullptr);
}
