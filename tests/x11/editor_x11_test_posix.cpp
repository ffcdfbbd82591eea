// The built Corvane.so's editor in a small X11 host on an Xvfb display of the
// test's own: opened into the host's window, driven with XTest, read back
// with XGetImage, at Xft.dpi 96 and 192.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/panel_points.h"
#include "support/plugin_host.h"
#include "support/png_image.h"
// Xlib's macros (None, Bool, Status...) come after every header that might
// use those names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "xvfb_server.h"

namespace corvane {
namespace {

// What the plug-in told its host.
struct HostCall {
  int32_t opcode;
  int32_t index;
  intptr_t value;
  float opt;
};

std::mutex gCallsLock;
std::vector<HostCall> gCalls;

intptr_t recordingHost(vst::AEffect*, int32_t opcode, int32_t index, intptr_t value, void*,
                       float opt) {
  if (opcode == vst::audioMasterVersion) return vst::kVstVersion;
  std::lock_guard<std::mutex> hold(gCallsLock);
  gCalls.push_back({opcode, index, value, opt});
  return 0;
}

std::vector<HostCall> takeCalls() {
  std::lock_guard<std::mutex> hold(gCallsLock);
  std::vector<HostCall> calls;
  calls.swap(gCalls);
  return calls;
}

int openFileCount() {
  int n = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++n;
    closedir(dir);
  }
  return n;
}

// A copy of the built library in a folder of its own, with a sound-design
// file beside it; removed with the test.
class PluginCopy {
 public:
  PluginCopy() {
    folder_ =
        std::filesystem::path(::testing::TempDir()) / ("corvane_x11_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(CORVANE_PLUGIN_PATH, folder_ / "Corvane.so",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(folder_ / "debug.txt") << "Test voice, 37, 23,\n";
    library = std::make_unique<testing::PluginLibrary>((folder_ / "Corvane.so").string());
  }
  ~PluginCopy() {
    library.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  PluginCopy(const PluginCopy&) = delete;
  PluginCopy& operator=(const PluginCopy&) = delete;

  std::unique_ptr<testing::PluginLibrary> library;

 private:
  std::filesystem::path folder_;
};

// The client area of a window as GDI-ordered colours, for the panel checks.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  uint32_t at(int x, int y) const {
    const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  }
};

class EditorX11Test : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    k = GetParam();
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    if (k == 2) {
      ASSERT_TRUE(server.setXftDpi(192));
    }
    display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    host = XCreateSimpleWindow(display, DefaultRootWindow(display), kHostX, kHostY, 1000, 400, 0, 0,
                               0);
    XMapWindow(display, host);
    XSync(display, False);
    takeCalls();
    plugin = std::make_unique<testing::PluginInstance>(copy.library->entry("VSTPluginMain"),
                                                       &recordingHost);
    ASSERT_NE(plugin->effect, nullptr);
    plugin->start();
  }
  void TearDown() override {
    plugin.reset();
    if (display) XCloseDisplay(display);
  }

  intptr_t dispatch(int32_t opcode, intptr_t value = 0, void* ptr = nullptr) {
    return plugin->dispatch(opcode, 0, value, ptr);
  }
  float parameter(int32_t index) {
    // A repeated read of one index is answered from the plug-in's one-entry
    // cache: another index first.
    plugin->effect->getParameter(plugin->effect, (index + 1) % 6);
    return plugin->effect->getParameter(plugin->effect, index);
  }

  Window editorWindow() {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    XQueryTree(display, host, &root, &parent, &children, &n);
    const Window child = n == 1 ? children[0] : 0;
    if (children) XFree(children);
    return n > 1 ? Window{1} : child;
  }
  int childCount() {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    XQueryTree(display, host, &root, &parent, &children, &n);
    if (children) XFree(children);
    return static_cast<int>(n);
  }

  // Host idle calls until the server has nothing more for the editor.
  void idle(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) {
      XSync(display, False);
      dispatch(vst::effEditIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  Window openEditor() {
    EXPECT_EQ(dispatch(vst::effEditOpen, 0, reinterpret_cast<void*>(host)), 1);
    idle();
    return editorWindow();
  }

  Picture capture(Window window) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    Picture p;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return p;
    p.width = a.width;
    p.height = a.height;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        p.pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
    XDestroyImage(image);
    return p;
  }

  // XTest moves the screen's pointer; the editor window sits at the host's
  // place on the screen.
  void pointerTo(int x, int y) {
    XTestFakeMotionEvent(display, -1, kHostX + x * k, kHostY + y * k, 0);
    idle(2);
  }
  void button(bool down) {
    XTestFakeButtonEvent(display, 1, down ? True : False, 0);
    idle(2);
  }
  void shift(bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), down ? True : False, 0);
    XSync(display, False);
  }

  testing::XvfbServer server;
  PluginCopy copy;
  int k = 1;
  Display* display = nullptr;
  Window host = 0;
  std::unique_ptr<testing::PluginInstance> plugin;
  static constexpr int kHostX = 40;
  static constexpr int kHostY = 30;
};

