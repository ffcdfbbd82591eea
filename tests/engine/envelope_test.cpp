#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/rate_tables.h"
#include "engine/engine.h"
#include "engine/envelope.h"
#include "engine_test_support.h"

namespace corvane {
namespace {

using testing::CoreHolder;
using testing::envelope;

// A lone voice at 50 kHz (20 us per sample, so times in samples are exact)
// with the 50 ms rise curve of that rate.
struct LoneVoice {
  PreparedEnvelope prepared[kNumEnvelopes]{};
  float levels[kNumEnvelopes]{};
  float held[kNumEnvelopes]{};
  std::vector<float> curve = std::vector<float>(2500);
  Voice voice{};
  LoneVoice() {
    fillCurveTable(curve.data(), static_cast<int32_t>(curve.size()));
    voice.envelopes = prepared;
    voice.levels = levels;
    voice.heldLevels = held;
    voice.envelopeCount = kNumEnvelopes;
    voice.usPerSample = 20.0f;
    voice.state = kVoiceHeld;
    voice.note = 60;
  }
  void prepare(const EnvelopeParams& p, bool curved = true) {
    ASSERT_EQ(prepareEnvelope(voice, p, 0, curved ? curve.data() : nullptr,
                              curved ? static_cast<int32_t>(curve.size()) : 0),
              0);
  }
  float at(int32_t samples) {
    voice.elapsed = samples;
    return stepEnvelope(voice, 0);
  }
  void release() {
    voice.state = kVoiceReleased;
    voice.elapsed = 0;
  }
};

constexpr int32_t kSamplesPerMs = 50;

// "Alto Sax" amplitude: 1, 100, 60, 80, 0 over 25, 30, 490, 200 ms, release 80.
EnvelopeParams altoAmplitude(int8_t peak) {
  return envelope(32, 5, {1, peak, 60, 80, 0}, {25, 30, 490, 200}, 80);
}

TEST(Envelope, PreparationScalesLevelsAndSumsEnds) {
  LoneVoice lone;
  lone.held[0] = 0.7f;
  lone.prepare(envelope(32, 5, {1, 100, 60, 80, -20}, {25, 30, 0, 200}, 80));
  const PreparedEnvelope& env = lone.prepared[0];
  EXPECT_FLOAT_EQ(env.slopeAbove, 0.5f / 95.0f);
  EXPECT_FLOAT_EQ(env.slopeBelow, 0.5f / 32.0f);
  EXPECT_EQ(env.levels[0], 1 * 0.01f);
  EXPECT_EQ(env.levels[4], -20 * 0.01f);
  EXPECT_EQ(env.segmentEnds[0], 25000);
  EXPECT_EQ(env.segmentEnds[1], 55000);
  EXPECT_EQ(env.segmentEnds[2], 55000);
  EXPECT_EQ(env.segmentEnds[3], 255000);
  EXPECT_EQ(env.inverseDurations[1], 1.0f / 30000.0f);
  EXPECT_EQ(env.inverseDurations[2], 1.0f);  // zero duration
  EXPECT_EQ(env.releaseUs, 80000);
  EXPECT_EQ(env.inverseRelease, 1.0f / 80000.0f);
  EXPECT_EQ(env.riseCurveSize, 2500);
  EXPECT_EQ(lone.held[0], 0.0f);
}

TEST(Envelope, AltoSaxAmplitudeFollowsItsShape) {
  LoneVoice lone;
  lone.voice.note = 32;  // at the split: no key scaling
  lone.prepare(altoAmplitude(90));
  EXPECT_EQ(lone.at(0), 0.01f);
  float previous = 0.0f;
  for (int32_t t = 0; t <= 25 * kSamplesPerMs; t += 25) {  // an S-shaped rise
    const float level = lone.at(t);
    EXPECT_GE(level, previous) << t;
    previous = level;
  }
  EXPECT_NEAR(lone.at(12 * kSamplesPerMs + 25), 0.01f + 0.89f * 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(lone.at(25 * kSamplesPerMs), 0.90f);
  EXPECT_FLOAT_EQ(lone.at(40 * kSamplesPerMs), 0.90f);
  EXPECT_FLOAT_EQ(lone.at(55 * kSamplesPerMs), 0.90f);
  EXPECT_NEAR(lone.at(300 * kSamplesPerMs), 0.75f, 1e-3f);  // middle of the first decay
  EXPECT_NEAR(lone.at(545 * kSamplesPerMs), 0.60f, 1e-6f);
  EXPECT_NEAR(lone.at(645 * kSamplesPerMs), 0.70f, 1e-3f);
  EXPECT_NEAR(lone.at(745 * kSamplesPerMs), 0.80f, 1e-6f);
  EXPECT_FLOAT_EQ(lone.at(746 * kSamplesPerMs), 0.80f);
  EXPECT_FLOAT_EQ(lone.at(60000 * kSamplesPerMs), 0.80f);

  lone.release();  // straight down from the held 0.8 over 80 ms
  for (int32_t ms : {0, 10, 20, 40, 60, 79}) {
    EXPECT_NEAR(lone.at(ms * kSamplesPerMs), 0.8f * (1.0f - ms / 80.0f), 1e-5f) << ms;
  }
  EXPECT_GT(lone.at(80 * kSamplesPerMs - 1), 0.0f);
  EXPECT_EQ(lone.at(80 * kSamplesPerMs), 0.0f);
  EXPECT_EQ(lone.at(5000 * kSamplesPerMs), 0.0f);
}

TEST(Envelope, ReleaseTowardsANonZeroEndDropsToZeroAtTheEnd) {
  LoneVoice lone;
  lone.voice.note = 32;
  lone.prepare(envelope(32, 5, {50, 50, 50, 50, 10}, {0, 0, 0, 0}, 100));
  EXPECT_FLOAT_EQ(lone.at(1000), 0.5f);
  lone.release();
  EXPECT_NEAR(lone.at(50 * kSamplesPerMs), 0.3f, 1e-6f);
  EXPECT_NEAR(lone.at(100 * kSamplesPerMs - 1), 0.1f, 1e-4f);
  EXPECT_EQ(lone.at(100 * kSamplesPerMs), 0.0f);
}

TEST(Envelope, EdgesOfTimeAndIndex) {
  LoneVoice lone;
  lone.voice.note = 32;
  lone.prepare(altoAmplitude(100));
  // A release that begins before the first evaluation starts from 0.
  lone.release();
  EXPECT_EQ(lone.at(10), 0.0f);
  // Negative elapsed time gives 0 in any state.
  lone.voice.state = kVoiceHeld;
  EXPECT_EQ(lone.at(-1), 0.0f);
  EXPECT_EQ(lone.levels[0], 0.0f);
  // Refused indices.
  EnvelopeParams p = altoAmplitude(100);
  EXPECT_EQ(prepareEnvelope(lone.voice, p, 3, nullptr, 0), 1);
  EXPECT_EQ(stepEnvelope(lone.voice, 3), 0.0f);
  // Idle voices keep the level they had.
  const float peak = lone.at(25 * kSamplesPerMs);
  lone.voice.state = kVoiceIdle;
  EXPECT_EQ(lone.at(0), peak);
}

TEST(Envelope, WithoutCurveSegmentsAreStraight) {
  LoneVoice lone;
  lone.voice.note = 32;
  lone.prepare(envelope(32, 0, {0, 100, 20, 40, 0}, {10, 10, 20, 20}, 10), false);
  EXPECT_NEAR(lone.at(5 * kSamplesPerMs), 0.5f, 1e-6f);
  EXPECT_NEAR(lone.at(2 * kSamplesPerMs), 0.2f, 1e-6f);
  EXPECT_NEAR(lone.at(30 * kSamplesPerMs), 0.6f, 1e-6f);
  EXPECT_NEAR(lone.at(50 * kSamplesPerMs), 0.3f, 1e-6f);
}

TEST(Envelope, KeyScalingSpeedsUpHighNotes) {
  struct Case {
    int8_t note;
    int8_t keyScaling;
    float factor;
  };
  // At note 127 the envelope runs 1 + keyScaling/10 times as fast, at note 0
  // 1 - keyScaling/10 times; at the split and with no scaling, as stored.
  for (const Case c : {Case{127, 10, 2.0f}, Case{0, 5, 0.5f}, Case{32, 10, 1.0f},
                       Case{100, 0, 1.0f}, Case{127, 5, 1.5f}}) {
    LoneVoice lone;
    lone.voice.note = c.note;
    lone.prepare(envelope(32, c.keyScaling, {0, 100, 100, 100, 0}, {100, 0, 0, 0}, 10), false);
    const int32_t samples = 20 * kSamplesPerMs;
    EXPECT_NEAR(lone.at(samples), 0.2f * c.factor, 1e-5f) << int{c.note};
  }
}

TEST(Envelope, ExtremeRecordValuesStayBoundedAndDefined) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  LoneVoice lone;
  lone.prepare(envelope(0, 127, {-128, 127, -128, 127, -128}, {kMax, kMax, kMin, kMax}, kMax));
  const PreparedEnvelope& env = lone.prepared[0];
  EXPECT_EQ(env.segmentEnds[0], kMax);  // times x 1000 saturate instead of wrapping
  EXPECT_EQ(env.segmentEnds[1], kMax);
  EXPECT_EQ(env.segmentEnds[2], -1);  // kMax plus the saturated kMin
  EXPECT_EQ(env.segmentEnds[3], kMax - 1);
  EXPECT_EQ(env.releaseUs, kMax);
  for (float inverse : env.inverseDurations) EXPECT_TRUE(std::isfinite(inverse));
  EXPECT_TRUE(std::isfinite(env.slopeBelow));  // keySplit 0: the empty side
  for (int32_t t : {0, 1, 1000, kMax}) EXPECT_TRUE(std::isfinite(lone.at(t))) << t;
}

TEST(Envelope, NegativeKeyScaledTimeReadsInsideTheCurveAndReleasesAtOnce) {
  // keyScaling -128 counts as -100: at note 127 the key factor is 1 - 10 = -9.
  LoneVoice lone;
  lone.voice.note = 127;
  lone.prepare(envelope(32, -128, {30, 100, 60, 80, 0}, {25, 30, 490, 200}, 80));
  EXPECT_FLOAT_EQ(lone.prepared[0].slopeAbove, -10.0f / 95.0f);
  for (int32_t t : {1, 100, 10000, 1 << 30}) EXPECT_FLOAT_EQ(lone.at(t), 0.3f) << t;
  lone.release();
  EXPECT_EQ(lone.at(1), 0.0f);
}

// A key factor of zero stops the envelope's clock. Held, the level stays where
// the clock stopped; released, a release that cannot advance would sound for
// ever, so it ends at once. A factor that is zero before rounding but comes out
// a few units of the last place above it stops the clock just as well (its
// 80 ms release would last about fifteen days).
TEST(Envelope, ReleaseWhoseKeyStopsTimeEndsAtOnce) {
  struct Case {
    int8_t keySplit;
    int8_t keyScaling;
    int8_t note;
  };
  // 57/-100 at note 64: 1 - 7 x 10/70 is exactly 0; 4/-82 at note 19 leaves
  // 2^-24; 32/10 at note 0 (a factory scaling) is 1 - 32 x 1/32.
  for (const Case c : {Case{57, -100, 64}, Case{4, -82, 19}, Case{32, 10, 0}}) {
    LoneVoice lone;
    lone.voice.note = c.note;
    lone.prepare(envelope(c.keySplit, c.keyScaling, {40, 100, 60, 80, 0}, {25, 30, 490, 200}, 80));
    for (int32_t t : {1, 1000, 1 << 20})
      EXPECT_FLOAT_EQ(lone.at(t), 0.4f) << int{c.note} << " " << t;
    lone.release();
    for (int32_t t : {0, 1, 1 << 20}) EXPECT_EQ(lone.at(t), 0.0f) << int{c.note} << " " << t;
  }
  // The smallest factor any setting gives away from zero (1 - 27 x 4.7/127,
  // about 1/1270) still releases along its line: 1 ms takes 1.27 s.
  LoneVoice slow;
  slow.voice.note = 27;
  slow.prepare(envelope(0, -47, {40, 40, 40, 40, 0}, {0, 0, 0, 0}, 1));
  slow.at(10);
  slow.release();
  EXPECT_GT(slow.at(1), 0.39f);
  EXPECT_GT(slow.at(60000), 0.0f);
  EXPECT_EQ(slow.at(64000), 0.0f);
}

TEST(Envelope, VelocityNinetyKeepsTimesAndScalesThePeakThroughANote) {
  CoreHolder holder(50000.0f);
  ProgramRecord& program = holder.engine().programs[0];
  program.envelopes[0] = altoAmplitude(100);
  program.attackScale = 0;
  program.sustainStretch = 0;
  program.velTimeAmount = 100;
  testing::noteOn(holder.core, 32, 90);
  const PreparedEnvelope& env = holder.engine().voices[0].envelopes[0];
  EXPECT_FLOAT_EQ(env.levels[1], 0.90f);
  EXPECT_EQ(env.segmentEnds[0], 25000);
  EXPECT_EQ(env.segmentEnds[1], 55000);
  EXPECT_EQ(env.segmentEnds[2], 545000);
  EXPECT_EQ(env.segmentEnds[3], 745000);
  EXPECT_EQ(env.releaseUs, 80000);
}

}  // namespace
}  // namespace corvane
