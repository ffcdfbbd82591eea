// How a block is cut at its events: what is rendered, and in which order the
// events reach the engine.
#include <gtest/gtest.h>

#include <vector>

#include "recording_vst.h"
#include "support/vst_events.h"

namespace corvane::testing {
namespace {

using Calls = std::vector<EngineCall>;

// Fixture that turns one host block into the list of engine calls it caused. The plugin is resumed
// first, since a suspended one renders nothing. `calls` keeps MIDI and render calls in one
// sequence, so comparing whole lists checks the order as well as the content.
class BlockCutting : public ::testing::Test {
 protected:
  void SetUp() override { plugin.resume(); }

  // Queues `events` and asks for `frames` samples; returns the engine calls.
  Calls block(EventList events, int32_t frames) {
    plugin.calls.clear();
    if (events.size() > 0) plugin.processEvents(events.get());
    // The overload clears `calls` again, so the result holds only what processReplacing did, not
    // what queueing did.
    return block(frames);
  }
  Calls block(int32_t frames) {
    plugin.calls.clear();
    // The 7.0 fill stands for whatever a host left in its buffers, so silence written by the
    // plugin can be told from samples it did not touch. A negative count gets empty buffers but is
    // still passed on unchanged.
    left.assign(static_cast<size_t>(frames > 0 ? frames : 0), 7.0f);
    right = left;
    float* outputs[2] = {left.data(), right.data()};
    plugin.processReplacing(nullptr, outputs, frames);
    return plugin.calls;
  }

