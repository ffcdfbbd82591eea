// What the host and the engine find right after construction, and the host
// surface answers: texts, capabilities, suspend, sample rate and block size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/editor_hooks.h"
#include "engine/engine.h"
#include "recording_vst.h"
#include "support/descriptor_check.h"

namespace corvane::testing {
namespace {

// The host sees the plugin only through the AEffect record, so this checks what construction has
// already published there, before any dispatcher call.
TEST(Construction, DescriptorTheHostSees) {
  RecordingVst plugin;
  vst::AEffect& e = *plugin.getAeffect();
  expectCorvaneDescriptor(e);
  // The cast matters: the plugin has more than one base class, so the address of its AudioEffect
  // part need not equal the address of the whole object.
  EXPECT_EQ(e.object, static_cast<vst::AudioEffect*>(&plugin));
  EXPECT_NE(plugin.getEditor(), nullptr);
  EXPECT_TRUE(platformHasEditor());
  // Compared as a whole rather than bit by bit, so a capability added by accident fails here too.
  EXPECT_EQ(plugin.core.capabilities,
            kCapabilityEvents | kCapabilityMidiEvents | kCapabilityEditor);
}

TEST(Construction, StateTheShellAndEngineStartFrom) {
  RecordingVst plugin;
  // A new plugin starts suspended. While that flag stands, processEvents queues nothing and
  // answers 0, so tests that feed events call resume() first.
  EXPECT_EQ(plugin.suspended.load(), 1);
  EXPECT_EQ(plugin.pluginReady.load(), 1);
  EXPECT_FALSE(plugin.access.claimed());
  EXPECT_FALSE(plugin.access.inProcess());
  EXPECT_EQ(plugin.queueCapacity(), 1024);
  EXPECT_EQ(plugin.queuedEventCount(), 0);
  EXPECT_EQ(plugin.core.sampleRate, 44100.0f);
  EXPECT_EQ(plugin.core.inverseSampleRate, 1.0f / 44100.0f);
  EXPECT_EQ(plugin.core.blockSize, 1024);
  EXPECT_EQ(plugin.getSampleRate(), 44100.0f);
  EXPECT_EQ(plugin.core.vendorStringLength, 64);
  EXPECT_EQ(plugin.core.productStringLength, 64);
  EXPECT_EQ(plugin.core.paramStringLength, 8);
  ASSERT_NE(plugin.core.context, nullptr);
  EXPECT_EQ(&plugin.core.context->plugin, &plugin);
  ASSERT_NE(plugin.core.engine, nullptr);
  ASSERT_NE(plugin.core.paramCache, nullptr);
  for (int k = 0; k < 16; ++k) {
    SCOPED_TRACE(k);
    const MidiChannelState& c = plugin.core.midiChannels[k];
    EXPECT_EQ(c.volume, 1.0f);
    EXPECT_EQ(c.expression, 1.0f);
    EXPECT_EQ(c.firstOutputGain, 1.0f);
    EXPECT_EQ(c.secondOutputGain, 1.0f);
    EXPECT_EQ(c.bendFactor, 1.0f);
    // Channel 0 starts with a bend range of its own; the other fifteen share 2.0.
    EXPECT_EQ(c.bendRange, k == 0 ? 1.09f : 2.0f);
    EXPECT_EQ(c.rpnLsb, 0);
    EXPECT_EQ(c.rpnMsb, 0);
    // ASSERT leaves the test at the first wrong note instead of reporting a whole channel of them;
    // the trace above names the channel.
    for (uint8_t v : c.noteVelocity) ASSERT_EQ(v, 0);
  }
}

TEST(Construction, EveryInstanceSharesTheOneModulePath) {
  RecordingVst first;
  RecordingVst second;
  ASSERT_NE(first.core.modulePath, nullptr);
  EXPECT_GT(std::strlen(first.core.modulePath), 0u);
  // Both sides are pointers, so this compares addresses, not characters: a second copy of the same
  // path would fail.
  EXPECT_EQ(first.core.modulePath, second.core.modulePath);
}

// Republishing caps the counts in the core as well as in the descriptor, so what the engine works
// with and what the host was told cannot differ. 17 is the first count over the limit, 200 one far
// beyond it.
TEST(Construction, ChannelCountsAreCappedAtSixteen) {
  RecordingVst plugin;
  plugin.core.numInputs = 17;
  plugin.core.numOutputs = 200;
  plugin.republishDescriptor();
  EXPECT_EQ(plugin.getAeffect()->numInputs, 16);
  EXPECT_EQ(plugin.getAeffect()->numOutputs, 16);
  EXPECT_EQ(plugin.core.numInputs, 16);
  EXPECT_EQ(plugin.core.numOutputs, 16);

  plugin.core.isSynth = 0;
  plugin.core.programChunks = 0;
  plugin.republishDescriptor();
  // With the synth and chunk settings cleared, their flags must go as well. The editor flag is
  // masked out because it depends on neither setting; what is left has to be exactly the replacing
  // flag.
  EXPECT_EQ(plugin.getAeffect()->flags & ~vst::effFlagsHasEditor, vst::effFlagsCanReplacing);
  EXPECT_NE(plugin.getPlugCategory(), vst::kPlugCategSynth);
}

TEST(HostSurface, TextAnswers) {
  RecordingVst plugin;
  char text[80];
  std::memset(text, 'x', sizeof text);
  EXPECT_TRUE(plugin.getEffectName(text));
  EXPECT_STREQ(text, "quv417(Corvane)");
  EXPECT_TRUE(plugin.getVendorString(text));
  EXPECT_STREQ(text, "quv");
  EXPECT_TRUE(plugin.getProductString(text));
  EXPECT_STREQ(text, "Corvane");
  // A null buffer is the one case here that answers false; nothing can be written to it.
  EXPECT_FALSE(plugin.getEffectName(nullptr));
}

TEST(HostSurface, TextsAreCutAtTheirLimitAndAlwaysTerminated) {
  RecordingVst plugin;
  const std::string longText(100, 'a');
  // The table holds pointers into longText, so that string has to stay alive and unchanged while
  // the table is in use.
  const char* table[kNumStrings] = {longText.c_str(), longText.c_str(), longText.c_str()};
  const char* const* original = plugin.core.strings;
  plugin.core.strings = table;
  const struct {
    bool (quvVst::*read)(char*);
    size_t limit;
  } cases[] = {{&quvVst::getEffectName, 32},
               {&quvVst::getVendorString, 64},
               {&quvVst::getProductString, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    char text[120];
    std::memset(text, 'x', sizeof text);
    EXPECT_TRUE((plugin.*c.read)(text));
    // The limit counts characters without the zero. For the effect name the text fills 0 to 31,
    // the zero sits at 32, and 33 must still hold the 'x' from the fill.
    EXPECT_EQ(std::strlen(text), c.limit);
    EXPECT_EQ(text[c.limit + 1], 'x');  // nothing written past the zero
  }

  // A missing entry or a missing table: empty text, still true.
  table[0] = nullptr;
  char text[8] = "old";
  EXPECT_TRUE(plugin.getEffectName(text));
  EXPECT_STREQ(text, "");
  plugin.core.strings = nullptr;
  // The buffer is filled again because the call before emptied it; otherwise a call that wrote
  // nothing would pass.
  std::strcpy(text, "old");
  EXPECT_TRUE(plugin.getProductString(text));
  EXPECT_STREQ(text, "");
  // The local table is destroyed before the plugin, which would be left with a dangling pointer
  // during its own destruction.
  plugin.core.strings = original;
}

TEST(HostSurface, CanDoComparesWholeTexts) {
  RecordingVst plugin;
  // The refused texts are near misses: other case, a trailing blank, a mere prefix, a plural. A
  // comparison by prefix or without regard to case would accept some of them.
  const struct {
    const char* text;
    int32_t answer;
  } cases[] = {{"receiveVstEvents", 1},
               {"receiveVstMidiEvent", 1},
               {"", -1},
               {"receivevstevents", -1},
               {"receiveVstEvents ", -1},
               {"receiveVst", -1},
               {"receiveVstMidiEvents", -1},
               {"sendVstEvents", -1},
               {"plugAsChannelInsert", -1},
               {nullptr, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(plugin.canDo(c.text), c.answer);
  }
  // Each answer hangs on its own capability bit: clearing the MIDI bit leaves the answer for
  // general events at 1.
  plugin.core.capabilities &= ~kCapabilityMidiEvents;
  EXPECT_EQ(plugin.canDo("receiveVstMidiEvent"), -1);
  EXPECT_EQ(plugin.canDo("receiveVstEvents"), 1);
  plugin.core.capabilities &= ~kCapabilityEvents;
  EXPECT_EQ(plugin.canDo("receiveVstEvents"), -1);
}

TEST(HostSurface, SuspendAndResumeOnlyFlipTheFlag) {
  RecordingVst plugin;
  // The value argument carries the state: 1 switches the plugin on and clears the flag, 0 sets it
  // again.
  plugin.dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0.0f);
  EXPECT_EQ(plugin.suspended.load(), 0);
  plugin.dispatcher(vst::effMainsChanged, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(plugin.suspended.load(), 1);
}

TEST(HostSurface, SampleRateReachesBaseCoreAndEngine) {
  RecordingVst plugin;
  plugin.dispatcher(vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
  EXPECT_EQ(plugin.getSampleRate(), 48000.0f);
  EXPECT_EQ(plugin.core.sampleRate, 48000.0f);
  EXPECT_EQ(plugin.core.inverseSampleRate, 1.0f / 48000.0f);
  // The engine's table length follows the rate: 48000 gives 480, a hundredth of it.
  EXPECT_EQ(plugin.core.engine->tableLength, 480);
  // A claim left standing after the change would make each following block silent.
  EXPECT_FALSE(plugin.access.claimed());
}

TEST(HostSurface, BlockSizeIsOnlyStored) {
  RecordingVst plugin;
  plugin.resume();
  plugin.dispatcher(vst::effSetBlockSize, 0, 4096, nullptr, 0.0f);
  EXPECT_EQ(plugin.getBlockSize(), 4096);
  // The host's size reaches only the base class. The core keeps its 1024, so a call with 4096
  // frames is rendered as 4096 / 1024 = 4 pieces.
  EXPECT_EQ(plugin.core.blockSize, 1024);
  std::vector<float> left(4096), right(4096);
  float* outputs[2] = {left.data(), right.data()};
  plugin.processReplacing(nullptr, outputs, 4096);
  EXPECT_EQ(plugin.calls,
            (std::vector<EngineCall>{render(1024), render(1024), render(1024), render(1024)}));
}

}  // namespace
}  // namespace corvane::testing
