// The twenty factory sounds. Each block is one program: its scalar settings, the
// three carrier components summed into the heard wave, the modulator that
// phase-modulates it, and the amplitude, pitch and modulation-depth envelopes.
// Header fields are left zero: the engine stamps them into its own copies.
//
// How the voice uses this data, in short: the plain oscillator plays the carrier
// at pitch; a second oscillator reads the same carrier displaced by the
// modulator times modDepth times the modulation-depth envelope, and runs at the
// pitch envelope times the note's pitch. So the modulation-depth envelope is the
// "brightness" envelope, and a pitch envelope that starts below 100 gives the lip
// or reed scoop into the note (above 100, a fall from sharp).
#include "engine/program_record.h"

namespace corvane {

namespace {

struct Shape {
  float values[7];
};

// One wave component exactly as stored.
constexpr WaveComponent component(int8_t kind, int8_t repeats, float level, Shape shape) {
  WaveComponent c{};
  c.kind = kind;
  c.repeats = repeats;
  c.level = level;
  for (int i = 0; i < 7; ++i) c.shape[i] = shape.values[i];
  return c;
}

// A sine phase-modulated by `ratio` cycles of a sine, `depth` cycles deep.
constexpr WaveComponent pmSine(int8_t repeats, float level, float ratio, float depth) {
  return component(PmSine, repeats, level, {ratio, depth});
}

// Seven shares: rise, top, fall, gap, dip, bottom, return.
constexpr WaveComponent linearTrapezoid(int8_t repeats, float level, Shape shares) {
  return component(LinearTrapezoid, repeats, level, shares);
}

constexpr WaveComponent cosineTrapezoid(int8_t repeats, float level, Shape shares) {
  return component(CosineTrapezoid, repeats, level, shares);
}

// `count` equal sines at first, first + step, first + 2 step...
constexpr WaveComponent partialStack(int8_t repeats, float level, float first, float step,
                                     float count) {
  return component(PartialStack, repeats, level, {first, step, count});
}

// A sine of `cycles` cycles, each computed value held for `hold` extra samples.
constexpr WaveComponent steppedSine(int8_t repeats, float level, float cycles, float hold) {
  return component(SteppedSine, repeats, level, {cycles, hold});
}

// A carrier slot that adds nothing.
constexpr WaveComponent kUnused = component(0, 1, 0.0f, {});

// Rise from 0 to 1 over half the cycle, jump to -1, rise back to 0: a sawtooth,
// the classic raw material of brass synthesis.
constexpr Shape kSawShares = {10, 0, 0, 0, 0, 0, 10};

struct Levels {
  int8_t values[5];
};

struct Times {
  int32_t values[4];
};

// One envelope; the three of a program share keySplit and keyScaling.
constexpr EnvelopeParams envelope(int8_t keySplit, int8_t keyScaling, Levels levels, Times times,
                                  int32_t releaseTime) {
  EnvelopeParams e{};
  e.keySplit = keySplit;
  e.keyScaling = keyScaling;
  for (int i = 0; i < 5; ++i) e.levels[i] = levels.values[i];
  for (int i = 0; i < 4; ++i) e.times[i] = times.values[i];
  e.releaseTime = releaseTime;
  return e;
}

// Everything of a program but its header and padding, named as in the record,
// so that each block below reads field by field and none can be left out.
struct Voicing {
  const char* name;
  int8_t windowAmount;
  int8_t modDepth;
  int8_t lfoRate;
  int8_t lfoDepth;
  float bandFreq;
  int8_t crossMix;
  int8_t delayTime;
  int8_t velTimeAmount;
  int8_t attackScale;
  int8_t sustainStretch;
  float hpfFreq;
  float lpfFreq;
  WaveComponent carrierComponents[3];
  WaveComponent modulatorComponent;
  EnvelopeParams envelopes[3];
};

// The record of one voicing: header and padding zero, name zero padded.
constexpr ProgramRecord program(const Voicing& v) {
  ProgramRecord r{};
  for (int i = 0; i < kProgramNameLength - 1 && v.name[i] != '\0'; ++i) r.name[i] = v.name[i];
  r.windowAmount = v.windowAmount;
  r.modDepth = v.modDepth;
  r.lfoRate = v.lfoRate;
  r.lfoDepth = v.lfoDepth;
  r.bandFreq = v.bandFreq;
  r.crossMix = v.crossMix;
  r.delayTime = v.delayTime;
  r.velTimeAmount = v.velTimeAmount;
  r.attackScale = v.attackScale;
  r.sustainStretch = v.sustainStretch;
  r.hpfFreq = v.hpfFreq;
  r.lpfFreq = v.lpfFreq;
  for (int i = 0; i < 3; ++i) r.carrierComponents[i] = v.carrierComponents[i];
  r.modulatorComponent = v.modulatorComponent;
  for (int i = 0; i < 3; ++i) r.envelopes[i] = v.envelopes[i];
  return r;
}

// Key split of every program but "Baritone Sax", which centres its key
// scaling higher so its low register keeps usable envelope speeds.
constexpr int8_t kSplit = 32;
constexpr int8_t kBaritoneSplit = 50;

}  // namespace

// Constant-initialised, so the engine may copy it during any static start-up.
// Laid out by hand, one field group per line, as a sound designer reads it.
// clang-format off
constinit const ProgramRecord kFactoryPrograms[kNumPrograms] = {
    // 0: a reedy pair of modulated sines over a cosine trapezoid with long gap
    // and dip stages (the hollow, nasal middle of the alto), an 11:1 modulator
    // for the buzzy edge, and a scoop from three quarters of the pitch.
    program({
        .name = "Alto Sax",
        .windowAmount = 81, .modDepth = 20, .lfoRate = -104, .lfoDepth = 5,
        .bandFreq = 800.0f,
        .crossMix = 120, .delayTime = 120, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 50.0f, .lpfFreq = 15000.0f,
        .carrierComponents = {
            component(PmSine, 1, 0.55f, {1, 0.15f, 1, 0, 0, 0, 0}),
            component(PmSine, 1, 0.3f, {3, 0.4f, 0, 0, 0, 0, 0}),
            component(CosineTrapezoid, 1, 1.0f, {1, 1.7f, 1, 4, 3.5f, 1, 1}),
        },
        .modulatorComponent = component(PmSine, 1, 1.0f, {11, 0.33f, 0, 0, 0, 0, 0}),
        .envelopes = {
            envelope(kSplit, 5, {1, 100, 60, 80, 0}, {25, 30, 490, 200}, 80),
            envelope(kSplit, 5, {75, 100, 99, 101, 95}, {15, 10, 20, 10000}, 70),
            envelope(kSplit, 5, {10, 100, 10, 15, 10}, {120, 10, 200, 50}, 90),
        },
    }),
    // 1: warmer and breathier than the alto: a 2:1 sine with a rounded, gappy
    // trapezoid and a little octave; slower brightening, a scoop from 0.8.
    program({
        .name = "T.Sax",
        .windowAmount = 53, .modDepth = 33, .lfoRate = 50, .lfoDepth = 5,
        .bandFreq = 1500.0f,
        .crossMix = 100, .delayTime = 100, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 50.0f, .lpfFreq = 8000.0f,
        .carrierComponents = {
            pmSine(1, 0.6f, 2, 0.35f),
            cosineTrapezoid(1, 0.5f, {1, 1, 1, 3, 1, 2, 1}),
            pmSine(2, 0.2f, 1, 0.25f),
        },
        .modulatorComponent = pmSine(1, 1.0f, 3, 0.4f),
        .envelopes = {
            envelope(kSplit, 5, {1, 100, 60, 75, 0}, {30, 40, 400, 300}, 80),
            envelope(kSplit, 5, {80, 100, 99, 100, 95}, {20, 15, 40, 3000}, 60),
            envelope(kSplit, 5, {15, 100, 25, 30, 10}, {140, 20, 220, 200}, 90),
        },
    }),
    // 2: low and dark: a fundamental-heavy sine under a broad rounded square, a
    // touch of stepped grit for the honk, a 1:1 modulator (no high sidebands)
    // and the deepest scoop of the saxes.
    program({
        .name = "Baritone Sax",
        .windowAmount = 80, .modDepth = 58, .lfoRate = 37, .lfoDepth = 10,
        .bandFreq = 500.0f,
        .crossMix = 100, .delayTime = 100, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 8000.0f,
        .carrierComponents = {
            pmSine(1, 1.0f, 1, 0.25f),
            cosineTrapezoid(1, 0.5f, {2, 1, 2, 1, 2, 1, 2}),
            steppedSine(1, 0.08f, 1, 2),
        },
        .modulatorComponent = pmSine(1, 1.0f, 1, 0.5f),
        .envelopes = {
            envelope(kBaritoneSplit, 5, {1, 100, 70, 80, 0}, {40, 60, 450, 400}, 80),
            envelope(kBaritoneSplit, 5, {70, 101, 99, 100, 95}, {30, 20, 60, 5000}, 70),
            envelope(kBaritoneSplit, 5, {30, 100, 40, 35, 10}, {160, 30, 250, 400}, 90),
        },
    }),
    // 3: bright lip-buzz: sine, a stack of upper partials and a stepped sine.
    program({
        .name = "Trumpet 1",
        .windowAmount = 0, .modDepth = 50, .lfoRate = 100, .lfoDepth = 3,
        .bandFreq = 1040.0f,
        .crossMix = 80, .delayTime = 70, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 13500.0f,
        .carrierComponents = {
            component(PmSine, 1, 1.0f, {1, 0.3f, 0, 0, 0, 0, 0}),
            component(PartialStack, 1, 0.3f, {2, 0.5f, 0.5f, 0, 0, 0, 0}),
            component(SteppedSine, 1, 0.5f, {4, 0.4f, 0, 0, 0, 0, 0}),
        },
        .modulatorComponent = component(PmSine, 1, 1.0f, {1, 0.68f, 0, 0, 0, 0, 0}),
        .envelopes = {
            envelope(kSplit, 10, {0, 100, 70, 85, 0}, {30, 140, 290, 700}, 80),
            envelope(kSplit, 10, {57, 101, 99, 100, 99}, {13, 10, 170, 200}, 70),
            envelope(kSplit, 10, {55, 100, 15, 20, 10}, {180, 60, 170, 500}, 90),
        },
    }),
    // 4: a brassier, more open trumpet: a steep sawtooth carrier with harmonics
    // 2 to 5 stacked on top, a 2:1 modulator and a fast, hard lip scoop.
    program({
        .name = "Trumpet 2",
        .windowAmount = 0, .modDepth = 80, .lfoRate = 65, .lfoDepth = 3,
        .bandFreq = 400.0f,
        .crossMix = 60, .delayTime = 120, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 80.0f, .lpfFreq = 10000.0f,
        .carrierComponents = {
            linearTrapezoid(1, 1.0f, {8, 0, 0.2f, 0, 0.2f, 0, 8}),
            pmSine(1, 0.3f, 1, 0.3f),
            partialStack(1, 0.25f, 2, 1, 4),
        },
        .modulatorComponent = pmSine(1, 1.0f, 2, 0.5f),
        .envelopes = {
            envelope(kSplit, 10, {0, 100, 70, 80, 0}, {25, 100, 300, 600}, 80),
            envelope(kSplit, 10, {60, 101, 99, 100, 99}, {12, 10, 150, 250}, 60),
            envelope(kSplit, 10, {50, 100, 20, 25, 10}, {160, 50, 180, 400}, 90),
        },
    }),
    // 5: muted and nasal: the carrier leans on partials 3 to 5 with a weak
    // fundamental, a 6:1 modulator adds the buzz of the mute; short, tight
    // releases and only a small scoop.
    program({
        .name = "Trumpet 3",
        .windowAmount = 0, .modDepth = 25, .lfoRate = 49, .lfoDepth = 0,
        .bandFreq = 1500.0f,
        .crossMix = 30, .delayTime = 1, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 150.0f, .lpfFreq = 6500.0f,
        .carrierComponents = {
            partialStack(1, 0.6f, 3, 1, 3),
            pmSine(1, 0.5f, 1, 0.5f),
            steppedSine(1, 0.2f, 2, 1),
        },
        .modulatorComponent = pmSine(1, 1.0f, 6, 0.2f),
        .envelopes = {
            envelope(kSplit, 5, {0, 100, 70, 75, 0}, {20, 60, 260, 500}, 30),
            envelope(kSplit, 5, {85, 100, 100, 100, 99}, {8, 5, 60, 200}, 40),
            envelope(kSplit, 5, {40, 100, 30, 35, 10}, {100, 20, 120, 300}, 25),
        },
    }),
    // 6: round and warm: a moderately modulated sine over a rounded
    // triangle-trapezoid, a slower speaking attack and a gentle slide in.
    program({
        .name = "Trombone 1",
        .windowAmount = 0, .modDepth = 50, .lfoRate = 70, .lfoDepth = 4,
        .bandFreq = 1000.0f,
        .crossMix = 60, .delayTime = 70, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 10000.0f,
        .carrierComponents = {
            pmSine(1, 1.0f, 1, 0.25f),
            cosineTrapezoid(1, 0.5f, {3, 1, 3, 0, 3, 1, 3}),
            kUnused,
        },
        .modulatorComponent = pmSine(1, 1.0f, 1, 0.55f),
        .envelopes = {
            envelope(kSplit, 5, {0, 100, 70, 80, 0}, {45, 90, 350, 800}, 80),
            envelope(kSplit, 5, {90, 100, 99, 100, 99}, {20, 20, 100, 300}, 50),
            envelope(kSplit, 5, {35, 100, 25, 30, 10}, {200, 40, 200, 500}, 90),
        },
    }),
    // 7: the blatty, forced trombone: a saw-like trapezoid with odd partials and
    // an octave, a 2:1 modulator, an overshooting lip and a fall at release.
    program({
        .name = "Trombone 2",
        .windowAmount = 0, .modDepth = 50, .lfoRate = 65, .lfoDepth = 3,
        .bandFreq = 1000.0f,
        .crossMix = 50, .delayTime = 100, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 80.0f, .lpfFreq = 10000.0f,
        .carrierComponents = {
            linearTrapezoid(1, 0.8f, {8, 1, 0.3f, 0, 0.3f, 1, 8}),
            pmSine(2, 0.3f, 1, 0.2f),
            partialStack(1, 0.2f, 1, 2, 3),
        },
        .modulatorComponent = pmSine(1, 1.0f, 2, 0.6f),
        .envelopes = {
            envelope(kSplit, 2, {1, 100, 60, 78, 0}, {35, 70, 330, 900}, 80),
            envelope(kSplit, 2, {80, 102, 99, 100, 95}, {18, 25, 90, 400}, 55),
            envelope(kSplit, 2, {25, 100, 35, 40, 10}, {150, 30, 160, 600}, 90),
        },
    }),
    // 8: low and dark: an almost pure sine with a soft rounded square and one
    // weak upper pair, the lightest modulation, and slow speaking envelopes;
    // mild key scaling keeps low notes from dragging.
    program({
        .name = "Tuba",
        .windowAmount = 0, .modDepth = 40, .lfoRate = 40, .lfoDepth = 5,
        .bandFreq = 640.0f,
        .crossMix = -80, .delayTime = 100, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 13500.0f,
        .carrierComponents = {
            pmSine(1, 1.0f, 1, 0.12f),
            cosineTrapezoid(1, 0.4f, {2, 2, 2, 0, 2, 2, 2}),
            partialStack(1, 0.15f, 2, 1, 2),
        },
        .modulatorComponent = pmSine(1, 1.0f, 1, 0.25f),
        .envelopes = {
            envelope(kSplit, 2, {1, 100, 70, 80, 0}, {60, 120, 480, 1200}, 80),
            envelope(kSplit, 2, {92, 100, 99, 100, 95}, {35, 40, 120, 600}, 70),
            envelope(kSplit, 2, {20, 100, 20, 25, 10}, {220, 50, 240, 700}, 90),
        },
    }),
    // 9: soft and mellow: a near-sine cosine wave with a quiet octave, the
    // slowest amplitude rise of all, a slow brightening from nothing, and
    // hardly any scoop.
    program({
        .name = "Horn",
        .windowAmount = 40, .modDepth = 25, .lfoRate = 35, .lfoDepth = 10,
        .bandFreq = 1500.0f,
        .crossMix = 90, .delayTime = 70, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 13500.0f,
        .carrierComponents = {
            cosineTrapezoid(1, 1.0f, {1, 0, 1, 0, 1, 0, 1}),
            pmSine(2, 0.25f, 1, 0.2f),
            kUnused,
        },
        .modulatorComponent = pmSine(1, 1.0f, 1, 0.2f),
        .envelopes = {
            envelope(kSplit, 2, {0, 100, 70, 80, 0}, {80, 140, 400, 1500}, 80),
            envelope(kSplit, 2, {97, 100, 100, 100, 99}, {35, 60, 120, 1000}, 70),
            envelope(kSplit, 2, {0, 100, 35, 30, 10}, {220, 60, 270, 800}, 90),
        },
    }),
    // 10: a brass section: a sawtooth body with a modulated sine and a 3:1
    // sine on top, a punchy blat that settles into a full sustain.
    program({
        .name = "Brass 1",
        .windowAmount = 0, .modDepth = 70, .lfoRate = 65, .lfoDepth = 3,
        .bandFreq = 1200.0f,
        .crossMix = 50, .delayTime = 80, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 20.0f, .lpfFreq = 7000.0f,
        .carrierComponents = {
            linearTrapezoid(1, 1.0f, {10, 0, 0.5f, 0, 0, 0, 10}),
            pmSine(1, 0.4f, 1, 0.3f),
            pmSine(1, 0.15f, 3, 0.25f),
        },
        .modulatorComponent = pmSine(1, 1.0f, 1, 0.45f),
        .envelopes = {
            envelope(kSplit, 10, {0, 100, 70, 82, 0}, {30, 80, 300, 1000}, 80),
            envelope(kSplit, 10, {95, 101, 99, 100, 99}, {10, 30, 80, 500}, 50),
            envelope(kSplit, 10, {45, 100, 30, 35, 10}, {150, 40, 200, 500}, 90),
        },
    }),
    // 11: bright and brassy: six equal harmonics and an octave saw, which the
    // full window shapes into a narrow pulse; a gentle 1:1 modulator, since
    // this carrier is already rich and deep modulation turns it harsh.
    program({
        .name = "Brass 2",
        .windowAmount = 100, .modDepth = 80, .lfoRate = 69, .lfoDepth = 3,
        .bandFreq = 1500.0f,
        .crossMix = -20, .delayTime = -3, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 20000.0f,
        .carrierComponents = {
            partialStack(1, 1.0f, 1, 1, 6),
            pmSine(1, 0.3f, 2, 0.5f),
            linearTrapezoid(2, 0.2f, kSawShares),
        },
        .modulatorComponent = pmSine(1, 1.0f, 1, 0.3f),
        .envelopes = {
            envelope(kSplit, 5, {0, 100, 60, 75, 0}, {25, 60, 280, 2000}, 80),
            envelope(kSplit, 5, {90, 102, 99, 100, 99}, {6, 15, 50, 300}, 40),
            envelope(kSplit, 5, {60, 100, 40, 35, 10}, {100, 30, 150, 400}, 90),
        },
    }),
    // 12: the plain analogue brass: one raw sawtooth, a deep octave modulator
    // for the filter-like sweep from dull to bright, the second oscillator held
    // 1% sharp for the detuned pair, and snappy releases.
    program({
        .name = "Synth Brass 1",
        .windowAmount = 0, .modDepth = 80, .lfoRate = 69, .lfoDepth = 0,
        .bandFreq = 2000.0f,
        .crossMix = 0, .delayTime = 0, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 20000.0f,
        .carrierComponents = {
            linearTrapezoid(1, 1.0f, kSawShares),
            kUnused,
            kUnused,
        },
        .modulatorComponent = pmSine(2, 1.0f, 1, 0.72f),
        .envelopes = {
            envelope(kSplit, 10, {0, 100, 70, 85, 0}, {20, 30, 250, 7000}, 30),
            envelope(kSplit, 10, {98, 100, 100, 101, 99}, {2, 2, 10, 30}, 30),
            envelope(kSplit, 10, {0, 100, 30, 40, 10}, {80, 10, 200, 300}, 25),
        },
    }),
    // 13: a hard square with an octave saw; the full window softens the outer
    // edge and keeps the middle one, so it stays hollow but bright. The detuned
    // pair from the start, a long, even sustain.
    program({
        .name = "Synth Brass 2",
        .windowAmount = 100, .modDepth = 80, .lfoRate = 69, .lfoDepth = 3,
        .bandFreq = 1500.0f,
        .crossMix = 40, .delayTime = 50, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 20000.0f,
        .carrierComponents = {
            linearTrapezoid(1, 1.0f, {0, 1, 0, 0, 0, 1, 0}),
            linearTrapezoid(2, 0.3f, kSawShares),
            kUnused,
        },
        .modulatorComponent = pmSine(1, 1.0f, 2, 0.65f),
        .envelopes = {
            envelope(kSplit, 10, {0, 100, 70, 80, 0}, {30, 50, 300, 5000}, 80),
            envelope(kSplit, 10, {100, 101, 100, 101, 99}, {5, 10, 40, 100}, 40),
            envelope(kSplit, 10, {10, 100, 45, 45, 10}, {120, 20, 180, 300}, 90),
        },
    }),
    // 14: the wide, aggressive one: saw with stepped-sine grit and a third
    // harmonic, starting bright and sharp and falling onto pitch.
    program({
        .name = "Synth Brass 3",
        .windowAmount = 100, .modDepth = 80, .lfoRate = 69, .lfoDepth = 3,
        .bandFreq = 1500.0f,
        .crossMix = 120, .delayTime = 50, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 20000.0f,
        .carrierComponents = {
            linearTrapezoid(1, 0.8f, kSawShares),
            steppedSine(1, 0.3f, 1, 3),
            pmSine(3, 0.15f, 1, 0.5f),
        },
        .modulatorComponent = pmSine(2, 1.0f, 1, 0.6f),
        .envelopes = {
            envelope(kSplit, 5, {1, 100, 60, 70, 0}, {20, 40, 320, 3000}, 80),
            envelope(kSplit, 5, {102, 103, 99, 100, 95}, {3, 20, 100, 2000}, 35),
            envelope(kSplit, 5, {70, 100, 50, 50, 60}, {60, 15, 100, 200}, 25),
        },
    }),
    // 15: one windowed bottom stage, a wide pulse; the two other slots carry
    // data of kind 0 and so add nothing.
    program({
        .name = "Synth Brass 4",
        .windowAmount = 30, .modDepth = 50, .lfoRate = 47, .lfoDepth = 5,
        .bandFreq = 1000.0f,
        .crossMix = -120, .delayTime = 80, .velTimeAmount = 20, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 50.0f, .lpfFreq = 12000.0f,
        .carrierComponents = {
            component(LinearTrapezoid, 1, 1.0f, {0, 0, 0, 0, 0, 2, 0}),
            component(0, 2, -0.2f, {0, 2, 0, 0, 0, 2, 0}),
            component(0, 1, 0.5f, {1.1f, 2, 0, 0, 0, 0, 0}),
        },
        .modulatorComponent = component(PmSine, 1, 1.0f, {1, 0.3f, 0, 0, 0, 0, 0}),
        .envelopes = {
            envelope(kSplit, 10, {0, 100, 60, 65, 0}, {30, 40, 290, 700}, 80),
            envelope(kSplit, 10, {69, 100, 99, 100, 99}, {2, 2, 10, 150}, 70),
            envelope(kSplit, 10, {20, 100, 55, 30, 60}, {50, 20, 70, 500}, 90),
        },
    }),
    // 16: a buzzy stack of eight harmonics over a triangle-trapezoid, a 6:1
    // modulator, a slow swell and a wide swoop up into the note.
    program({
        .name = "Synth Brass 5",
        .windowAmount = 0, .modDepth = 50, .lfoRate = -26, .lfoDepth = 10,
        .bandFreq = 840.0f,
        .crossMix = 70, .delayTime = 80, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 100.0f, .lpfFreq = 15500.0f,
        .carrierComponents = {
            partialStack(1, 1.0f, 1, 1, 8),
            linearTrapezoid(1, 0.3f, {3, 1, 3, 0, 3, 1, 3}),
            kUnused,
        },
        .modulatorComponent = pmSine(1, 1.0f, 6, 0.4f),
        .envelopes = {
            envelope(kSplit, 5, {0, 100, 70, 70, 0}, {50, 60, 400, 4000}, 80),
            envelope(kSplit, 5, {50, 100, 98, 100, 99}, {30, 40, 60, 300}, 50),
            envelope(kSplit, 5, {5, 100, 15, 20, 60}, {200, 30, 260, 800}, 90),
        },
    }),
    // 17: stacked saws an octave apart with high stepped fizz, the hardest,
    // fastest modulation blat and a zap from far below pitch on every attack.
    program({
        .name = "Synth Brass 6",
        .windowAmount = 10, .modDepth = 50, .lfoRate = -56, .lfoDepth = 5,
        .bandFreq = 840.0f,
        .crossMix = 70, .delayTime = 80, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 100.0f, .lpfFreq = 15500.0f,
        .carrierComponents = {
            linearTrapezoid(1, 0.7f, kSawShares),
            linearTrapezoid(2, 0.35f, kSawShares),
            steppedSine(4, 0.15f, 1, 1),
        },
        .modulatorComponent = pmSine(2, 1.0f, 3, 0.72f),
        .envelopes = {
            envelope(kSplit, 2, {0, 100, 60, 85, 0}, {20, 30, 260, 6000}, 30),
            envelope(kSplit, 2, {17, 100, 97, 100, 95}, {2, 2, 20, 60}, 30),
            envelope(kSplit, 2, {85, 100, 55, 50, 10}, {50, 10, 56, 50}, 25),
        },
    }),
    // 18, 19: empty slots for the user's own sounds; silent until filled.
    {},
    {},
};
// clang-format on

}  // namespace corvane
