/*
 * Drives two plug-ins through the same random history, one on the scalar kernels and one on the
 * kernels under test, and compares their output and then their engine state bit for bit after each
 * rendered block. step() draws one action from the seeded generator, applies it to both and
 * returns an empty string or a text naming the first difference. Actions that do not render return
 * an empty string, and their effects are compared at the next render(). Random numbers are drawn
 * before the lambdas that run once per plug-in: a draw inside one would give the two different
 * inputs.
 */
#include "lockstep.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "render_digest.h"
#include "shell/quv_vst.h"
#include "support/vst_events.h"

namespace corvane::sound {

namespace {

// Collects the first difference; later ones would only repeat its cause.
class Differ {
 public:
  // Compares bytes rather than values: a NaN planted by damage() must equal the same NaN, and 0
  // must differ from -0, neither of which == would give.
  template <typename T>
  void bits(const char* what, int index, const T& a, const T& b) {
    if (!found_.empty() || std::memcmp(&a, &b, sizeof(T)) == 0) return;
    char text[160];
    std::snprintf(text, sizeof text, "%s[%d] differs", what, index);
    found_ = text;
  }
  void floats(const char* what, const float* a, const float* b, int64_t n) {
    if (!found_.empty()) return;
    // Two null pointers count as equal. Past this test both are null or neither is, so the loop
    // need only check a.
    if ((a == nullptr) != (b == nullptr)) {
      found_ = std::string(what) + ": present in one engine only";
      return;
    }
    for (int64_t k = 0; k < n && a != nullptr; ++k) {
      if (std::memcmp(&a[k], &b[k], sizeof(float)) != 0) {
        char text[200];
        // Nine significant digits tell any two different finite floats apart; two NaNs with
        // different bits may still print alike.
        std::snprintf(text, sizeof text, "%s[%lld]: scalar %.9g, fast %.9g", what,
                      static_cast<long long>(k), static_cast<double>(a[k]),
                      static_cast<double>(b[k]));
        found_ = text;
        return;
      }
    }
  }
  const std::string& found() const { return found_; }

