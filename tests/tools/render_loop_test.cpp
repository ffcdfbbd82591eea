/*
 * Checks the render loop and its helpers, partly by playing hand-made events through the
 * in-process probe. renderProbe sets up a probe, runs renderEvents over it and collects the first
 * two channels, so a test can compare sample positions and output length with exact numbers. Other
 * tests call the block sizer, the event packing, the seconds-to-frame conversion and the host
 * callback directly. The callback test also sets a loading context that is shared outside any
 * effect and has to be cleared after use.
 */
#include "corvane-render/render_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "corvane-render/event_schedule.h"
#include "corvane-render/host_callback.h"
#include "corvane-render/vst_backend.h"
#include "corvane-render/vst_events.h"
#include "tests/tools/probe/probe_effect.h"

using namespace render;

namespace {

constexpr int kRate = 44100;

ScheduledEvent midi(int64_t frame, uint8_t status, uint8_t d1, uint8_t d2) {
  ScheduledEvent e;
  e.frame = frame;
  e.bytes[0] = status;
  e.bytes[1] = d1;
  e.bytes[2] = d2;
  return e;
}

struct Rendered {
  std::vector<float> left, right;
  RenderStats stats;
  Status status;
};

// Renders through a fresh in-process probe whose note-off tail lasts
// `tailParam` seconds.
Rendered renderProbe(const std::vector<ScheduledEvent>& events, int64_t musicFrames,
                     RenderSettings settings, float tailParam = 0.0f) {
  vst::AEffect* effect = probe::createProbe(&hostCallback);
  // Rate and tail go in before rendering, because the probe multiplies the two when a note off
  // arrives.
  effect->dispatcher(effect, vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
  effect->setParameter(effect, 0, tailParam);
  Rendered r;
  VstBackend backend(effect);
  // The sink appends each block's n frames, so left and right end up as the whole output whatever
  // the block sizes. The probe's third channel is left out.
  r.status = renderEvents(
      backend, events, musicFrames, settings,
      [&](const float* const* ch, uint32_t n) {
        r.left.insert(r.left.end(), ch[0], ch[0] + n);
        r.right.insert(r.right.end(), ch[1], ch[1] + n);
        return Status{};
      },
      nullptr, r.stats);
  // This deletes the probe, so it must follow the render; r holds its own copies of the samples.
  effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
  return r;
}

std::vector<int64_t> nonZeroFrames(const std::vector<float>& v) {
  std::vector<int64_t> out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != 0.0f) out.push_back(static_cast<int64_t>(i));
  }
  return out;
}

}  // namespace

