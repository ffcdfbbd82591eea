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
#include "x11_test_host.h"  // last: Xlib's macros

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

class EditorX11Test : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    k = GetParam();
    ASSERT_TRUE(x.start(k)) << "Xvfb did not start";
    display = x.display;
    host = x.window;
    takeCalls();
    plugin = std::make_unique<testing::PluginInstance>(copy.library->entry("VSTPluginMain"),
                                                       &recordingHost);
    ASSERT_NE(plugin->effect, nullptr);
    plugin->start();
    x.idleOnce = [this] { dispatch(vst::effEditIdle); };
  }
  void TearDown() override { plugin.reset(); }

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
    const std::vector<Window> children = x.children();
    return children.size() == 1 ? children[0] : 0;
  }
  int childCount() { return static_cast<int>(x.children().size()); }
  void idle(int rounds = 5) { x.idle(rounds); }

  Window openEditor() {
    EXPECT_EQ(dispatch(vst::effEditOpen, 0, reinterpret_cast<void*>(host)), 1);
    idle();
    return editorWindow();
  }

  testing::WindowPicture capture(Window window) { return x.capture(window); }
  void pointerTo(int px, int py) { x.pointerTo(px, py); }
  void button(bool down) { x.button(down); }
  void shift(bool down) { x.shift(down); }

  testing::X11TestHost x;
  PluginCopy copy;
  int k = 1;
  Display* display = nullptr;
  Window host = 0;
  std::unique_ptr<testing::PluginInstance> plugin;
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
  const testing::WindowPicture shown = capture(window);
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
  x.window = host = 0;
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