TEST_P(EditorX11Test, OpensInTheHostWindowAtTheDisplaysScaleAndShowsThePanel) {
  vst::ERect* rect = nullptr;
  ASSERT_EQ(dispatch(vst::effEditGetRect, 0, &rect), 1);
  EXPECT_EQ(rect->right - rect->left, 364 * k);
  EXPECT_EQ(rect->bottom - rect->top, 104 * k);
  const Window window = openEditor();
  ASSERT_NE(window, Window{0});
  XWindowAttributes a{};
  XGetWindowAttributes(display, window, &a);
  EXPECT_EQ(a.width, 364 * k);
  EXPECT_EQ(a.height, 104 * k);
  EXPECT_EQ(a.map_state, IsViewable);

  // The window shows the software painter's panel pixel for pixel: the
  // README's pictures of it (which the painter's own test keeps).
  const Picture shown = capture(window);
  testing::RgbImage reference;
  const std::string name = k == 1 ? "/docs/editor-x11.png" : "/docs/editor-x11-2x.png";
  ASSERT_TRUE(testing::readPng(CORVANE_SOURCE_DIR + name, reference));
  EXPECT_EQ(shown.pixels, reference.pixels);
  // Neither the rectangle nor the open asked the host to resize.
  for (const HostCall& call : takeCalls()) {
    EXPECT_NE(call.opcode, vst::audioMasterSizeWindow);
  }
}

TEST_P(EditorX11Test, DragsAreHeardAndShownAndTheTitleReloadsTheSoundDesign) {
  const Window window = openEditor();
  ASSERT_NE(window, Window{0});
  plugin->effect->setParameter(plugin->effect, 0, 0.5f);
  takeCalls();
  // Knob 0's centre (32, 52): 300 units down to the bottom, 100 up to the
  // middle, 300 up to the top, each checked in the picture.
  pointerTo(32, 52);
  button(true);
  const struct {
    int y;
    float value;
  } moves[] = {{352, 0.0f}, {252, 0.5f}, {-48, 1.0f}};
  for (const auto& m : moves) {
    SCOPED_TRACE(m.value);
    pointerTo(32, m.y);
    EXPECT_FLOAT_EQ(parameter(0), m.value);
    testing::expectPanelPicture(capture(window), k, m.value);
  }
  button(false);
  char text[16] = {};
  plugin->dispatch(vst::effGetParamDisplay, 0, 0, text);
  EXPECT_STREQ(text, "100");

  // Shift: five times finer. From 0.5, 10 units right give 0.51.
  plugin->effect->setParameter(plugin->effect, 0, 0.5f);
  pointerTo(32, 52);
  button(true);
  shift(true);
  pointerTo(42, 52);
  shift(false);
  button(false);
  EXPECT_NEAR(parameter(0), 0.51f, 1e-6f);

  // A release over the title reloads debug.txt beside the library.
  pointerTo(120, 12);
  button(true);
  EXPECT_NE(parameter(1), 0.23f);
  button(false);
  EXPECT_FLOAT_EQ(parameter(0), 0.37f);
  EXPECT_FLOAT_EQ(parameter(1), 0.23f);

  const HostCall expected[] = {
      {vst::audioMasterBeginEdit, 0, 0, 0.0f},     {vst::audioMasterAutomate, 0, 0, 0.0f},
      {vst::audioMasterAutomate, 0, 0, 0.5f},      {vst::audioMasterAutomate, 0, 0, 1.0f},
      {vst::audioMasterEndEdit, 0, 0, 0.0f},       {vst::audioMasterBeginEdit, 0, 0, 0.0f},
      {vst::audioMasterAutomate, 0, 0, 0.51f},     {vst::audioMasterEndEdit, 0, 0, 0.0f},
      {vst::audioMasterUpdateDisplay, 0, 0, 0.0f},
  };
  const std::vector<HostCall> calls = takeCalls();
  ASSERT_EQ(calls.size(), std::size(expected));
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].opcode, expected[i].opcode);
    EXPECT_EQ(calls[i].index, expected[i].index);
    EXPECT_NEAR(calls[i].opt, expected[i].opt, 1e-6f);
  }
}

TEST_P(EditorX11Test, ClosesCleanlyAndReopensAHundredTimes) {
  ASSERT_NE(openEditor(), Window{0});
  dispatch(vst::effEditClose);
  idle(1);
  EXPECT_EQ(childCount(), 0);
  const int files = openFileCount();
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(dispatch(vst::effEditOpen, 0, reinterpret_cast<void*>(host)), 1);
    // Every tenth open is painted too (a paint costs much under the thread
    // sanitizer).
    if (i % 10 == 0) dispatch(vst::effEditIdle);
    XSync(display, False);
    ASSERT_EQ(childCount(), 1);
    dispatch(vst::effEditClose);
    XSync(display, False);
    ASSERT_EQ(childCount(), 0);
  }
  // Every open's connection to the display went with its close.
  EXPECT_EQ(openFileCount(), files);
  // Idle calls and a close with no editor open do nothing.
  dispatch(vst::effEditIdle);
  dispatch(vst::effEditClose);
  // The host drops its window under an open editor, then the plug-in.
  ASSERT_NE(openEditor(), Window{0});
  XDestroyWindow(display, host);
  host = 0;
  XSync(display, False);
  idle();
  plugin.reset();
}

INSTANTIATE_TEST_SUITE_P(Dpi, EditorX11Test, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? std::string("At96") : std::string("At192");
                         });

}  // namespace
}  // namespace corvane
