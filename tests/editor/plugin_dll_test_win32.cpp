// The built Corvane.dll loaded the way a host loads it: through its entry
// point, with the editor opened in a host window and driven by real messages.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "panel_points.h"
#include "support/vst_events.h"
#include "vst/aeffect.h"
#include "win32_support.h"

namespace corvane {
namespace {

using testing::at;
using testing::hostCallback;
using EntryPoint = vst::AEffect* (*)(vst::HostCallback);

void prepare(vst::AEffect* e);

// A copy of the built library in a folder of its own, so that a sound-design
// file can sit beside it, loaded with LoadLibraryA.
class PluginCopy {
 public:
  explicit PluginCopy(const std::string& soundDesign = "") {
    static std::atomic<int> counter{0};
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    folder_ = std::string(temp) + "corvane-editor-" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(counter++);
    CreateDirectoryA(folder_.c_str(), nullptr);
    library_ = folder_ + "\\Corvane.dll";
    const std::string built = testing::windowsPath(CORVANE_PLUGIN_PATH);
    copied_ = CopyFileA(built.c_str(), library_.c_str(), FALSE) != 0;
    if (!soundDesign.empty()) {
      soundDesign_ = folder_ + "\\debug.txt";
      FILE* f = std::fopen(soundDesign_.c_str(), "wb");
      if (f) {
        std::fwrite(soundDesign.data(), 1, soundDesign.size(), f);
        std::fclose(f);
      }
    }
    module = copied_ ? LoadLibraryA(library_.c_str()) : nullptr;
  }
  ~PluginCopy() {
    if (module) FreeLibrary(module);
    DeleteFileA(library_.c_str());
    if (!soundDesign_.empty()) DeleteFileA(soundDesign_.c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  PluginCopy(const PluginCopy&) = delete;
  PluginCopy& operator=(const PluginCopy&) = delete;

  // A new plug-in object from the entry point, set up as a host sets it up.
  vst::AEffect* create(vst::HostCallback host = &hostCallback) {
    if (!module) return nullptr;
    auto entry = reinterpret_cast<EntryPoint>(
        reinterpret_cast<void*>(GetProcAddress(module, "VSTPluginMain")));
    vst::AEffect* e = entry ? entry(host) : nullptr;
    if (e) prepare(e);
    return e;
  }
  std::string className() const {
    char name[100];
    std::snprintf(name, sizeof name, "VST_quv417(Corvane)_%X",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(module)));
    return name;
  }

  HMODULE module = nullptr;

 private:
  bool copied_ = false;
  std::string folder_, library_, soundDesign_;
};

intptr_t dispatch(vst::AEffect* e, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                  void* ptr = nullptr, float opt = 0.0f) {
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// A fresh read: a repeated read of one index is answered from the plug-in's
// one-entry cache, so another index is read first.
float readParameter(vst::AEffect* e, int32_t index) {
  e->getParameter(e, (index + 1) % 6);
  return e->getParameter(e, index);
}

void prepare(vst::AEffect* e) {
  dispatch(e, vst::effOpen);
  dispatch(e, vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  dispatch(e, vst::effSetBlockSize, 0, 512);
  dispatch(e, vst::effMainsChanged, 0, 1);
}

HWND openEditor(vst::AEffect* e, const testing::HostFrame& frame, const PluginCopy& copy) {
  EXPECT_EQ(dispatch(e, vst::effEditOpen, 0, 0, frame.window), 1);
  return FindWindowExA(frame.window, nullptr, copy.className().c_str(), nullptr);
}

// Opens the editor and paints until the open's full repaints are used up;
// null when no editor window appeared.
HWND openSettled(vst::AEffect* e, const testing::HostFrame& frame, const PluginCopy& copy) {
  HWND window = openEditor(e, frame, copy);
  for (int i = 0; window && i < 3; ++i) {
    InvalidateRect(window, nullptr, FALSE);
    testing::paintNow(window);
  }
  return window;
}

// One held note rendered for a while: the first output channel.
std::vector<float> renderNote(vst::AEffect* e) {
  constexpr int kFrames = 512;
  constexpr int kBlocks = 40;
  testing::EventList events;
  events.midi(0, 0x90, 57, 100);
  dispatch(e, vst::effProcessEvents, 0, 0, events.get());
  std::vector<float> in0(kFrames), in1(kFrames), out0(kFrames), out1(kFrames), heard;
  float* inputs[2] = {in0.data(), in1.data()};
  float* outputs[2] = {out0.data(), out1.data()};
  for (int b = 0; b < kBlocks; ++b) {
    e->processReplacing(e, inputs, outputs, kFrames);
    heard.insert(heard.end(), out0.begin(), out0.end());
  }
  return heard;
}

TEST(PluginDll, EditorOpensInTheHostWindowThroughTheDispatcher) {
  PluginCopy copy;
  ASSERT_NE(copy.module, nullptr) << CORVANE_PLUGIN_PATH;
  vst::AEffect* e = copy.create();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->flags & vst::effFlagsHasEditor);
  vst::ERect* rect = nullptr;
  ASSERT_EQ(dispatch(e, vst::effEditGetRect, 0, 0, &rect), 1);
  EXPECT_EQ(rect->right - rect->left, 364);
  EXPECT_EQ(rect->bottom - rect->top, 104);

  testing::HostFrame frame;
  HWND window = openSettled(e, frame, copy);
  ASSERT_NE(window, nullptr) << "no child of class " << copy.className();
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 364);
  EXPECT_EQ(client.bottom, 104);
  const testing::Picture p = testing::capture(window, testing::ReadBack::windowDc);
  EXPECT_EQ(p.at(2, 50), 0x888888u);
  EXPECT_EQ(p.at(6, 5), 0xBBBBBBu);

  dispatch(e, vst::effEditClose);
  EXPECT_FALSE(IsWindow(window));
  HWND again = openEditor(e, frame, copy);
  ASSERT_TRUE(IsWindow(again));
  dispatch(e, vst::effClose);  // the host drops the plug-in with its editor open
  EXPECT_FALSE(IsWindow(again));
  testing::pumpMessages();
}

TEST(PluginDll, TitleReleaseLoadsTheSoundDesignFileBesideTheLibrary) {
  PluginCopy copy("Test voice, 37, 23,\n");
  vst::AEffect* e = copy.create();
  ASSERT_NE(e, nullptr);
  testing::HostFrame frame;
  HWND window = openSettled(e, frame, copy);
  ASSERT_NE(window, nullptr);
  const float window0 = readParameter(e, 0);
  const float mod0 = readParameter(e, 1);
  ASSERT_NE(window0, 0.37f);

  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(120, 12));
  EXPECT_EQ(readParameter(e, 0), window0);  // a press does not read the file
  EXPECT_EQ(readParameter(e, 1), mod0);
  SendMessageA(window, WM_LBUTTONUP, 0, at(120, 12));
  EXPECT_FLOAT_EQ(readParameter(e, 0), 0.37f);
  EXPECT_FLOAT_EQ(readParameter(e, 1), 0.23f);
  EXPECT_TRUE(testing::repaintPending(window));

