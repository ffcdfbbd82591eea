#include "engine/voice_kernels.h"

#include <cstring>
#include <initializer_list>

#include "engine/engine.h"
#include "engine/table_read.h"
#include "engine/voice_render.h"

namespace corvane {

namespace {

bool insideTable(float position, float length) { return position >= 0.0f && position < length; }

// What the lanes assume of every sounding voice, each condition a reason for
// the scalar code to render the block instead: a known state byte, all three
// envelopes with their levels, an elapsed time that neither is negative nor
// reaches its limit in this call (of n samples), and phases inside the table.
constexpr auto kKnownState = [](const Engine& engine, int j, int32_t) {
  const uint8_t state = engine.voices[j].state;
  return state == kVoiceHeld || state == kVoiceReleased;
};
constexpr auto kEnvelopesThere = [](const Engine& engine, int j, int32_t) {
  const Voice& voice = engine.voices[j];
  return voice.envelopeCount == kNumEnvelopes && voice.envelopes != nullptr &&
         voice.levels != nullptr && voice.heldLevels != nullptr;
};
constexpr auto kTimeInRange = [](const Engine& engine, int j, int32_t n) {
  const int32_t elapsed = engine.voices[j].elapsed;
  return elapsed >= 0 && elapsed <= kElapsedLimit - n;
};
constexpr auto kPhasesInside = [](const Engine& engine, int j, int32_t) {
  const float length = static_cast<float>(engine.tableLength);
  return insideTable(engine.voices[j].pmPhase, length) &&
         insideTable(engine.voices[j].carrierPhase, length) &&
         insideTable(engine.voiceLfo[j].phase, length);
};

// Every condition, in the order above (each call inlined: this runs for
// every voice of every block).
template <auto... kConditions>
bool allHold(const Engine& engine, int j, int32_t n) {
  return (kConditions(engine, j, n) && ...);
}
constexpr auto kLaneConditions = allHold<kKnownState, kEnvelopesThere, kTimeInRange, kPhasesInside>;

// The lanes read one rise curve for every envelope: all sounding voices must
// share it, and it must have at least two entries.
bool oneRiseCurve(const Engine& engine) {
  const PreparedEnvelope* first = nullptr;
  for (const Voice& voice : engine.voices) {
    if (voice.state == kVoiceIdle) continue;
    for (int e = 0; e < kNumEnvelopes; ++e) {
      const PreparedEnvelope& env = voice.envelopes[e];
      if (first == nullptr) {
        first = &env;
      } else if (env.riseCurve != first->riseCurve || env.riseCurveSize != first->riseCurveSize) {
        return false;
      }
    }
  }
  return first == nullptr || (first->riseCurve != nullptr && first->riseCurveSize >= 2);
}

// Usable tables, every sounding voice as kLaneConditions asks, one rise
// curve. Anything else is rendered by the scalar code.
bool lanesCanRender(const Engine& engine, int32_t n) {
  if (engine.tableLength <= 0 || engine.carrierTable == nullptr ||
      engine.modulatorTable == nullptr || engine.lfoTable == nullptr) {
    return false;
  }
  for (int j = 0; j < kNumVoices; ++j) {
    if (engine.voices[j].state != kVoiceIdle && !kLaneConditions(engine, j, n)) return false;
  }
  return oneRiseCurve(engine);
}

// The values stepEnvelope derives from the prepared envelope and the note,
// the same operations once per note instead of every sample.
void deriveEnvelope(LaneEnvelope& lane, int j, const PreparedEnvelope& env, int8_t note) {
  const int32_t d = int32_t{note} - int32_t{env.keySplit};
  const float slope = d > 0 ? env.slopeAbove : env.slopeBelow;
  lane.keyFactor[j] = static_cast<float>(d) * slope + 1.0f;
  for (int k = 0; k < 4; ++k) {
    lane.ends[k][j] = static_cast<float>(env.segmentEnds[k]);
    lane.inverseDurations[k][j] = env.inverseDurations[k];
  }
  for (int k = 0; k < 5; ++k) lane.levels[k][j] = env.levels[k];
  lane.releaseEnd[j] = static_cast<float>(env.releaseUs);
  lane.releaseZero[j] = env.releaseUs == 0 ? -1 : 0;
  lane.inverseRelease[j] = env.inverseRelease;
}

// The lane's derived envelope values, from the voice's prepared envelopes
// unless they are what the lane holds already.
void deriveLane(VoiceScratch& s, int lane, int j, const Voice& voice) {
  LaneSource& source = s.sources[lane];
  constexpr size_t kBytes = sizeof source.envelopes;
  if (source.derived && source.voice == j && source.note == voice.note &&
      std::memcmp(source.envelopes, voice.envelopes, kBytes) == 0) {
    return;
  }
  for (int e = 0; e < kNumEnvelopes; ++e) {
    deriveEnvelope(s.lanes.envelopes[e], lane, voice.envelopes[e], voice.note);
  }
  std::memcpy(source.envelopes, voice.envelopes, kBytes);
  source.voice = static_cast<int8_t>(j);
  source.note = voice.note;
  source.derived = true;
}

// A lane that carries no voice holds zeros, so its reads stay inside the
// tables and its results are masked away.
void clearLane(VoiceScratch& s, int lane) {
  VoiceLanes& v = s.lanes;
  v.active[lane] = v.held[lane] = v.elapsed[lane] = 0;
  for (float* value :
       {v.usPerSample, v.pmPhase, v.carrierPhase, v.lfoPhase, v.lfoStep, v.noteStep, v.velocity}) {
    value[lane] = 0.0f;
  }
  if (!s.sources[lane].derived) return;
  for (LaneEnvelope& e : v.envelopes) {
    e.keyFactor[lane] = e.releaseEnd[lane] = e.inverseRelease[lane] = 0.0f;
    e.heldLevel[lane] = e.level[lane] = 0.0f;
    e.releaseZero[lane] = 0;
    for (int k = 0; k < 4; ++k) e.ends[k][lane] = e.inverseDurations[k][lane] = 0.0f;
    for (float* level : e.levels) level[lane] = 0.0f;
  }
  s.sources[lane].derived = false;
}

// The sounding voices in voice order from lane 0, the other lanes cleared.
// Returns how many lanes carry a voice.
int loadLanes(const Engine& engine, VoiceScratch& s) {
  VoiceLanes& lanes = s.lanes;
  int count = 0;
  for (int j = 0; j < kNumVoices; ++j) {
    const Voice& voice = engine.voices[j];
    if (voice.state == kVoiceIdle) continue;
    const int lane = count++;
    lanes.voiceOf[lane] = static_cast<int8_t>(j);
    lanes.active[lane] = -1;
    lanes.held[lane] = voice.state == kVoiceHeld ? -1 : 0;
    lanes.elapsed[lane] = voice.elapsed;
    lanes.usPerSample[lane] = voice.usPerSample;
    lanes.pmPhase[lane] = voice.pmPhase;
    lanes.carrierPhase[lane] = voice.carrierPhase;
    lanes.lfoPhase[lane] = engine.voiceLfo[j].phase;
    lanes.lfoStep[lane] = engine.voiceLfo[j].step;
    lanes.noteStep[lane] = engine.noteStep[voice.note & 0x7F];
    lanes.velocity[lane] = static_cast<float>(voice.velocity);
    deriveLane(s, lane, j, voice);
    for (int e = 0; e < kNumEnvelopes; ++e) {
      lanes.envelopes[e].heldLevel[lane] = voice.heldLevels[e];
      lanes.envelopes[e].level[lane] = voice.levels[e];
    }
    lanes.curve = voice.envelopes[0].riseCurve;
    lanes.curveSize = voice.envelopes[0].riseCurveSize;
  }
  for (int lane = count; lane < s.usedLanes; ++lane) clearLane(s, lane);
  s.usedLanes = count;
  lanes.carrier = engine.carrierTable;
  lanes.modulator = engine.modulatorTable;
  lanes.lfo = engine.lfoTable;
  lanes.tableLength = engine.tableLength;
  lanes.modDepth = static_cast<float>(engine.currentProgram->modDepth);
  lanes.lfoDepth = static_cast<float>(engine.currentProgram->lfoDepth);
  return count;
}

void storeLane(const VoiceLanes& lanes, int lane, Engine& engine) {
  const int j = lanes.voiceOf[lane];
  Voice& voice = engine.voices[j];
  voice.pmPhase = lanes.pmPhase[lane];
  voice.carrierPhase = lanes.carrierPhase[lane];
  voice.elapsed = lanes.elapsed[lane];
  engine.voiceLfo[j].phase = lanes.lfoPhase[lane];
  for (int e = 0; e < kNumEnvelopes; ++e) {
    voice.levels[e] = lanes.envelopes[e].level[lane];
    voice.heldLevels[e] = lanes.envelopes[e].heldLevel[lane];
  }
  if (lanes.active[lane] == 0) {
    voice.state = kVoiceIdle;
    voice.note = 0;
    voice.elapsed = 0;
  }
}

// A voice that ended is stored at once and its lane cleared: a silent lane
// holds zeros, so its reads stay inside the tables. `sounding` has a bit per
// lane that still carries a voice.
int retireEndedLanes(Engine& engine, VoiceScratch& s, int sounding) {
  for (int lane = 0; lane < kLanes; ++lane) {
    if (((sounding >> lane) & 1) == 0 || s.lanes.active[lane] != 0) continue;
    storeLane(s.lanes, lane, engine);
    sounding &= ~(1 << lane);
    clearLane(s, lane);
  }
  return sounding;
}

// The narrowest pass that holds `count` voices.
VoicePass passFor(const VoicePasses& passes, int count) {
  if (count <= 1) return passes.one;
  if (count == 2) return passes.two;
  return count <= 4 ? passes.four : passes.eight;
}

// The ramp's value at each sample, advanced as renderVoices advances it; a
// ramp at rest (step 0) no longer moves.
void prepareRamp(Ramp& ramp, float* values, int32_t n) {
  int32_t i = 0;
  for (; i < n && ramp.step != 0.0f; ++i) {
    advanceRamp(ramp);
    values[i] = ramp.current;
  }
  const float rest = ramp.current;
  for (; i < n; ++i) values[i] = rest;
}

// No voice sounds: the ramps still move, and the mix is 0 times the gain.
void renderWithoutVoices(Engine& engine, float* mix, int32_t n, VoiceScratch& scratch) {
  if (engine.bendRamp.step != 0.0f) prepareRamp(engine.bendRamp, scratch.bend, n);
  if (engine.gainRamp.step != 0.0f) {
    prepareRamp(engine.gainRamp, scratch.gain, n);
    for (int32_t i = 0; i < n; ++i) mix[i] = 0.0f * scratch.gain[i];
    return;
  }
  const float silence = 0.0f * engine.gainRamp.current;
  uint32_t bits;
  std::memcpy(&bits, &silence, sizeof bits);
  if (bits == 0) {
    std::memset(mix, 0, sizeof(float) * static_cast<size_t>(n));
  } else {
    for (int32_t i = 0; i < n; ++i) mix[i] = silence;
  }
}

void renderLaneBlock(Engine& engine, float* mix, int32_t n, const VoicePasses& passes) {
  if (!lanesCanRender(engine, n)) {
    renderVoices(engine, mix, n);
    return;
  }
  VoiceScratch& scratch = engine.voiceScratch;
  const int count = loadLanes(engine, scratch);
  if (count == 0) {
    renderWithoutVoices(engine, mix, n, scratch);
    return;
  }
  prepareRamp(engine.gainRamp, scratch.gain, n);
  prepareRamp(engine.bendRamp, scratch.bend, n);
  const VoicePass pass = passFor(passes, count);
  int32_t done = 0;
  int sounding = (1 << count) - 1;
  while (done < n) {
    const int32_t length = n - done < kPassLength ? n - done : kPassLength;
    done += pass(scratch, done, length, mix + done);
    sounding = retireEndedLanes(engine, scratch, sounding);
  }
  for (int lane = 0; lane < count; ++lane) {
    if ((sounding >> lane) & 1) storeLane(scratch.lanes, lane, engine);
  }
}

}  // namespace

float reducePositionOutOfLine(float x, float n) { return reducePosition(x, n); }

void renderVoicesWithPasses(Engine& engine, float* mix, int32_t n, const VoicePasses& passes) {
  for (int32_t done = 0; done < n; done += kLaneBlock) {
    const int32_t length = n - done < kLaneBlock ? n - done : kLaneBlock;
    renderLaneBlock(engine, mix + done, length, passes);
  }
}

}  // namespace corvane
