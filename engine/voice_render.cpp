/*
 * Renders the voice mix one sample at a time, with the samples in the outer loop and the voices in
 * the inner one: the two ramps are shared by the voices and have to move once a sample, before a
 * voice reads them. renderVoices tests once a block whether the tables are usable and passes the
 * answer on as a template argument, so the loops carry no test for it. Phases, envelopes and ramps
 * stay in the engine, so the next block goes on where this one stopped.
 */
#include "engine/voice_render.h"

#include <cstdint>

#include "engine/engine.h"
#include "engine/envelope.h"
#include "engine/midi_codes.h"
#include "engine/table_read.h"

namespace corvane {

namespace {

struct Tables {
  const float* carrier;
  const float* modulator;
  const float* lfo;
  int32_t n;
  float length;
};

// With n = 0 there is no length to reduce by, so the phase is passed through unreduced.
inline float storePhase(float p, const Tables& tables) {
  return tables.n > 0 ? reducePosition(p, tables.length) : p;
}

// One voice, one sample, in the fixed order the sound depends on; returns its
// contribution to the mix.
template <bool kSounding>
inline float renderVoiceSample(Engine& engine, int32_t j, const Tables& tables, float modDepth,
                               float lfoDepth) {
  Voice& voice = engine.voices[j];
  VoiceLfo& lfo = engine.voiceLfo[j];
  const float l = kSounding ? readTable(tables.lfo, tables.n, lfo.phase) : 0.0f;
  const float e2 = stepEnvelope(voice, 2);
  float contribution = 0.0f;
  if constexpr (kSounding) {
    const float m = readTable(tables.modulator, tables.n, voice.pmPhase);
    // At l = 0 the wobble factor is 1, which leaves a displacement of m * modDepth * e2.
    const float a = readTable(
        tables.carrier, tables.n,
        voice.pmPhase + m * (modDepth * e2) * (lfoDepth * l * kLfoDisplacementPercent + 1.0f));
    const float e0 = stepEnvelope(voice, 0);
    const float b = readTable(tables.carrier, tables.n, voice.carrierPhase);
    contribution = (b * e0 + e0 * a) * static_cast<float>(voice.velocity) * kInv127;
  } else {
    // The value is dropped, but the step is still needed: the release test below looks at the
    // voice's level 0.
    stepEnvelope(voice, 0);
  }
  // A note held for more than thirteen hours stays at its last time instead of
  // overflowing the counter.
  if (voice.elapsed < kElapsedLimit) voice.elapsed += 1;
  // The mask keeps the index within 0 to 127 whatever the note holds.
  const float s = engine.noteStep[voice.note & 0x7F] * engine.bendRamp.current;
  const float e1 = stepEnvelope(voice, 1);
  voice.pmPhase = storePhase(voice.pmPhase + e1 * s, tables);
  voice.carrierPhase =
      storePhase(voice.carrierPhase + (lfoDepth * l * kLfoPitchWobble + 1.0f) * s, tables);
  const float amplitude = voice.levels[0];
  // A NaN level never equals zero, so without the second test such a voice would stay released and
  // never become idle.
  if (voice.state == kVoiceReleased && (amplitude == 0.0f || amplitude != amplitude)) {
    voice.state = kVoiceIdle;
    voice.note = 0;
    voice.elapsed = 0;
  }
  lfo.phase = storePhase(lfo.phase + lfo.step, tables);
  return contribution;
}

template <bool kSounding>
void renderVoicesWith(Engine& engine, float* mix, int32_t n, const Tables& tables) {
  const float modDepth = static_cast<float>(engine.currentProgram->modDepth);
  const float lfoDepth = static_cast<float>(engine.currentProgram->lfoDepth);
  for (int32_t i = 0; i < n; ++i) {
    advanceRamp(engine.gainRamp);
    advanceRamp(engine.bendRamp);
    float sum = 0.0f;
    for (int32_t j = 0; j < kNumVoices; ++j) {
      if (engine.voices[j].state == kVoiceIdle) continue;
      sum += renderVoiceSample<kSounding>(engine, j, tables, modDepth, lfoDepth);
    }
    mix[i] = sum * engine.gainRamp.current;
  }
}

}  // namespace

void advanceRamp(Ramp& ramp) {
  if (ramp.step == 0.0f) return;
  ramp.current += ramp.step;
  // The comparison follows the sign of the step. From 0.9 with step 0.25 and target 1.0 the sum is
  // 1.15, which is put back to 1.0; the zeroed step then makes later calls return at once.
  if ((ramp.step > 0.0f && ramp.current >= ramp.target) ||
      (ramp.step < 0.0f && ramp.current <= ramp.target)) {
    ramp.current = ramp.target;
    ramp.step = 0.0f;
  }
}

void renderVoices(Engine& engine, float* mix, int32_t n) {
  const Tables tables{engine.carrierTable, engine.modulatorTable, engine.lfoTable,
                      engine.tableLength, static_cast<float>(engine.tableLength)};
  const bool sounding = tables.n > 0 && tables.carrier != nullptr && tables.modulator != nullptr &&
                        tables.lfo != nullptr;
  if (sounding) {
    renderVoicesWith<true>(engine, mix, n, tables);
  } else {
    renderVoicesWith<false>(engine, mix, n, tables);
  }
}

}  // namespace corvane