TEST(RenderLoop, EventsLandOnTheirExactSampleWhateverTheBlocks) {
  // Note ons inside blocks, on block edges and several on one sample.
  const std::vector<ScheduledEvent> events{
      midi(0, 0x90, 60, 127),    midi(1, 0x91, 61, 127),   midi(255, 0x92, 62, 127),
      midi(256, 0x90, 63, 127),  midi(1000, 0x90, 64, 64), midi(1000, 0xB0, 7, 127),
      midi(4097, 0x9F, 65, 127),
  };
  // The sizes put the same events at different places in a block: with blocks of 256, frame 255
  // ends the first block and 256 opens the second.
  const struct {
    int block;
    bool random;
    uint64_t seed;
  } layouts[] = {{1, false, 1}, {7, false, 1},     {256, false, 1}, {4096, false, 1},
                 {64, true, 1}, {64, true, 12345}, {1000, true, 7}};
  for (const auto& layout : layouts) {
    RenderSettings s;
    s.sampleRate = kRate;
    s.blockSize = layout.block;
    s.randomBlocks = layout.random;
    s.seed = layout.seed;
    const Rendered r = renderProbe(events, 5000, s);
    ASSERT_TRUE(r.status.ok());
    // Frame 1000 shows once although two events land there, since the controller only changes the
    // right channel.
    EXPECT_EQ(nonZeroFrames(r.left), (std::vector<int64_t>{0, 1, 255, 256, 1000, 4097}))
        << "block " << layout.block << (layout.random ? " random" : "");
    ASSERT_GT(r.left.size(), 4097u);
    EXPECT_FLOAT_EQ(r.left[1000], 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(r.right[1000], 64.0f / 127.0f - 1.0f);  // the controller on the same sample
    EXPECT_FLOAT_EQ(r.right[4097], 65.0f / 127.0f);         // channel 16 arrives as well
  }
}

TEST(RenderLoop, OutputEndsAfterATenthOfASecondOfSilenceWhateverTheBlocks) {
  // A note off at 2000 starts a tail of 0.05 s (2205 samples) in the probe.
  const std::vector<ScheduledEvent> events{midi(100, 0x90, 60, 100), midi(2000, 0x80, 60, 0)};
  // The probe's level covers frames 2000 to 4204, so 4205 is the first silent one. The music ends
  // at 2500, inside the tail, so the length depends on the tail and not on the music.
  const int64_t tailEnd = 2000 + 2205;
  const int64_t expected = tailEnd + silenceFramesToStop(kRate);
  for (int block : {1, 100, 256, 3000}) {
    for (bool random : {false, true}) {
      RenderSettings s;
      s.blockSize = block;
      s.randomBlocks = random;
      const Rendered r = renderProbe(events, 2500, s, 0.05f);
      ASSERT_TRUE(r.status.ok());
      EXPECT_EQ(static_cast<int64_t>(r.left.size()), expected) << block << " " << random;
      EXPECT_EQ(r.left[tailEnd - 1], probe::kTailLevel);
      EXPECT_EQ(r.left[tailEnd], 0.0f);
    }
  }
}

TEST(RenderLoop, TailIsCappedAndMusicIsNeverCut) {
  // A tail of 5 s, capped at 0.5 s after the music's end.
  const std::vector<ScheduledEvent> events{midi(10, 0x90, 60, 100), midi(20, 0x80, 60, 0)};
  RenderSettings s;
  s.tailSeconds = 0.5;
  Rendered r = renderProbe(events, 1000, s, 5.0f);
  ASSERT_TRUE(r.status.ok());
  // Uncapped, the tail would run to frame 220520 (20 + 5 * 44100); the cap ends it at 1000 + 22050
  // = 23050.
  EXPECT_EQ(static_cast<int64_t>(r.left.size()), 1000 + kRate / 2);

  // No tail at all: the output is exactly the music, even when it is silent
  // at the end, and an event on the last sample is still delivered.
  s.tailSeconds = 0.0;
  r = renderProbe({midi(999, 0x90, 60, 100)}, 1000, s);
  EXPECT_EQ(r.left.size(), 1000u);
  EXPECT_EQ(nonZeroFrames(r.left), (std::vector<int64_t>{999}));

  // Silence before the end does not end the render early.
  s.tailSeconds = 10.0;
  r = renderProbe({midi(30000, 0x90, 60, 100)}, 30000, s);
  // The note sits at frame 30000, one past the last music frame, and is still played. The closing
  // silence is counted from 30001; the 30000 silent frames before the note don't count.
  EXPECT_EQ(static_cast<int64_t>(r.left.size()), 30001 + silenceFramesToStop(kRate));
}

TEST(RenderLoop, EmptyMusicGivesJustTheSilenceThatEndsIt) {
  RenderSettings s;
  const Rendered r = renderProbe({}, 0, s);
  ASSERT_TRUE(r.status.ok());
  EXPECT_EQ(static_cast<int64_t>(r.left.size()), silenceFramesToStop(kRate));
}

TEST(RenderLoop, SinkFailureStopsTheRender) {
  vst::AEffect* effect = probe::createProbe(&hostCallback);
  RenderStats stats;
  int calls = 0;
  VstBackend backend(effect);
  const Status s = renderEvents(
      backend, {}, 100000, RenderSettings{},
      [&](const float* const*, uint32_t) {
        ++calls;
        return fail(ExitCode::output, "disk full");
      },
      nullptr, stats);
  effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
  // The sink's own code must come back unchanged, and a single call shows that no further block
  // was handed over after the failure.
  EXPECT_EQ(s.code, ExitCode::output);
  EXPECT_EQ(calls, 1);
}

TEST(BlockSizer, RandomSizesStayInRangeAndRepeatWithTheSeed) {
  BlockSizer a{37, true, 5}, b{37, true, 5}, c{37, true, 6};
  bool sawOne = false, sawMax = false, differs = false;
  for (int i = 0; i < 5000; ++i) {
    const int n = nextBlockSize(a);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 37);
    sawOne = sawOne || n == 1;
    sawMax = sawMax || n == 37;
    EXPECT_EQ(n, nextBlockSize(b));
    // Once a difference is found the short circuit stops drawing from c, so c is only compared up
    // to that point.
    differs = differs || n != nextBlockSize(c);
  }
  EXPECT_TRUE(sawOne && sawMax && differs);
  BlockSizer fixed{64, false, 5};
  EXPECT_EQ(nextBlockSize(fixed), 64);
}

