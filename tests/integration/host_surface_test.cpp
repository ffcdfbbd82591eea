// The built plug-in as a host meets it: loaded by file name, created through
// its exported entry points, driven only through the dispatcher and the record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/chunk_trailer.h"
#include "support/descriptor_check.h"
#include "support/plugin_host.h"

namespace corvane::testing {
namespace {

// A library that fails to load is recorded as a failure, but the lookup still runs: gtest's ASSERT
// macros cannot be used in a function that returns a value. Callers therefore check the entry, or
// the instance made from it, before use.
EntryPoint entryNamed(const char* name) {
  PluginLibrary& library = builtPlugin();
  EXPECT_TRUE(library.loaded()) << library.path();
  return library.entry(name);
}

TEST(EntryPoint, BothNamesAreExportedAndCreateInstances) {
  for (const char* name : {"VSTPluginMain", "main"}) {
    SCOPED_TRACE(name);
    EntryPoint entry = entryNamed(name);
    ASSERT_NE(entry, nullptr);
    // Both instances are alive at the same time, so the differing pointers below rule out one
    // shared effect being handed out twice.
    PluginInstance first(entry), second(entry);
    ASSERT_NE(first.effect, nullptr);
    ASSERT_NE(second.effect, nullptr);
    EXPECT_NE(first.effect, second.effect);
    EXPECT_EQ(first.effect->magic, vst::kEffectMagic);
  }
}

TEST(EntryPoint, NoInstanceForAHostWithoutVersion) {
  for (const char* name : {"VSTPluginMain", "main"}) {
    SCOPED_TRACE(name);
    EntryPoint entry = entryNamed(name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(&hostVersion0), nullptr);
    EXPECT_EQ(entry(nullptr), nullptr);
  }
}

class Loaded : public ::testing::Test {
 protected:
  // The member below is built with the fixture, before this runs. A fatal failure here keeps the
  // test body from running, so the tests may use plugin.effect unchecked. gtest builds a new
  // fixture, and so a new instance, for each test.
  void SetUp() override { ASSERT_NE(plugin.effect, nullptr); }
  std::string text(int32_t opcode, int32_t index = 0) {
    char buffer[128];
    // The non-zero fill means the end of the string has to come from the plug-in; a zeroed buffer
    // would supply the terminator by itself.
    std::memset(buffer, 'x', sizeof buffer);
    plugin.dispatch(opcode, index, 0, buffer);
    return buffer;
  }
  PluginInstance plugin{entryNamed("VSTPluginMain")};
};

TEST_F(Loaded, DescriptorValues) {
  expectCorvaneDescriptor(*plugin.effect);
  EXPECT_EQ(plugin.dispatch(vst::effCanBeAutomated, 3), 1);
  EXPECT_EQ(plugin.dispatch(vst::effGetProgram), 0);
}

TEST_F(Loaded, TextsAndCapabilities) {
  EXPECT_EQ(text(vst::effGetEffectName), "quv417(Corvane)");
  EXPECT_EQ(text(vst::effGetVendorString), "quv");
  EXPECT_EQ(text(vst::effGetProductString), "Corvane");
  char buffer[40];
  EXPECT_EQ(plugin.dispatch(vst::effGetEffectName, 0, 0, buffer), 1);
  // In VST 2.4, 1 means yes and -1 means no. The near misses (other case, a trailing 2, the empty
  // string) hold the lookup to exact, whole-string matches.
  const struct {
    const char* text;
    intptr_t answer;
  } cases[] = {{"receiveVstEvents", 1},  {"receiveVstMidiEvent", 1},   {"", -1},
               {"receivevstevents", -1}, {"receiveVstMidiEvent2", -1}, {"sendVstMidiEvent", -1},
               {"offline", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(plugin.dispatch(vst::effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer);
  }
  // Null buffers are answered, never written through.
  for (int32_t opcode : {vst::effGetEffectName, vst::effGetVendorString, vst::effGetProductString,
                         vst::effGetProgramName, vst::effGetParamName, vst::effGetParamLabel,
                         vst::effGetParamDisplay, vst::effGetProgramNameIndexed, vst::effCanDo,
                         vst::effGetChunk, vst::effEditGetRect})
    plugin.dispatch(opcode, 0, 0, nullptr);
}

// Every build has an editor. Here no display is named, so the Linux editor
// has its layout size, refuses to open and ignores idle calls and closes; the
// X11 tests open it on a display of their own.
TEST_F(Loaded, EditorOpcodesWithoutADisplay) {
#if !defined(_WIN32)
  // Copied into a string because the pointer from getenv may not outlive the unsetenv below. The
  // value is put back at the end for later tests in this process.
  const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  unsetenv("DISPLAY");
#endif
  ASSERT_TRUE(plugin.effect->flags & vst::effFlagsHasEditor);
  vst::ERect* rect = nullptr;
  EXPECT_EQ(plugin.dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, 364);
  EXPECT_EQ(rect->bottom - rect->top, 104);
#if !defined(_WIN32)
  // The parent pointer is not null, so the expected 0 cannot be blamed on a missing parent.
  int parent = 0;
  EXPECT_EQ(plugin.dispatch(vst::effEditOpen, 0, 0, &parent), 0);
  EXPECT_EQ(plugin.dispatch(vst::effEditIdle), 0);
  EXPECT_EQ(plugin.dispatch(vst::effEditClose), 0);
  // Idle once more after the close: a host's timer may still fire then.
  EXPECT_EQ(plugin.dispatch(vst::effEditIdle), 0);
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
#endif
}

TEST(OddOrders, RequestsBeforeTheSampleRateIsSet) {
  PluginInstance plugin(entryNamed("VSTPluginMain"));
  ASSERT_NE(plugin.effect, nullptr);
  vst::AEffect* e = plugin.effect;
  // Everything a host may ask while scanning, before any set-up.
  e->setParameter(e, 0, 0.3f);
  const float value = e->getParameter(e, 0);
  EXPECT_GE(value, 0.0f);
  EXPECT_LE(value, 1.0f);
  plugin.dispatch(vst::effSetProgram, 0, 5);
  EXPECT_EQ(plugin.dispatch(vst::effGetProgram), 5);
  void* chunk = nullptr;
  // Index 0 asks for the whole bank; index 1 would ask for the current program alone.
  const intptr_t size = plugin.dispatch(vst::effGetChunk, 0, 0, &chunk);
  EXPECT_EQ(size, kBankChunkBytes);
  ASSERT_NE(chunk, nullptr);
  // The chunk's memory belongs to the plug-in, so the bytes are copied before being handed back to
  // it as input. The null check above must come first, since the copy reads size bytes from that
  // pointer.
  std::vector<char> bank(static_cast<const char*>(chunk), static_cast<const char*>(chunk) + size);
  plugin.dispatch(vst::effSetChunk, 0, size, bank.data());
  // Processing before resume renders nothing and does not fail.
  float left[64], right[64];
  float* outputs[2] = {left, right};
  e->processReplacing(e, nullptr, outputs, 64);
  plugin.start();
  PluginInstance::Audio audio = plugin.render(256);
  EXPECT_EQ(audio.first.size(), 256u);
}

TEST(OddOrders, ZeroFramesChangingBlockSizesAndCloseWithoutSuspend) {
  PluginInstance plugin(entryNamed("main"));
  ASSERT_NE(plugin.effect, nullptr);
  plugin.start(44100.0f, 4096);
  vst::AEffect* e = plugin.effect;
  plugin.sendMidi({{0, 0x90, 69, 100}});
  // With zero frames there is nothing to write, so even a null output array must be left alone.
  e->processReplacing(e, nullptr, nullptr, 0);
  float buffer[2][3000];
  // The block size changes while the plug-in is running, with neighbours such as 1024 and 1025 and
  // a zero in between. The largest, 3000, is the length of each buffer; a larger entry would need
  // larger buffers.
  for (int32_t frames : {1, 0, 2999, 7, 1024, 1025, 64, 3000, 2}) {
    plugin.dispatch(vst::effSetBlockSize, 0, frames);
    float* outputs[2] = {buffer[0], buffer[1]};
    e->processReplacing(e, nullptr, outputs, frames);
    for (int32_t k = 0; k < frames; ++k) ASSERT_TRUE(std::isfinite(buffer[0][k]));
  }
  // Closed while running: the host's effClose alone must clean up.
  plugin.close();
}

}  // namespace
}  // namespace corvane::testing
