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
// or reed scoop into the note (above 100, a fall from sharp). Whatever phase the
// pitch envelope leaves the second oscillator behind the first for good makes
// the two cancel at notes whose period that lag halves, so the voiced programs
// scoop briefly and are back at exactly 100 before the times that velocity
// stretches begin: no hole in the keyboard, the same timbre at every velocity.
// Only "Baritone Sax" keeps a scoop long enough to hear, and with it a lag of
// 3 ms: its carrier's full row of harmonics spreads the cancellation over
// different harmonics from note to note, so the level holds and the timbre
// varies along the keyboard about as much as a sampled baritone's does.
// Their sawtooth-like carriers slope down over a few samples rather than jump,
// since a jump's harmonics above half the sample rate fold back as aliasing.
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

// A carrier slot that adds nothing.
constexpr WaveComponent kUnused = component(0, 1, 0.0f, {});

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
    // 1: the alto's darker sibling: a sawtooth-like trapezoid for the reed's
    // row of harmonics, its down-slope spread over a tenth of the cycle and
    // harmonics 1 to 3 stacked under it, so that its energy sits lower than
    // the alto's on every note the two share; the modulation sustains at the
    // bottom of its range. The pitch pair scoops 6 % over 3 ms and is back at
    // exactly 100: any lasting lag between the two oscillators cancels notes
    // where the lag is half a period, and velocity, which stretches the later
    // pitch times, would move those holes.
    program({
        .name = "T.Sax",
        .windowAmount = 53, .modDepth = 33, .lfoRate = 50, .lfoDepth = 5,
        .bandFreq = 1500.0f,
        .crossMix = 100, .delayTime = 100, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 50.0f, .lpfFreq = 8000.0f,
        .carrierComponents = {
            linearTrapezoid(1, 0.9f, {10, 0.32f, 1.0f, 0, 1.5f, 1.15f, 10.13f}),
            pmSine(1, 0.33f, 1, 0.5f),
            partialStack(1, 0.36f, 1, 1, 3),
        },
        .modulatorComponent = pmSine(1, 1.0f, 2, 0.36f),
        .envelopes = {
            envelope(kSplit, 5, {0, 100, 60, 76, 0}, {39, 30, 330, 1834}, 80),
            envelope(kSplit, 5, {94, 100, 100, 100, 95}, {3, 20, 40, 200}, 45),
            envelope(kSplit, 5, {3, 100, 10, 13, 10}, {181, 10, 194, 488}, 90),
        },
    }),
    // 2: the reed row of the tenor, rounder at the top (a trace of the
    // fundamental taken out, a pair at harmonics 5 and 6 for the honk), and
    // the deep scoop: the pair starts four semitones under the note and
    // glides up over 30 ms, longer on the low notes, where key scaling centred
    // higher slows the envelopes. Velocities under 36 stretch the later pitch
    // times below zero, so the softest notes speak without the scoop (up to
    // 45, with a shortened one).
    program({
        .name = "Baritone Sax",
        .windowAmount = 80, .modDepth = 58, .lfoRate = 37, .lfoDepth = 10,
        .bandFreq = 500.0f,
        .crossMix = 100, .delayTime = 100, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 8000.0f,
        .carrierComponents = {
            linearTrapezoid(1, 0.91f, {9.21f, 0.23f, 0.55f, 0, 0.6f, 0, 10.78f}),
            pmSine(1, -0.05f, 1, 0),
            partialStack(1, 0.6f, 5, 1, 2),
        },
        .modulatorComponent = pmSine(2, 1.0f, 1, 0.6f),
        .envelopes = {
            envelope(kBaritoneSplit, 10, {1, 100, 70, 84, 0}, {23, 100, 490, 150}, 80),
            envelope(kBaritoneSplit, 10, {80, 100, 100, 100, 95}, {30, 20, 40, 200}, 46),
            envelope(kBaritoneSplit, 10, {67, 100, 34, 22, 60}, {220, 32, 270, 50}, 90),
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
    // 4: the open trumpet: a steep sawtooth-like trapezoid with a short top,
    // harmonics 2 to 5 stacked on it, and a modulation-depth envelope that
    // flares at the attack and sustains low, so upper notes do not turn buzzy.
    program({
        .name = "Trumpet 2",
        .windowAmount = 0, .modDepth = 80, .lfoRate = 65, .lfoDepth = 3,
        .bandFreq = 400.0f,
        .crossMix = 60, .delayTime = 120, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 80.0f, .lpfFreq = 10000.0f,
        .carrierComponents = {
            linearTrapezoid(1, 1.0f, {10, 0.2f, 0.6f, 0, 0.47f, 0, 12}),
            pmSine(1, 0.35f, 1, 0.5f),
            partialStack(1, 0.12f, 2, 1, 4),
        },
        .modulatorComponent = pmSine(1, 1.0f, 2, 0.37f),
        .envelopes = {
            envelope(kSplit, 10, {0, 100, 60, 80, 0}, {40, 119, 260, 4359}, 30),
            envelope(kSplit, 10, {94, 100, 100, 100, 95}, {4, 20, 40, 200}, 43),
            envelope(kSplit, 10, {64, 100, 20, 21, 60}, {160, 44, 162, 644}, 90),
        },
    }),
    // 5: muted and nasal: partials 4 to 8 carry most of the energy over a weak
    // fundamental, a 6:1 modulator adds the mute's buzz; a quick attack and a
    // small scoop.
    program({
        .name = "Trumpet 3",
        .windowAmount = 0, .modDepth = 25, .lfoRate = 49, .lfoDepth = 0,
        .bandFreq = 1500.0f,
        .crossMix = 30, .delayTime = 1, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 150.0f, .lpfFreq = 6500.0f,
        .carrierComponents = {
            partialStack(1, 0.87f, 4, 1, 5),
            linearTrapezoid(1, 0.56f, {9.56f, 0.14f, 0.25f, 0, 1.1f, 0.96f, 10}),
            pmSine(1, 0.09f, 1, 0.37f),
        },
        .modulatorComponent = pmSine(1, 1.0f, 6, 0.3f),
        .envelopes = {
            envelope(kSplit, 10, {1, 100, 60, 75, 0}, {22, 43, 263, 150}, 80),
            envelope(kSplit, 10, {96, 100, 100, 100, 95}, {4, 20, 40, 200}, 50),
            envelope(kSplit, 10, {40, 100, 30, 29, 10}, {56, 10, 120, 547}, 25),
        },
    }),
    // 6: warm and dark: a trapezoid whose long down-slope rounds off the upper
    // harmonics, harmonics 2 to 5 for body, hardly any modulation in the
    // sustain and no scoop at all, the trombone speaking from the slide.
    program({
        .name = "Trombone 1",
        .windowAmount = 0, .modDepth = 50, .lfoRate = 70, .lfoDepth = 4,
        .bandFreq = 1000.0f,
        .crossMix = 60, .delayTime = 70, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 10000.0f,
        .carrierComponents = {
            linearTrapezoid(1, 0.9f, {10, 0, 0.57f, 0, 3.98f, 0, 12}),
            pmSine(1, -0.17f, 3, 0.17f),
            partialStack(1, 0.46f, 2, 1, 4),
        },
        .modulatorComponent = pmSine(1, 1.0f, 2, 0.12f),
        .envelopes = {
            envelope(kSplit, 2, {0, 100, 60, 70, 0}, {49, 90, 344, 300}, 30),
            envelope(kSplit, 2, {100, 100, 100, 100, 99}, {4, 54, 44, 2764}, 42),
            envelope(kSplit, 2, {74, 100, 25, 13, 60}, {220, 45, 225, 398}, 90),
        },
    }),
    // 7: the forced, blatty trombone: a brighter sawtooth-like trapezoid with a
    // 6:1 modulator for the rasp, the modulation held low in the sustain so the
    // top of the range stays brass rather than fizz.
    program({
        .name = "Trombone 2",
        .windowAmount = 0, .modDepth = 50, .lfoRate = 65, .lfoDepth = 3,
        .bandFreq = 1000.0f,
        .crossMix = 50, .delayTime = 100, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 80.0f, .lpfFreq = 10000.0f,
        .carrierComponents = {
            linearTrapezoid(1, 1.0f, {10, 0, 0.8f, 0, 1.54f, 0, 9.15f}),
            pmSine(1, 0.17f, 4, 0.4f),
            partialStack(1, -0.03f, 6, 1, 2),
        },
        .modulatorComponent = pmSine(1, 1.0f, 6, 0.35f),
        .envelopes = {
            envelope(kSplit, 5, {1, 100, 60, 82, 0}, {35, 87, 290, 835}, 30),
            envelope(kSplit, 5, {94, 100, 100, 100, 95}, {4, 2, 24, 1538}, 51),
            envelope(kSplit, 5, {25, 100, 46, 16, 10}, {150, 30, 160, 50}, 90),
        },
    }),
    // 8: the darkest: a broad trapezoid with long slopes (a round row of low
    // harmonics where a near-sine had only the fundamental), the slowest rise
    // of the acoustic programs, and almost no modulation once it sounds.
    program({
        .name = "Tuba",
        .windowAmount = 0, .modDepth = 40, .lfoRate = 40, .lfoDepth = 5,
        .bandFreq = 640.0f,
        .crossMix = -80, .delayTime = 100, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 13500.0f,
        .carrierComponents = {
            linearTrapezoid(1, 0.86f, {9.47f, 0, 2.5f, 0, 2.5f, 0.13f, 10}),
            pmSine(1, -0.2f, 1, 0),
            partialStack(1, 0.29f, 3, 1, 2),
        },
        .modulatorComponent = pmSine(2, 1.0f, 2, 0.21f),
        .envelopes = {
            envelope(kSplit, 2, {1, 100, 70, 82, 0}, {65, 136, 476, 150}, 80),
            envelope(kSplit, 2, {97, 100, 100, 100, 99}, {3, 20, 40, 200}, 49),
            envelope(kSplit, 2, {5, 100, 38, 13, 10}, {220, 46, 240, 169}, 90),
        },
    }),
    // 9: dark and round: a cosine-sloped trapezoid whose soft corners keep the
    // upper harmonics down, harmonics 3 and 4 for the horn's middle, a slow
    // rise and no scoop.
    program({
        .name = "Horn",
        .windowAmount = 40, .modDepth = 25, .lfoRate = 35, .lfoDepth = 10,
        .bandFreq = 1500.0f,
        .crossMix = 90, .delayTime = 70, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 13500.0f,
        .carrierComponents = {
            cosineTrapezoid(1, 1.0f, {10, 0, 4, 0, 1.82f, 0, 8.47f}),
            pmSine(1, 0.17f, 1, 0.48f),
            partialStack(1, 0.57f, 3, 1, 2),
        },
        .modulatorComponent = pmSine(1, 1.0f, 1, 0.24f),
        .envelopes = {
            envelope(kSplit, 2, {1, 100, 60, 69, 0}, {75, 130, 400, 1836}, 80),
            envelope(kSplit, 2, {100, 100, 100, 100, 99}, {8, 20, 39, 200}, 45),
            envelope(kSplit, 2, {15, 100, 35, 20, 60}, {196, 60, 245, 392}, 90),
        },
    }),
    // 10: a brass section: a sawtooth-like trapezoid with a touch of
    // modulated sine, harmonics 1 to 4 thinned a little, a rise of about 40 ms
    // (a section does not speak as one player) and a modulation flare that
    // settles low.
    program({
        .name = "Brass 1",
        .windowAmount = 0, .modDepth = 70, .lfoRate = 65, .lfoDepth = 3,
        .bandFreq = 1200.0f,
        .crossMix = 50, .delayTime = 80, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 20.0f, .lpfFreq = 7000.0f,
        .carrierComponents = {
            linearTrapezoid(1, 0.62f, {12, 0, 0.8f, 0, 0.2f, 0, 12}),
            pmSine(1, 0.13f, 1, 0.42f),
            partialStack(1, -0.2f, 1, 1, 4),
        },
        .modulatorComponent = pmSine(2, 1.0f, 1, 0.12f),
        .envelopes = {
            envelope(kSplit, 2, {0, 100, 60, 79, 0}, {67, 102, 308, 2160}, 80),
            envelope(kSplit, 2, {97, 100, 100, 100, 99}, {3, 36, 79, 909}, 57),
            envelope(kSplit, 2, {64, 100, 25, 19, 60}, {169, 36, 187, 300}, 90),
        },
    }),
    // 11: a brighter section: five equal harmonics with an octave saw, which
    // the full window shapes into a narrow pulse, a gentle 1:1 modulator and
    // the section's slower rise.
    program({
        .name = "Brass 2",
        .windowAmount = 100, .modDepth = 80, .lfoRate = 69, .lfoDepth = 3,
        .bandFreq = 1500.0f,
        .crossMix = -20, .delayTime = -3, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 20000.0f,
        .carrierComponents = {
            partialStack(1, 1.0f, 1, 1, 5),
            pmSine(1, 0.05f, 2, 0.32f),
            linearTrapezoid(2, 0.24f, {10.14f, 0.07f, 0.6f, 0, 1.07f, 0.28f, 10}),
        },
        .modulatorComponent = pmSine(1, 1.0f, 1, 0.31f),
        .envelopes = {
            envelope(kSplit, 2, {1, 100, 60, 75, 0}, {58, 31, 280, 300}, 80),
            envelope(kSplit, 2, {97, 100, 100, 100, 95}, {6, 20, 27, 200}, 50),
            envelope(kSplit, 2, {63, 100, 40, 20, 60}, {100, 38, 150, 222}, 90),
        },
    }),
    // 12: the plain analogue brass: one sawtooth-like trapezoid with a finite
    // down-slope (a true jump aliases at the top of the range), an 11:1
    // modulator for the buzz, the bright sweep at the attack, snappy releases.
    program({
        .name = "Synth Brass 1",
        .windowAmount = 0, .modDepth = 80, .lfoRate = 69, .lfoDepth = 0,
        .bandFreq = 2000.0f,
        .crossMix = 0, .delayTime = 0, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 20000.0f,
        .carrierComponents = {
            linearTrapezoid(1, 1.0f, {10, 0, 0.4f, 0, 0.85f, 0, 11.48f}),
            kUnused,
            kUnused,
        },
        .modulatorComponent = pmSine(2, 1.0f, 11, 0.58f),
        .envelopes = {
            envelope(kSplit, 2, {1, 100, 60, 84, 0}, {23, 30, 250, 600}, 30),
            envelope(kSplit, 2, {100, 100, 100, 100, 99}, {2, 16, 10, 30}, 30),
            envelope(kSplit, 2, {0, 100, 38, 18, 10}, {66, 10, 237, 435}, 25),
        },
    }),
    // 13: very bright and buzzy over a rounder body: a square whose edges
    // each take a tenth of the cycle (a jump aliases at the top of the
    // range), rounded by the full window, an octave saw for the edge and the
    // 11:1 modulator held deep in the sustain for the buzz. The pair stays at
    // pitch: a 1 % drift of it spread energy between the harmonics above
    // 10 kHz, 40 dB more at the top note.
    program({
        .name = "Synth Brass 2",
        .windowAmount = 100, .modDepth = 80, .lfoRate = 69, .lfoDepth = 3,
        .bandFreq = 1500.0f,
        .crossMix = 40, .delayTime = 50, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 20000.0f,
        .carrierComponents = {
            linearTrapezoid(1, 0.76f, {1.31f, 10, 1.2f, 0, 1.2f, 9.56f, 1.2f}),
            linearTrapezoid(2, 0.25f, {10, 0, 0.6f, 0, 1.39f, 0.2f, 10}),
            kUnused,
        },
        .modulatorComponent = pmSine(2, 1.0f, 11, 0.58f),
        .envelopes = {
            envelope(kSplit, 2, {1, 100, 70, 83, 0}, {25, 56, 250, 385}, 80),
            envelope(kSplit, 2, {100, 100, 100, 100, 95}, {2, 10, 50, 200}, 40),
            envelope(kSplit, 2, {33, 100, 51, 20, 60}, {120, 25, 223, 360}, 25),
        },
    }),
    // 14: the widest and sharpest edge: a saw with a bottom shelf and the
    // first two harmonics reinforced, an 11:1 modulator, a bright attack that
    // snaps back in 71 ms.
    program({
        .name = "Synth Brass 3",
        .windowAmount = 100, .modDepth = 80, .lfoRate = 69, .lfoDepth = 3,
        .bandFreq = 1500.0f,
        .crossMix = 120, .delayTime = 50, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 10.0f, .lpfFreq = 20000.0f,
        .carrierComponents = {
            linearTrapezoid(1, 0.86f, {10, 0, 0.2f, 0, 1.98f, 1.14f, 10.05f}),
            partialStack(1, 0.53f, 1, 1, 2),
            pmSine(1, 0.02f, 3, 0.65f),
        },
        .modulatorComponent = pmSine(2, 1.0f, 11, 0.53f),
        .envelopes = {
            envelope(kSplit, 2, {1, 100, 60, 69, 0}, {23, 44, 353, 1810}, 30),
            envelope(kSplit, 2, {100, 100, 100, 100, 95}, {3, 83, 100, 30}, 35),
            envelope(kSplit, 2, {55, 100, 55, 20, 60}, {71, 14, 100, 57}, 25),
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
    // 16: the middle brightness between the dark and the bright synth
    // brasses: harmonics 1 to 4 over a soft trapezoid, lit by a shallow 11:1
    // modulator, with the slowest rise the ranges allow and a sustain held
    // near the peak, so that the swell is not followed by a sag.
    program({
        .name = "Synth Brass 5",
        .windowAmount = 0, .modDepth = 50, .lfoRate = -26, .lfoDepth = 10,
        .bandFreq = 840.0f,
        .crossMix = 70, .delayTime = 80, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 100.0f, .lpfFreq = 15500.0f,
        .carrierComponents = {
            partialStack(1, 0.84f, 1, 1, 4),
            linearTrapezoid(1, 0.3f, {4.12f, 0, 1.18f, 0, 0.2f, 0, 2}),
            kUnused,
        },
        .modulatorComponent = pmSine(2, 1.0f, 11, 0.29f),
        .envelopes = {
            envelope(kSplit, 2, {0, 100, 60, 85, 0}, {80, 43, 315, 150}, 80),
            envelope(kSplit, 2, {90, 100, 100, 100, 95}, {2, 40, 51, 300}, 50),
            envelope(kSplit, 2, {0, 100, 20, 20, 10}, {217, 28, 268, 396}, 25),
        },
    }),
    // 17: stacked saws an octave apart with a third-harmonic sine, the
    // hardest modulation blat (a 6:1 modulator from 84 % depth) and a 12 %
    // zap into the note.
    program({
        .name = "Synth Brass 6",
        .windowAmount = 10, .modDepth = 50, .lfoRate = -56, .lfoDepth = 5,
        .bandFreq = 840.0f,
        .crossMix = 70, .delayTime = 80, .velTimeAmount = 100, .attackScale = 0,
        .sustainStretch = 0,
        .hpfFreq = 100.0f, .lpfFreq = 15500.0f,
        .carrierComponents = {
            linearTrapezoid(1, 0.66f, {11.43f, 0, 0.3f, 0, 0.3f, 0, 10}),
            linearTrapezoid(2, 0.41f, {9.24f, 0, 0.3f, 0, 0.2f, 0.5f, 10.23f}),
            pmSine(1, 0.36f, 3, 0.03f),
        },
        .modulatorComponent = pmSine(2, 1.0f, 6, 0.62f),
        .envelopes = {
            envelope(kSplit, 10, {1, 100, 60, 75, 0}, {38, 30, 260, 150}, 80),
            envelope(kSplit, 10, {88, 100, 100, 100, 95}, {2, 2, 20, 60}, 35),
            envelope(kSplit, 10, {84, 100, 47, 27, 10}, {50, 18, 100, 345}, 90),
        },
    }),
    // 18, 19: empty slots for the user's own sounds; silent until filled.
    {},
    {},
};
// clang-format on

}  // namespace corvane
