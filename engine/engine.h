// The one heap object that holds all sound state: voices, programs, filters,
// effects, tables and ramps. What works on it is declared per concern beside
// its source (core_construction.h, midi.h, render.h, program_apply.h,
// sample_rate_setup.h, parameters.h). The shell keeps those calls from
// overlapping (its update handshake), so none of them locks.
#pragma once

#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/chain_kernels.h"
#include "dsp/ensemble.h"
#include "dsp/level_delay.h"
#include "dsp/waveshaper.h"
#include "engine/prepared_envelope.h"
#include "engine/program_record.h"
#include "engine/voice_kernels.h"

namespace corvane {

struct SoundKernels;

constexpr int kNumVoices = 8;
constexpr int kNumEnvelopes = 3;
constexpr float kTableLengthPerHz = 0.01f;  // tables of fs/100 entries: 100 Hz per position

// A voice's time unit at a sample rate (microseconds per sample).
inline float usPerSampleAt(float sampleRate) { return 1000000.0f / sampleRate; }

// A value gliding to a target; target is read only while step is non-zero.
struct Ramp {
  float current;
  float target;
  float step;
};
// Where the gain and the bend stand until the first controller moves them.
constexpr Ramp kRampAtRest{1.0f, 1.0f, 0.0f};

enum VoiceState : uint8_t {
  kVoiceIdle = 0,
  kVoiceHeld = 1,
  kVoiceReleased = 2,
};

struct Voice {
  PreparedEnvelope* envelopes;  // owned, kNumEnvelopes
  int8_t envelopeCount;
  float usPerSample;
  uint8_t state;
  int8_t note;
  int8_t velocity;
  float* levels;      // owned, kNumEnvelopes
  float* heldLevels;  // owned, kNumEnvelopes
  float pmPhase;
  float carrierPhase;
  int32_t elapsed;
};

struct VoiceLfo {
  float phase;
  float step;
};

struct Engine {
  Waveshaper shaper;
  Voice voices[kNumVoices];
  Biquad highPass;
  Biquad lowPass;
  Biquad bandFilter;
  Ensemble ensemble;
  LevelDelay levelDelayLine;
  ProgramRecord* currentProgram;
  ProgramRecord programs[kNumPrograms];
  float sampleRate;
  Ramp gainRamp;
  Ramp bendRamp;
  float* carrierTable;
  float* modulatorTable;
  float* lfoTable;
  float* curveTable;
  // Where changes build the next carrier and modulator while the render reads
  // the live ones (engine/wavetable_storage.h), and the scratch of the builds.
  float* spareCarrierTable;
  float* spareModulatorTable;
  float* waveScratch;
  float noteStep[128];
  VoiceLfo voiceLfo[kNumVoices];
  int32_t tableLength;
  int32_t curveLength;
  // How renderBlock computes (engine/sound_kernels.h); null means scalar.
  const SoundKernels* kernels;
  VoiceScratch voiceScratch;
  ChainScratch chainScratch;
};

static_assert(kLanes == kNumVoices);

}  // namespace corvane