  // A release over a knob does not read it again.
  e->setParameter(e, 0, 0.8f);
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(92, 52));
  SendMessageA(window, WM_LBUTTONUP, 0, at(92, 52));
  EXPECT_FLOAT_EQ(readParameter(e, 0), 0.8f);
  dispatch(e, vst::effClose);
}

TEST(PluginDll, AKnobDraggedInTheEditorIsHeardAndReadBack) {
  PluginCopy copy;
  testing::HostFrame frame;
  vst::AEffect* dragged = copy.create();
  vst::AEffect* automated = copy.create();
  vst::AEffect* untouched = copy.create();
  ASSERT_TRUE(dragged && automated && untouched);
  HWND window = openSettled(dragged, frame, copy);
  ASSERT_NE(window, nullptr);
  // The low-pass knob (304, 24), dragged 300 pixels down: to the bottom.
  const float before = readParameter(dragged, 5);
  ASSERT_GT(before, 0.0f);
  testing::leftDrag(window, 332, 52, {{332, 152}, {332, 352}});
  EXPECT_EQ(readParameter(dragged, 5), 0.0f);
  char text[16] = {};
  dispatch(dragged, vst::effGetParamDisplay, 5, 0, text);
  EXPECT_STREQ(text, "2000");

  automated->setParameter(automated, 5, 0.0f);
  const std::vector<float> heard = renderNote(dragged);
  const std::vector<float> expected = renderNote(automated);
  const std::vector<float> original = renderNote(untouched);
  double energy = 0.0;
  for (float s : heard) energy += double{s} * s;
  EXPECT_GT(energy, 1e-3);  // the note sounds
  EXPECT_EQ(heard, expected);
  EXPECT_NE(heard, original);

  for (vst::AEffect* e : {dragged, automated, untouched}) dispatch(e, vst::effClose);
}

bool classRegistered(const PluginCopy& copy) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  return GetClassInfoExA(copy.module, copy.className().c_str(), &wc) != 0;
}