  RecordingVst plugin;
  std::vector<float> left, right;
};

struct CuttingCase {
  const char* name;
  std::vector<int32_t> positions;  // one note on per position, note = 60 + index
  int32_t frames;
  Calls expected;
};

// Render lengths add up to the block size. For {1500} in 2048 frames, 1500 is cut into 1024 + 476,
// the note follows, and 2048 - 1500 = 548 remain.
TEST_F(BlockCutting, CutsAtEventPositions) {
  const CuttingCase cases[] = {
      {"note at 0 comes before any sample", {0}, 512, {midi(0x90, 60, 100), render(512)}},
      {"two events at one position, in queue order",
       {100, 100},
       256,
       {render(100), midi(0x90, 60, 100), midi(0x90, 61, 100), render(156)}},
      {"no events: stretches of at most 1024",
       {},
       4096,
       {render(1024), render(1024), render(1024), render(1024)}},
      {"an event past the end waits for the whole block",
       {300},
       256,
       {render(256), midi(0x90, 60, 100)}},
      {"every event past the end is handled, in queue order",
       {300, 400, 256},
       256,
       {render(256), midi(0x90, 60, 100), midi(0x90, 61, 100), midi(0x90, 62, 100)}},
      {"negative and out-of-order positions are handled at once",
       {200, 50, -5},
       256,
       {render(200), midi(0x90, 60, 100), midi(0x90, 61, 100), midi(0x90, 62, 100), render(56)}},
      {"a long stretch before an event is split at 1024",
       {1500},
       2048,
       {render(1024), render(476), midi(0x90, 60, 100), render(548)}},
      {"an event on the last sample", {255}, 256, {render(255), midi(0x90, 60, 100), render(1)}},
  };
  for (const CuttingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EventList events;
    // The note number carries the queue index, so a reordered queue would show. With {200, 50,
    // -5}, notes 61 and 62 come right after 60 at sample 200, because their positions have already
    // passed.
    for (size_t k = 0; k < c.positions.size(); ++k)
      events.midi(c.positions[k], 0x90, 60 + static_cast<int>(k), 100);
    EXPECT_EQ(block(events, c.frames), c.expected);
    // Whatever happened, the queue is empty now: the next block only renders.
    EXPECT_EQ(block(64), Calls{render(64)});
  }
}

TEST_F(BlockCutting, StretchesStartAtTheirOwnSample) {
  block(EventList().midi(100, 0x90, 60, 100), 256);
  // One event at 100 gives two stretches, and the indexes below need both. The first index is the
  // output, the second the stretch.
  ASSERT_EQ(plugin.stretchOutputs[0].size(), 2u);
  EXPECT_EQ(plugin.stretchOutputs[0][0], left.data());
  EXPECT_EQ(plugin.stretchOutputs[0][1], left.data() + 100);
  EXPECT_EQ(plugin.stretchOutputs[1][1], right.data() + 100);
}

TEST_F(BlockCutting, ZeroFrameBlockLeavesTheQueueForTheNextBlock) {
  EXPECT_EQ(block(EventList().midi(10, 0x90, 60, 100), 0), Calls{});
  EXPECT_EQ(block(-5), Calls{});
  // The event's position counts from the start of the block that finally renders, so 10 + 22 = 32.
  EXPECT_EQ(block(32), (Calls{render(10), midi(0x90, 60, 100), render(22)}));
}

TEST_F(BlockCutting, ChannelBitsAreClearedAndSystemMessagesDropped) {
  EventList events;
  // The two dropped messages stand between the kept ones, which shows that dropping one does not
  // end the walk through the queue.
  events.midi(0, 0x93, 60, 100).midi(0, 0xF8, 0, 0).midi(0, 0xFF, 1, 2).midi(0, 0x8F, 60, 0);
  EXPECT_EQ(block(events, 8), (Calls{midi(0x90, 60, 100), midi(0x80, 60, 0), render(8)}));
}

TEST_F(BlockCutting, DataBytesWithTheTopBitSetAreMaskedToSevenBits) {
  EventList events;
  events.midi(0, 0x90, 0xBC, 0xE4);  // 0x3C = 60, 0x64 = 100
  EXPECT_EQ(block(events, 4), (Calls{midi(0x90, 60, 100), render(4)}));
  // The channel record has to use the masked note too; unmasked, the index would be 188.
  EXPECT_EQ(plugin.core.midiChannels[0].noteVelocity[60], 100);
}

TEST_F(BlockCutting, SuspendedPluginRendersNothingAndKeepsItsQueue) {
  plugin.processEvents(EventList().midi(5, 0x90, 60, 100).get());
  plugin.suspend();
  EXPECT_EQ(block(16), Calls{});
  // Not written by the engine, so silent rather than whatever the host left.
  for (float s : left) EXPECT_EQ(s, 0.0f);
  // Events offered during suspension are answered with 0 and not queued: after resume only note 60
  // arrives, still at its position 5.
  EXPECT_EQ(plugin.processEvents(EventList().midi(0, 0x90, 61, 100).get()), 0);
  plugin.resume();
  EXPECT_EQ(block(16), (Calls{render(5), midi(0x90, 60, 100), render(11)}));
}

// Another thread's claim on the engine (a sample-rate set-up) makes the block
// silent: the audio thread skips it rather than wait.
TEST_F(BlockCutting, ClaimedEngineSkipsTheBlockAndSilencesIt) {
  ASSERT_TRUE(plugin.access.tryClaim());
  EXPECT_EQ(block(300), Calls{});
  // Without this release the second block would be skipped like the first.
  plugin.access.releaseClaim();
  for (float s : left) ASSERT_EQ(s, 0.0f);
  for (float s : right) ASSERT_EQ(s, 0.0f);
  EXPECT_EQ(block(300), Calls{render(300)});
}

TEST_F(BlockCutting, MissingOutputsStillGetSomewhereToRender) {
  float buffer[64];
  float* onlyFirst[2] = {buffer, nullptr};
  const struct {
    const char* name;
    float** outputs;
  } cases[] = {{"no output array", nullptr}, {"second output null", onlyFirst}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plugin.calls.clear();
    // Emptied for each case, so that index 0 below is this case's own stretch.
    plugin.stretchOutputs[0].clear();
    plugin.stretchOutputs[1].clear();
    plugin.processReplacing(nullptr, c.outputs, 64);
    ASSERT_EQ(plugin.calls, Calls{render(64)});
    EXPECT_NE(plugin.stretchOutputs[0][0], nullptr);
    EXPECT_NE(plugin.stretchOutputs[1][0], nullptr);
  }
  // This looks at the last case, so the order of `cases` matters: a valid first output is still
  // used when the second is null.
  EXPECT_EQ(plugin.stretchOutputs[0][0], buffer);
}

}  // namespace
}  // namespace corvane::testing