 private:
  std::string found_;
};

// The index in a report counts along these lists, so "lowPass[7]" is x1. The 11 passed below must
// match their length, and the type is reported under index -1.
void compareBiquad(Differ& d, const char* what, const Biquad& a, const Biquad& b) {
  const float fa[] = {a.frequency, a.q, a.b0, a.b1, a.b2, a.a1, a.a2, a.x1, a.x2, a.y1, a.y2};
  const float fb[] = {b.frequency, b.q, b.b0, b.b1, b.b2, b.a1, b.a2, b.x1, b.x2, b.y1, b.y2};
  d.floats(what, fa, fb, 11);
  d.bits(what, -1, a.type, b.type);
}

// In the bits() reports the index is the voice j, or the envelope e further down; in the floats()
// reports it is the element, so "voice.levels[2]" names the third level but not the voice.
void compareVoice(Differ& d, int j, const Voice& a, const Voice& b) {
  d.bits("voice.state", j, a.state, b.state);
  d.bits("voice.note", j, a.note, b.note);
  d.bits("voice.velocity", j, a.velocity, b.velocity);
  d.bits("voice.elapsed", j, a.elapsed, b.elapsed);
  d.bits("voice.pmPhase", j, a.pmPhase, b.pmPhase);
  d.bits("voice.carrierPhase", j, a.carrierPhase, b.carrierPhase);
  d.bits("voice.usPerSample", j, a.usPerSample, b.usPerSample);
  d.bits("voice.envelopeCount", j, a.envelopeCount, b.envelopeCount);
  d.floats("voice.levels", a.levels, b.levels, kNumEnvelopes);
  d.floats("voice.heldLevels", a.heldLevels, b.heldLevels, kNumEnvelopes);
  for (int e = 0; e < kNumEnvelopes && a.envelopes != nullptr && b.envelopes != nullptr; ++e) {
    const PreparedEnvelope& x = a.envelopes[e];
    const PreparedEnvelope& y = b.envelopes[e];
    d.bits("envelope.slopeAbove", e, x.slopeAbove, y.slopeAbove);
    d.bits("envelope.slopeBelow", e, x.slopeBelow, y.slopeBelow);
    d.floats("envelope.levels", x.levels, y.levels, 5);
    d.bits("envelope.segmentEnds", e, x.segmentEnds, y.segmentEnds);
    d.bits("envelope.releaseUs", e, x.releaseUs, y.releaseUs);
    d.floats("envelope.inverseDurations", x.inverseDurations, y.inverseDurations, 4);
    d.bits("envelope.inverseRelease", e, x.inverseRelease, y.inverseRelease);
    d.bits("envelope.riseCurveSize", e, x.riseCurveSize, y.riseCurveSize);
    d.bits("envelope.keySplit", e, x.keySplit, y.keySplit);
    // The curve pointers lead into each engine's own memory and differ even when all is well, so
    // only their presence is compared; curveTable's contents are compared in
    // soundStateDifference().
    const bool curveA = x.riseCurve != nullptr;
    const bool curveB = y.riseCurve != nullptr;
    d.bits("envelope.riseCurve present", e, curveA, curveB);
  }
}

}  // namespace

std::string soundStateDifference(const Engine& a, const Engine& b) {
  Differ d;
  d.bits("tableLength", 0, a.tableLength, b.tableLength);
  d.bits("curveLength", 0, a.curveLength, b.curveLength);
  d.bits("sampleRate", 0, a.sampleRate, b.sampleRate);
  // The lengths must agree before any table is read, because a's length is used for both and could
  // run past the end of b's shorter table.
  if (!d.found().empty()) return d.found();
  d.floats("carrierTable", a.carrierTable, b.carrierTable, a.tableLength);
  d.floats("modulatorTable", a.modulatorTable, b.modulatorTable, a.tableLength);
  d.floats("lfoTable", a.lfoTable, b.lfoTable, a.tableLength);
  d.floats("curveTable", a.curveTable, b.curveTable, a.curveLength);
  d.floats("noteStep", a.noteStep, b.noteStep, 128);
  for (int j = 0; j < kNumVoices; ++j) {
    compareVoice(d, j, a.voices[j], b.voices[j]);
    d.bits("voiceLfo.phase", j, a.voiceLfo[j].phase, b.voiceLfo[j].phase);
    d.bits("voiceLfo.step", j, a.voiceLfo[j].step, b.voiceLfo[j].step);
  }
  // Gathered into one array so that a single call covers both ramps; index 4, for instance, is the
  // bend target.
  const float rampsA[] = {a.gainRamp.current, a.gainRamp.target, a.gainRamp.step,
                          a.bendRamp.current, a.bendRamp.target, a.bendRamp.step};
  const float rampsB[] = {b.gainRamp.current, b.gainRamp.target, b.gainRamp.step,
                          b.bendRamp.current, b.bendRamp.target, b.bendRamp.step};
  d.floats("ramps (gain current, target, step, bend ...)", rampsA, rampsB, 6);
  compareBiquad(d, "highPass", a.highPass, b.highPass);
  compareBiquad(d, "lowPass", a.lowPass, b.lowPass);
  compareBiquad(d, "bandFilter", a.bandFilter, b.bandFilter);

  const Ensemble& ea = a.ensemble;
  const Ensemble& eb = b.ensemble;
  const float ensembleA[] = {ea.sweepRate,  ea.baseDelay, ea.depth,
                             ea.activeRate, ea.phase,     ea.phaseStep};
  const float ensembleB[] = {eb.sweepRate,  eb.baseDelay, eb.depth,
                             eb.activeRate, eb.phase,     eb.phaseStep};
  d.floats("ensemble (sweepRate, baseDelay, depth, activeRate, phase, phaseStep)", ensembleA,
           ensembleB, 6);
  d.bits("ensemble.bufferLength", 0, ea.bufferLength, eb.bufferLength);
  d.bits("ensemble.ringLength", 0, ea.ringLength, eb.ringLength);
  d.bits("ensemble.minDelay", 0, ea.minDelay, eb.minDelay);
  d.bits("ensemble.writePos", 0, ea.writePos, eb.writePos);
  d.bits("ensemble.taps", 0, ea.taps, eb.taps);
  // With nothing found so far the two buffer lengths are known to be equal, so a's length holds
  // for both. The level delay below is guarded in the same way.
  if (d.found().empty()) d.floats("ensemble.buffer", ea.buffer, eb.buffer, ea.bufferLength);

  const LevelDelay& la = a.levelDelayLine;
  const LevelDelay& lb = b.levelDelayLine;
  d.bits("levelDelay.levelSum", 0, la.levelSum, lb.levelSum);
  d.bits("levelDelay.inverseLength", 0, la.inverseLength, lb.inverseLength);
  d.bits("levelDelay.lineLength", 0, la.lineLength, lb.lineLength);
  d.bits("levelDelay.position", 0, la.position, lb.position);
  if (d.found().empty()) d.floats("levelDelay.buffer", la.buffer, lb.buffer, la.lineLength);

  // currentProgram points into each engine's own bank, so the pointers are turned into indexes
  // before they are compared.
  const auto programA = a.currentProgram - a.programs;
  const auto programB = b.currentProgram - b.programs;
  d.bits("currentProgram", 0, programA, programB);
  // The whole bank is compared in one go and last, so a difference in the sound state, which says
  // more, is reported first.
  if (d.found().empty() && std::memcmp(a.programs, b.programs, sizeof a.programs) != 0) {
    return "programs differ";
  }
  return d.found();
}

struct Lockstep::Pair {
  quvVst reference{&host2400};
  quvVst candidate{&host2400};
  // Entries 0 and 1 are the reference's left and right, 2 and 3 the candidate's.
  std::vector<float> outputs[4];
  // Steps left until lasting damage is mended; 0 means that none is pending.
  int32_t repairCountdown = 0;