// The window class lasts while any editor of the library lives and goes with
// the last: a class left behind would point into a library the host unloads.
TEST(PluginDll, WindowClassLastsUntilTheLastEditorGoes) {
  PluginCopy copy;
  testing::HostFrame frame;
  vst::AEffect* first = copy.create();
  vst::AEffect* second = copy.create();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(classRegistered(copy));  // not before the first open
  ASSERT_NE(openEditor(first, frame, copy), nullptr);
  ASSERT_NE(openEditor(second, frame, copy), nullptr);
  EXPECT_TRUE(classRegistered(copy));

  dispatch(first, vst::effEditClose);
  dispatch(first, vst::effClose);
  EXPECT_TRUE(classRegistered(copy));
  dispatch(second, vst::effEditClose);
  EXPECT_TRUE(classRegistered(copy));
  HWND again = openEditor(second, frame, copy);
  EXPECT_NE(again, nullptr);
  dispatch(second, vst::effClose);  // with its editor still open
  EXPECT_FALSE(IsWindow(again));
  EXPECT_FALSE(classRegistered(copy));
}

// Closes without opens lower the count a host cannot see; the editor that is
// left must still open its window afterwards.
TEST(PluginDll, AnEditorStillOpensAfterAnotherWasClosedMoreOftenThanOpened) {
  PluginCopy copy;
  testing::HostFrame frame;
  vst::AEffect* careless = copy.create();
  vst::AEffect* other = copy.create();
  ASSERT_TRUE(careless && other);
  ASSERT_NE(openEditor(other, frame, copy), nullptr);
  dispatch(other, vst::effEditClose);
  for (int i = 0; i < 3; ++i) dispatch(careless, vst::effEditClose);
  dispatch(careless, vst::effClose);
  HWND window = openEditor(other, frame, copy);
  EXPECT_NE(window, nullptr);
  EXPECT_TRUE(IsWindow(window));
  dispatch(other, vst::effClose);
  EXPECT_FALSE(classRegistered(copy));
}

// A host that writes down what the plug-in tells it and on which thread, and
// that (as some hosts do) sets the parameter back from inside its automation
// callback.
struct HostCall {
  int32_t opcode;
  int32_t index;
  float value;
  DWORD thread;
};
struct RecordingHost {
  intptr_t version = 2400;
  std::mutex lock;
  std::vector<HostCall> calls;
};
RecordingHost* gRecordingHost = nullptr;

intptr_t recordingHostCallback(vst::AEffect* e, int32_t opcode, int32_t index, intptr_t, void*,
                               float opt) {
  RecordingHost& host = *gRecordingHost;
  if (opcode == vst::audioMasterVersion) return host.version;
  {
    std::lock_guard<std::mutex> hold(host.lock);
    host.calls.push_back({opcode, index, opt, GetCurrentThreadId()});
  }
  if (opcode == vst::audioMasterAutomate && e != nullptr) e->setParameter(e, index, opt);
  return 0;
}