TEST(EventSchedule, PacksTheRecordAsTheInterfaceLaysItOut) {
  const std::vector<ScheduledEvent> events{midi(1000, 0x90, 60, 100), midi(1003, 0x80, 60, 64),
                                           midi(1003, 0xE0, 0, 64)};
  EventBatch batch;
  vst::VstEvents* record = packEvents(batch, events.data(), events.size(), 1000);
  ASSERT_EQ(record->numEvents, 3);
  // The offsets assume 64-bit pointers: the array starts 16 bytes in and takes 8 bytes an entry.
  // It is read by address because the third entry lies past the two the record declares.
  const auto* base = reinterpret_cast<const unsigned char*>(record) + 16;
  for (int i = 0; i < 3; ++i) {
    vst::VstEvent* e = nullptr;
    std::memcpy(&e, base + 8 * i, sizeof e);
    const auto* m = reinterpret_cast<const vst::VstMidiEvent*>(e);
    EXPECT_EQ(m->type, vst::kVstMidiType);
    EXPECT_EQ(m->byteSize, 32);
    // Deltas count from the block start passed as 1000, so frames 1000 and 1003 become 0 and 3.
    EXPECT_EQ(m->deltaFrames, i == 0 ? 0 : 3);
    EXPECT_EQ(static_cast<uint8_t>(m->midiData[0]), events[i].bytes[0]);
    EXPECT_EQ(m->midiData[1], static_cast<char>(events[i].bytes[1]));
    EXPECT_EQ(m->midiData[2], static_cast<char>(events[i].bytes[2]));
  }
  // A note off carries its release velocity here as well as in the third data byte.
  EXPECT_EQ(reinterpret_cast<const vst::VstMidiEvent*>(&batch.midi[1])->noteOffVelocity, 64);
}

TEST(EventSchedule, SecondsRoundToTheNearestSample) {
  EXPECT_EQ(secondsToFrame(0.0, 44100), 0);
  EXPECT_EQ(secondsToFrame(1.0, 44100), 44100);
  EXPECT_EQ(secondsToFrame(0.4 / 44100, 44100), 0);
  EXPECT_EQ(secondsToFrame(0.6 / 44100, 44100), 1);
  // 3 hours at 384000 Hz is 4147200000 frames, above the signed 32-bit limit of 2147483647.
  EXPECT_EQ(secondsToFrame(3.0 * 3600.0, 384000), 4147200000LL);  // beyond 32 bits
}

TEST(EventSchedule, FloorPlacementTakesTheSampleBeforeButKeepsThoseOnASample) {
  const EventPlacement floor = EventPlacement::floor;
  const struct {
    double seconds;
    int64_t frame;
  } cases[] = {
      {45.9375 / 44100, 45},                // a tick at 480 per quarter and 120 bpm
      {0.999 / 44100, 0},    {0.7, 30870},  // 30869.999999999996 in doubles: still on its sample
      {2.3, 101430},         {1.1, 48510}, {0.0, 0},
  };
  for (const auto& c : cases) {
    // 0.7 s lands a hair under 30870 in doubles, so a bare floor would give 30869. The 0.999 case
    // bounds the slack: it must stay too small to lift that time to frame 1.
    EXPECT_EQ(secondsToFrame(c.seconds, 44100, floor), c.frame) << c.seconds;
  }
  EXPECT_EQ(secondsToFrame(45.9375 / 44100, 44100), 46);
}

TEST(HostCallback, AnswersWhatPluginsAsk) {
  HostContext context;
  context.sampleRate = 48000.0f;
  context.blockSize = 512;
  vst::AEffect effect{};
  effect.user = &context;
  effect.uniqueID = 1234;
  // The version is answered without an effect; createProbe asks for it that way.
  EXPECT_EQ(hostCallback(nullptr, vst::audioMasterVersion, 0, 0, nullptr, 0), 2400);
  EXPECT_EQ(hostCallback(&effect, vst::audioMasterCurrentId, 0, 0, nullptr, 0), 1234);
  EXPECT_EQ(hostCallback(&effect, 16, 0, 0, nullptr, 0), 48000);  // sample rate
  EXPECT_EQ(hostCallback(&effect, 17, 0, 0, nullptr, 0), 512);    // block size
  EXPECT_EQ(hostCallback(&effect, 7, 0, 0, nullptr, 0), 0);       // no time info
  char yes[] = "sendVstEvents", midi[] = "receiveVstMidiEvent", no[] = "offline";
  EXPECT_EQ(hostCallback(&effect, 37, 0, 0, yes, 0), 1);
  EXPECT_EQ(hostCallback(&effect, 37, 0, 0, midi, 0), 1);
  EXPECT_EQ(hostCallback(&effect, 37, 0, 0, no, 0), 0);
  EXPECT_EQ(hostCallback(&effect, 37, 0, 0, nullptr, 0), 0);
  char vendor[64];
  // Filled with x so the comparison below only holds if the callback writes the terminator itself.
  std::memset(vendor, 'x', sizeof vendor);
  EXPECT_EQ(hostCallback(&effect, 32, 0, 0, vendor, 0), 1);
  EXPECT_STREQ(vendor, "Corvane");
  EXPECT_EQ(hostCallback(&effect, 9999, 0, 0, nullptr, 0), 0);
  // Before the plug-in has its record, the context being loaded answers.
  setLoadingContext(&context);
  EXPECT_EQ(hostCallback(nullptr, 17, 0, 0, nullptr, 0), 512);
  // context is a local, so the shared pointer must not outlive this test.
  setLoadingContext(nullptr);
  EXPECT_EQ(hostCallback(nullptr, 17, 0, 0, nullptr, 0), 0);
}