  // The action runs twice, so whatever it changes outside the plug-in must come out the same both
  // times, as when damage() sets repairCountdown.
  template <typename Action>
  void both(Action action) {
    action(reference);
    action(candidate);
  }
};

Lockstep::Lockstep(const SoundKernels& kernels, uint64_t seed)
    : pair_(std::make_unique<Pair>()), state_(seed) {
  // The kernels go in before the sample rate is set, so that whatever setSampleRate() and resume()
  // compute already runs on them. The candidate keeps a pointer to `kernels`, which must therefore
  // outlive this object.
  pair_->reference.core.engine->kernels = kernelsOf(KernelKind::scalar);
  pair_->candidate.core.engine->kernels = &kernels;
  pair_->both([](quvVst& p) {
    p.setSampleRate(44100.0f);
    p.resume();
  });
}

// Defined here because Pair is complete only in this file, and destroying the unique_ptr needs the
// complete type.
Lockstep::~Lockstep() = default;

// splitmix64, reduced to [0, bound); every call draws exactly one number,
// bound 0 too, so what a seed does never depends on the bounds asked for.
uint32_t Lockstep::next(uint32_t bound) {
  const uint64_t z = nextRandom(state_);
  return bound == 0 ? 0 : static_cast<uint32_t>(z % bound);
}

// Renders one block on both plug-ins and returns the first difference or an empty string. The
// caller must have queued the block's events beforehand.
std::string Lockstep::render(int32_t frames) {
  Pair& p = *pair_;
  for (std::vector<float>& v : p.outputs) v.assign(static_cast<size_t>(frames), 0.0f);
  // Now and then a host that hands the same buffer for both outputs.
  const bool shared = next(25) == 0;
  // Sharing stays within one plug-in: the reference then writes buffer 0 twice and the candidate
  // buffer 2 twice, so the two results can still be compared.
  float* ref[2] = {p.outputs[0].data(), p.outputs[shared ? 0 : 1].data()};
  float* fast[2] = {p.outputs[2].data(), p.outputs[shared ? 2 : 3].data()};
  // Counted before the block is rendered, so soloSamples_ sums the blocks that began with exactly
  // one voice sounding; a note starting inside the block does not change that.
  int sounding = 0;
  for (const Voice& voice : p.candidate.core.engine->voices) sounding += voice.state != kVoiceIdle;
  p.reference.processReplacing(nullptr, ref, frames);
  p.candidate.processReplacing(nullptr, fast, frames);
  samples_ += frames;
  if (sounding == 1) soloSamples_ += frames;
  for (int c = 0; c < 2; ++c) {
    for (int32_t i = 0; i < frames; ++i) {
      if (std::memcmp(&ref[c][i], &fast[c][i], sizeof(float)) != 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "output %d sample %d of a %d-frame block: scalar %.9g, fast %.9g", c, i,
                      frames, static_cast<double>(ref[c][i]), static_cast<double>(fast[c][i]));
        // Returned before the state is compared, since the first wrong sample lies closer to the
        // cause than the state left at the end of the block.
        return text;
      }
    }
  }
  return soundStateDifference(*p.reference.core.engine, *p.candidate.core.engine);
}