// A knob dragged with real messages while an audio thread renders: a host of
// VST 2.4 hears the edit begin, every value, the end, and a reload of the
// sound-design file; all on the user-interface thread, none echoing the
// host's own setParameter. An older host hears nothing.
TEST(PluginDll, TheHostHearsWhatTheEditorChanges) {
  for (intptr_t version : {intptr_t{2400}, intptr_t{2300}}) {
    SCOPED_TRACE(version);
    RecordingHost host;
    host.version = version;
    gRecordingHost = &host;
    PluginCopy copy("Test voice, 37, 23,\n");
    vst::AEffect* e = copy.create(&recordingHostCallback);
    ASSERT_NE(e, nullptr);
    testing::HostFrame frame;
    HWND window = openSettled(e, frame, copy);
    ASSERT_NE(window, nullptr);
    e->setParameter(e, 0, 0.5f);  // the host's own change: not reported back

    std::atomic<bool> stop{false};
    std::atomic<DWORD> audioThread{0};
    std::thread audio([&] {
      audioThread = GetCurrentThreadId();
      testing::EventList chord;
      chord.midi(0, 0x90, 57, 100).midi(0, 0x90, 64, 100);
      dispatch(e, vst::effProcessEvents, 0, 0, chord.get());
      std::vector<float> l(256), r(256);
      float* outputs[2] = {l.data(), r.data()};
      while (!stop.load()) e->processReplacing(e, nullptr, outputs, 256);
    });
    while (audioThread.load() == 0) Sleep(1);

    testing::leftDrag(window, 32, 52, {{42, 52}, {42, 40}});  // 10 right, then 12 up
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(120, 12));
    SendMessageA(window, WM_LBUTTONUP, 0, at(120, 12));  // reloads the sound-design file
    stop = true;
    audio.join();

    EXPECT_FLOAT_EQ(readParameter(e, 0), 0.37f);  // the file's Window
    std::vector<HostCall> calls;
    {
      std::lock_guard<std::mutex> hold(host.lock);
      calls = host.calls;
    }
    if (version < 2400) {
      EXPECT_TRUE(calls.empty());
    } else {
      const HostCall expected[] = {
          {vst::audioMasterBeginEdit, 0, 0.0f, 0},     {vst::audioMasterAutomate, 0, 0.55f, 0},
          {vst::audioMasterAutomate, 0, 0.61f, 0},     {vst::audioMasterEndEdit, 0, 0.0f, 0},
          {vst::audioMasterUpdateDisplay, 0, 0.0f, 0},
      };
      ASSERT_EQ(calls.size(), std::size(expected));
      for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].opcode, expected[i].opcode);
        EXPECT_EQ(calls[i].index, expected[i].index);
        EXPECT_NEAR(calls[i].value, expected[i].value, 1e-6f);
        EXPECT_EQ(calls[i].thread, GetCurrentThreadId());
        EXPECT_NE(calls[i].thread, audioThread.load());
      }
      // A window closed in mid-drag gets no release: the edit ends all the same.
      {
        std::lock_guard<std::mutex> hold(host.lock);
        host.calls.clear();
      }
      SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(92, 52));
      SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, at(97, 52));
      dispatch(e, vst::effEditClose);
      std::lock_guard<std::mutex> hold(host.lock);
      ASSERT_EQ(host.calls.size(), 3u);
      EXPECT_EQ(host.calls[0].opcode, vst::audioMasterBeginEdit);
      EXPECT_EQ(host.calls[1].opcode, vst::audioMasterAutomate);
      EXPECT_EQ(host.calls[2].opcode, vst::audioMasterEndEdit);
      for (const HostCall& call : host.calls) EXPECT_EQ(call.index, 1);
    }
    dispatch(e, vst::effClose);
    gRecordingHost = nullptr;
  }
}

int screenDpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi;
}

// FNV-1a over the pixels: the whole picture in one number.
uint64_t pictureDigest(const testing::Picture& p) {
  uint64_t h = 0xcbf29ce484222325u;
  for (COLORREF c : p.pixels)
    for (int byte = 0; byte < 4; ++byte) {
      h ^= (c >> (8 * byte)) & 0xFFu;
      h *= 0x100000001b3u;
    }
  return h;
}

