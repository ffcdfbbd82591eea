#include "engine/sample_rate_setup.h"

#include <cmath>
#include <cstdint>

#include "dsp/ensemble.h"
#include "dsp/level_delay.h"
#include "dsp/numeric.h"
#include "dsp/rate_tables.h"
#include "dsp/storage.h"
#include "engine/core_construction.h"
#include "engine/engine.h"
#include "engine/program_apply.h"
#include "engine/wavetable_storage.h"

namespace corvane {

namespace {

constexpr float kCurveLengthPerHz = 0.05f;  // the rise curve spans 50 ms

// Sounding voices were prepared with the old rise curve; it is about to be
// freed, so they read the new one (same shape, positions are fractions).
void repointRiseCurves(Engine& engine) {
  for (Voice& voice : engine.voices) {
    for (int32_t e = 0; e < voice.envelopeCount; ++e) {
      voice.envelopes[e].riseCurve = engine.curveTable;
      voice.envelopes[e].riseCurveSize = engine.curveLength;
    }
  }
}

}  // namespace

bool isServedSampleRate(float sampleRate) {
  return sampleRate >= kLowestSampleRate && sampleRate <= kHighestSampleRate;
}

void setupSampleRate(PluginCore& core, float sampleRate) {
  // Not-a-number or infinite rates would size tables from garbage.
  if (!std::isfinite(sampleRate)) return;
  Engine& engine = *core.engine;
  const float fs = sampleRate;

  const float b = fs * kTableLengthPerHz;
  int32_t n = truncToInt32(b);
  if (n < 0) n = 0;

  computeNoteSteps(fs, noteFrequency, engine.noteStep);

  if (n != 0 && !replaceTableStorage(engine, n)) n = 0;
  fillLfoTable(engine.lfoTable, n);
  repeatFirstEntry(engine.lfoTable, n);

  if (fs != 0.0f) {
    for (Voice& voice : engine.voices) voice.usPerSample = usPerSampleAt(fs);
  }

  engine.sampleRate = fs;
  engine.tableLength = n;

  int32_t m = truncToInt32(fs * kCurveLengthPerHz);
  if (m < 0) m = 0;
  if (m != 0) {
    float* curve = allocateArray<float>(static_cast<std::size_t>(m));
    releaseBlock(engine.curveTable);
    engine.curveTable = curve;
    if (curve == nullptr) m = 0;
    fillCurveTable(engine.curveTable, m);
  }
  engine.curveLength = m;
  repointRiseCurves(engine);

  // Sized here, once per rate, so that no program application allocates.
  sizeEnsemble(engine.ensemble, fs);
  sizeLevelDelay(engine.levelDelayLine, fs);

  applyProgram(core, -1);
}

}  // namespace corvane