// Values that no ordinary run produces, for phases, times and levels.
void Lockstep::damage(int voice) {
  // A negative `voice` asks for a random one; otherwise it must be a valid voice index.
  Pair& p = *pair_;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float length = static_cast<float>(p.reference.core.engine->tableLength);
  // Covers phases just outside the table at either end or several lengths away, magnitudes far
  // beyond any integer type, both zeros, tiny values and the non-finite ones.
  const float odd[] = {nan,
                       inf,
                       -inf,
                       1e30f,
                       -1e30f,
                       -0.0f,
                       length + 0.25f,
                       -0.25f,
                       3.0f * length,
                       1e7f,
                       -3.0f * length - 0.5f,
                       -1e-30f,
                       1e-26f,
                       0.0f};
  const float strange = odd[next(sizeof odd / sizeof odd[0])];
  // Drawn even when the caller names the voice. Likewise everything below is drawn whichever case
  // is chosen, so each call uses ten numbers and the sequence after it does not depend on the kind
  // of damage.
  const int drawn = static_cast<int>(next(kNumVoices));
  const int j = voice < 0 ? drawn : voice;
  const int e = static_cast<int>(next(kNumEnvelopes));
  // Gives 0 to 20: 0 to 19 have a case of their own and 20 takes the default. A new case needs a
  // larger bound here.
  const uint32_t what = next(21);
  // At most 2999 below the largest int32_t, so a block longer than the remainder takes the voice's
  // elapsed time to the limit.
  const int32_t nearLimit = std::numeric_limits<int32_t>::max() - static_cast<int32_t>(next(3000));
  const uint8_t badState = static_cast<uint8_t>(3 + next(250));
  const int8_t badByte = static_cast<int8_t>(static_cast<int>(next(256)) - 128);
  const uint32_t segment = next(4);
  const int32_t repairIn = 5 + static_cast<int32_t>(next(40));
  const uint32_t slot = next(1 << 20);
  // Inside the lambda `voice` is the damaged Voice and hides the int parameter; the index to use
  // is j.
  p.both([&](quvVst& plugin) {
    Engine& engine = *plugin.core.engine;
    Voice& voice = engine.voices[j];
    switch (what) {
      case 0:
        voice.pmPhase = strange;
        break;
      case 1:
        voice.carrierPhase = strange;
        break;
      case 2:
        engine.voiceLfo[j].phase = strange;
        break;
      case 3:
        engine.voiceLfo[j].step = strange;
        break;
      case 4:
        voice.elapsed = nearLimit;
        // Set only by the kinds of damage that would last. Fresh damage of such a kind before the
        // countdown ends starts it again.
        p.repairCountdown = repairIn;
        break;
      case 5:
        // A time before the note began, different for each voice: voice 2 gets -15.
        voice.elapsed = -1 - static_cast<int32_t>(j * 7);
        break;
      case 6:
        voice.state = badState;
        p.repairCountdown = repairIn;
        break;
      case 7:
        voice.note = badByte;
        break;
      case 8:
        voice.velocity = badByte;
        break;
      case 9:
        voice.usPerSample = strange;
        break;
      case 10:
        voice.levels[e] = strange;
        break;
      case 11:
        voice.heldLevels[e] = strange;
        break;
      case 12:
        voice.envelopes[e].riseCurve = nullptr;
        voice.envelopes[e].riseCurveSize = 0;
        p.repairCountdown = repairIn;
        break;
      case 13:
        voice.envelopes[e].slopeAbove = voice.envelopes[e].slopeBelow = -0.5f;
        break;
      case 14:
        voice.envelopes[e].segmentEnds[segment] = -1000;
        break;
      case 15:
        engine.ensemble.phase = strange;
        break;
      case 16:
        engine.levelDelayLine.levelSum = strange;
        break;
      // The lowest bit of slot picks the filter: high-pass when odd, band filter when even.
      case 17:
        (slot & 1 ? engine.highPass : engine.bandFilter).y1 = strange;
        break;
      case 18:
        // What the silence check must notice: a -0 or a tiny value in a ring.
        if (engine.ensemble.buffer != nullptr && engine.ensemble.ringLength > 0) {
          // One draw gives both place and value: with slot 6 and a ring of 4 entries, entry 2 is
          // set, and since bit 1 of 6 is set it becomes -0.
          engine.ensemble.buffer[slot % static_cast<uint32_t>(engine.ensemble.ringLength)] =
              slot & 2 ? -0.0f : 1e-30f;
        }
        break;
      case 19:
        if (engine.levelDelayLine.buffer != nullptr && engine.levelDelayLine.lineLength > 0) {
          engine.levelDelayLine
              .buffer[slot % static_cast<uint32_t>(engine.levelDelayLine.lineLength)] =
              slot & 2 ? -0.0f : strange;
        }
        break;
      default:
        engine.bendRamp.current = strange;
        break;
    }
  });
}