// At 96 dots per inch the panel is the one it always was, pixel for pixel.
// The picture is written for the README too (docs/editor.png, converted with
// tests/editor/editor-screenshot.sh).
TEST(PluginDll, EditorPictureAt96DotsPerInchIsUnchanged) {
  ASSERT_EQ(screenDpi(), 96);
  PluginCopy copy;
  vst::AEffect* e = copy.create();
  ASSERT_NE(e, nullptr);
  testing::HostFrame frame;
  HWND window = openSettled(e, frame, copy);
  ASSERT_NE(window, nullptr);
  const testing::Picture p = testing::capture(window, testing::ReadBack::windowDc);
  EXPECT_EQ(p.width, 364);
  EXPECT_EQ(p.height, 104);
  EXPECT_EQ(pictureDigest(p), 0x11def1039ea029d9u) << std::hex << pictureDigest(p);
  const std::string path = testing::windowsPath(CORVANE_BINARY_DIR "/editor.bmp");
  EXPECT_TRUE(testing::writeBmp(p, path.c_str())) << path;
  dispatch(e, vst::effClose);
}

// Runs in the prefix whose display has 192 dots per inch (ctest's
// corvane_editor_tests_dpi192 sets CORVANE_EXPECT_DPI), and must find it
// there; elsewhere it is skipped.
bool expectsDpi192() {
  const char* expected = std::getenv("CORVANE_EXPECT_DPI");
  return expected && std::string(expected) == "192";
}

// The editor twice as large: its rectangle, window and picture, a drag that
// needs twice the travel, the notes the host hears and the title's reload.
TEST(PluginDllAtDpi192, EditorIsTwiceAsLargeAndWorksAlike) {
  if (!expectsDpi192()) GTEST_SKIP() << "runs in the prefix at 192 dots per inch";
  ASSERT_EQ(screenDpi(), 192);
  RecordingHost host;
  gRecordingHost = &host;
  PluginCopy copy("Test voice, 37, 23,\n");
  vst::AEffect* e = copy.create(&recordingHostCallback);
  ASSERT_NE(e, nullptr);
  vst::ERect* rect = nullptr;
  ASSERT_EQ(dispatch(e, vst::effEditGetRect, 0, 0, &rect), 1);
  EXPECT_EQ(rect->right - rect->left, 728);
  EXPECT_EQ(rect->bottom - rect->top, 208);

  testing::HostFrame frame(900, 400);  // room for all of the editor
  HWND window = openSettled(e, frame, copy);
  ASSERT_NE(window, nullptr);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 728);
  EXPECT_EQ(client.bottom, 208);
  for (float value : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(value);
    e->setParameter(e, 0, value);
    InvalidateRect(window, nullptr, FALSE);
    testing::paintNow(window);
    testing::expectPanelPicture(testing::capture(window, testing::ReadBack::windowDc), 2, value);
  }

  e->setParameter(e, 0, 0.5f);
  {
    std::lock_guard<std::mutex> hold(host.lock);
    host.calls.clear();
  }
  // 20 pixels right, then 24 up: a tenth and an eighth of 200 units.
  testing::leftDrag(window, 64, 104, {{84, 104}, {84, 80}});
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(240, 24));
  SendMessageA(window, WM_LBUTTONUP, 0, at(240, 24));
  EXPECT_FLOAT_EQ(readParameter(e, 0), 0.37f);  // the file's Window
  EXPECT_FLOAT_EQ(readParameter(e, 1), 0.23f);
  const HostCall expected[] = {
      {vst::audioMasterBeginEdit, 0, 0.0f, 0},     {vst::audioMasterAutomate, 0, 0.55f, 0},
      {vst::audioMasterAutomate, 0, 0.61f, 0},     {vst::audioMasterEndEdit, 0, 0.0f, 0},
      {vst::audioMasterUpdateDisplay, 0, 0.0f, 0},
  };
  std::lock_guard<std::mutex> hold(host.lock);
  ASSERT_EQ(host.calls.size(), std::size(expected));  // and no request to resize
  for (size_t i = 0; i < host.calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(host.calls[i].opcode, expected[i].opcode);
    EXPECT_EQ(host.calls[i].index, expected[i].index);
    EXPECT_NEAR(host.calls[i].value, expected[i].value, 1e-6f);
  }
  dispatch(e, vst::effClose);
  gRecordingHost = nullptr;
}

}  // namespace
}  // namespace corvane