// A wave component as a stored record or a damaged one may hold: every kind
// (and two that are none), stacks of up to 300 partials, hostile values.
WaveComponent Lockstep::randomComponent() {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float odd[] = {0.0f, -0.0f, 1e-45f, 1e30f, -3e38f, inf, nan};
  // One value in eight comes from the list above, one in eight is a whole number up to a million
  // either way, and the rest lie between -4 and 4 in steps of 0.0001.
  const auto value = [&] {
    const uint32_t kind = next(8);
    if (kind == 0) return odd[next(sizeof odd / sizeof odd[0])];
    if (kind == 1) return static_cast<float>(next(2000001)) - 1e6f;
    return (static_cast<float>(next(80001)) - 40000.0f) / 10000.0f;  // -4 to 4
  };
  WaveComponent c{};
  c.kind = static_cast<int8_t>(next(7));
  // Three times in four 1 to 3 repeats, otherwise any signed byte, zero and negative counts
  // included.
  c.repeats = static_cast<int8_t>(next(4) == 0 ? static_cast<int>(next(256)) - 128
                                               : 1 + static_cast<int>(next(3)));
  c.level = next(10) == 0 ? value() : (static_cast<float>(next(2001)) - 1000.0f) / 1000.0f;
  for (float& v : c.shape) v = value();
  // Half of the stacks get moderate shape values with 0 to 300 in shape[2]; the others keep the
  // hostile ones drawn above.
  if (c.kind == PartialStack && next(2) == 0) {
    c.shape[0] = (static_cast<float>(next(4001)) - 2000.0f) / 100.0f;  // -20 to 20
    c.shape[1] = (static_cast<float>(next(601)) - 300.0f) / 100.0f;
    c.shape[2] = static_cast<float>(next(301));
  }
  return c;
}

// The current program replaced through a one-record chunk whose wave
// components are drawn at random: its tables are then built by each engine
// with its own kernel's sines.
void Lockstep::loadRandomWaves() {
  Pair& p = *pair_;
  // A copy, so the bank stays untouched until setChunk() hands the same record to both plug-ins.
  ProgramRecord record = *p.reference.core.engine->currentProgram;
  for (WaveComponent& c : record.carrierComponents) c = randomComponent();
  record.modulatorComponent = randomComponent();
  record.windowAmount = static_cast<int8_t>(next(256));
  p.both([&](quvVst& plugin) { plugin.setChunk(&record, kRecordSize, true); });
}

// Of 100 draws, 0 is the fade to silence, 1 the melodic line, 2 to 39 a plain block, 40 to 74 a
// block with MIDI, 75 to 84 a parameter, 85 to 90 a program change, 91 random waves, 92 a new
// sample rate and 93 to 99 damage.
std::string Lockstep::step() {
  Pair& p = *pair_;
  // Counts steps, not blocks: a countdown of 5 set in one step is mended at the start of the fifth
  // step after it. The first test keeps an idle counter at 0.
  if (p.repairCountdown > 0 && --p.repairCountdown == 0) {
    // Damage that lasts (an unknown state byte, a note held for thirteen
    // hours, a voice without its rise curve) keeps the fast kernels on their
    // scalar fallback; after a while it is mended, so that most blocks test
    // the kernels themselves.
    p.both([](quvVst& plugin) {
      Engine& engine = *plugin.core.engine;
      for (Voice& voice : engine.voices) {
        if (voice.state > kVoiceReleased) voice.state = kVoiceReleased;
        // At 44100 Hz the threshold is nearly seven hours and the new value about 24 seconds, far
        // enough from the limit for the steps that follow.
        if (voice.elapsed > (1 << 30)) voice.elapsed = 1 << 20;
        for (int e = 0; e < voice.envelopeCount; ++e) {
          // Each engine gets its own table back, never the other's. The loop ends at
          // envelopeCount, so a voice without envelopes is left alone.
          voice.envelopes[e].riseCurve = engine.curveTable;
          voice.envelopes[e].riseCurveSize = engine.curveLength;
        }
      }
    });
  }
  const uint32_t action = next(100);
  if (action == 0) {
    // Everything released, then a long stretch in which the sound dies away
    // to exact silence and stays there.
    testing::EventList events;
    // Controller 123 is MIDI's "all notes off"; it is sent on the first four channels.
    for (int channel = 0; channel < 4; ++channel) events.midi(0, 0xB0 | channel, 123, 0);
    p.both([&](quvVst& plugin) { plugin.processEvents(events.get()); });
    // Forty blocks of about 512 frames on average, some 20,500 frames or nearly half a second at
    // 44100 Hz.
    for (int block = 0; block < 40; ++block) {
      const std::string difference = render(1 + static_cast<int32_t>(next(1024)));
      if (!difference.empty()) return difference;
    }
    return "";
  }
  if (action == 1) {
    // A melodic line from a fresh start: one note after another, each held
    // alone for a while once the last one's release has died away, then the
    // last one released; the sounding voice now and then bent or damaged,
    // so that the single-voice passes see what the others see.
    p.both([](quvVst& plugin) { plugin.resetSound(); });
    const auto damageTheLine = [&] {
      // Looks for the first sounding voice in the candidate only, as the reference had the same
      // states at the last comparison. If all are idle the search stops at the last voice, so the
      // index stays valid.
      const Voice* voices = p.candidate.core.engine->voices;
      int sounding = 0;
      while (sounding < kNumVoices - 1 && voices[sounding].state == kVoiceIdle) ++sounding;
      damage(sounding);
    };
    int note = 0;
    const int notes = 3 + static_cast<int>(next(6));
    // One pass more than there are notes: the first only starts a note, the last only releases
    // one, and those between do both at the same offset.
    for (int k = 0; k <= notes; ++k) {
      testing::EventList events;
      const int32_t frames = 1 + static_cast<int32_t>(next(600));
      const int32_t at = static_cast<int32_t>(next(static_cast<uint32_t>(frames)));
      // The release is queued before the new note because both may have the same pitch; the other
      // way round it could end the note just started.
      if (k > 0) events.midi(at, 0x80, note, 0);
      note = 36 + static_cast<int>(next(40));
      if (k < notes) events.midi(at, 0x90, note, 1 + static_cast<int>(next(127)));
      // With 64 as the high byte the bend is 8192 to 8319, from the centre to slightly above it.
      if (next(5) == 0) events.midi(at, 0xE0, static_cast<int>(next(128)), 64);
      p.both([&](quvVst& plugin) { plugin.processEvents(events.get()); });
      const int blocks = 2 + static_cast<int>(next(4));
      for (int block = 0; block < blocks; ++block) {
        if (next(8) == 0) damageTheLine();
        // The first block must have the length for which the event offsets were drawn; later ones
        // have 1 to 1500 frames.
        const int32_t length = block == 0 ? frames : 1 + static_cast<int32_t>(next(1500));
        const std::string difference = render(length);
        if (!difference.empty()) return difference;
      }
    }
    return "";
  }
  if (action < 40) {
    // Block lengths are 1 to 16 frames in 15% of cases, 17 to 316 in 50%, 300 to 1024 in 25% and
    // 1025 to 3024 in 10%.
    const uint32_t kind = next(20);
    int32_t frames;
    if (kind < 3) {
      frames = 1 + static_cast<int32_t>(next(16));
    } else if (kind < 13) {
      frames = 17 + static_cast<int32_t>(next(300));
    } else if (kind < 18) {
      frames = 300 + static_cast<int32_t>(next(725));
    } else {
      frames = 1025 + static_cast<int32_t>(next(2000));
    }
    return render(frames);
  }
  if (action < 75) {
    // A handful of MIDI messages inside the next block.
    const int32_t frames = 1 + static_cast<int32_t>(next(512));
    testing::EventList events;
    // Up to 12 messages for actions 40 to 49 and up to 4 for 50 to 74, so both crowded and sparse
    // blocks occur.
    const int count = 1 + static_cast<int>(next(action < 50 ? 12 : 4));
    static constexpr int kControllers[] = {7, 10, 11, 20, 21, 120, 123, 6, 100, 101, 1, 64};
    for (int k = 0; k < count; ++k) {
      // Offsets come in no order and may lie past the block: with 100 frames they run from 0 to
      // 107, while the last frame is 99.
      const int32_t at = static_cast<int32_t>(next(static_cast<uint32_t>(frames) + 8));
      const int channel = next(4) == 0 ? static_cast<int>(next(16)) : 0;
      const uint32_t kind = next(20);
      if (kind < 9) {
        const int note =
            next(8) == 0 ? static_cast<int>(next(128)) : 36 + static_cast<int>(next(40));
        // One note-on in ten has velocity 0, which MIDI defines as a note-off.
        events.midi(at, 0x90 | channel, note, next(10) == 0 ? 0 : 1 + static_cast<int>(next(127)));
      } else if (kind < 14) {
        // The same range, 36 to 75, from which most note-ons are drawn, so that releases often
        // meet a held note.
        events.midi(at, 0x80 | channel, 36 + static_cast<int>(next(40)), 0);
      } else if (kind < 18) {
        events.midi(at, 0xB0 | channel, kControllers[next(sizeof kControllers / sizeof(int))],
                    static_cast<int>(next(128)));
      } else {
        events.midi(at, 0xE0 | channel, static_cast<int>(next(128)), static_cast<int>(next(128)));
      }
    }
    p.both([&](quvVst& plugin) { plugin.processEvents(events.get()); });
    return render(frames);
  }
  if (action < 85) {
    // Mostly 0 to 6; one time in twenty the index is lowered by one, which can give -1.
    const int32_t index = static_cast<int32_t>(next(7)) - (next(20) == 0 ? 1 : 0);
    // Includes both ends of the normal range, values outside it and NaN; three times in four the
    // value is an ordinary one from 0 to 1 in steps of 0.001.
    const float special[] = {0.0f, 1.0f, -0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN()};
    const float value = next(4) == 0 ? special[next(5)] : static_cast<float>(next(1001)) / 1000.0f;
    p.both([&](quvVst& plugin) { plugin.setParameter(index, value); });
    return "";
  }
  if (action < 91) {
    // The bound is one too large on purpose, so that an index just past the last program is tried
    // too.
    const int32_t program = static_cast<int32_t>(next(kNumPrograms + 1));
    p.both([&](quvVst& plugin) { plugin.setProgram(program); });
    return "";
  }
  if (action < 92) {
    loadRandomWaves();
    return "";
  }
  if (action < 93) {
    static constexpr float kRates[] = {44100.0f, 48000.0f, 96000.0f,  22050.0f,
                                       11025.0f, 8000.0f,  192000.0f, 32000.0f};
    const float rate = kRates[next(sizeof kRates / sizeof kRates[0])];
    p.both([&](quvVst& plugin) {
      // The rate changes while the plug-in is suspended, as VST hosts do it.
      plugin.suspend();
      plugin.setSampleRate(rate);
      plugin.resume();
    });
    return "";
  }
  // Nothing is rendered here; the damage shows its effect in the next step that renders.
  damage();
  return "";
}

}  // namespace corvane::sound
