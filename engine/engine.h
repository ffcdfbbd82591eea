// The one heap object that holds all sound state: voices, programs, filters,
// effects, tables and ramps. Every operation here is called by the shell, which
// keeps them from overlapping (its update handshake); none of them locks.
#pragma once

#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/chain_kernels.h"
#include "dsp/ensemble.h"
#include "dsp/level_delay.h"
#include "dsp/waveshaper.h"
#include "engine/plugin_core.h"
#include "engine/program_record.h"
#include "engine/voice_kernels.h"

namespace corvane {

struct SoundKernels;

constexpr int kNumVoices = 8;
constexpr int kNumEnvelopes = 3;
constexpr int32_t kBlockLimit = 1024;       // longest stretch one renderBlock covers
constexpr float kTableLengthPerHz = 0.01f;  // tables of fs/100 entries: 100 Hz per position

// A voice's time unit at a sample rate (microseconds per sample).
inline float usPerSampleAt(float sampleRate) { return 1000000.0f / sampleRate; }

// A value gliding to a target; target is read only while step is non-zero.
struct Ramp {
  float current;
  float target;
  float step;
};

struct PreparedEnvelope {
  float slopeAbove;
  float slopeBelow;
  float levels[5];
  int32_t segmentEnds[4];  // microseconds
  int32_t releaseUs;
  float inverseDurations[4];
  float inverseRelease;
  const float* riseCurve;
  int32_t riseCurveSize;
  int8_t keySplit;
};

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

// The module-wide tables the core construction fills.
extern float noteFrequency[128];
extern const char* const kHostStrings[kNumStrings];

// Core construction after the shell has zeroed the core and set sample rate,
// block size, module path and MIDI channel defaults. Builds the engine.
// withEditor adds capability bit 2. Returns false, with nothing left allocated,
// when storage cannot be obtained (the shell then refuses to create the plug-in).
bool constructPluginCore(PluginCore& core, bool withEditor, ControlCallback loader);
// Frees the tables, the engine's members in reverse order and the engine.
void teardownPluginCore(PluginCore& core);

// MIDI entry: status with channel bits cleared, data bytes as given.
int32_t processMidi(PluginCore& core, int32_t status, int16_t data1, int16_t data2);

// One MIDI message as its channel record takes it, and what goes on to
// processMidi: the kind (the status without the channel), the first value (the
// 14-bit bend for pitch bend, the data byte otherwise) and the second.
struct ChannelMessage {
  int32_t kind;
  int32_t data1;
  int32_t data2;
  bool releaseHeld;  // controllers 120 and 123: release the channel's held notes first
};

// Decodes a channel message (status below 0xF0) into its channel's record: held
// notes, volume, expression, pan, bend range and bend factor. Data bytes with
// the top bit set count as their low seven bits.
ChannelMessage updateChannel(MidiChannelState& channel, uint8_t status, uint8_t data1,
                             uint8_t data2);
// Renders n samples of the voices and the effect chain into outputs[0] and
// outputs[1] (n <= kBlockLimit).
int32_t renderBlock(PluginCore& core, float** outputs, int32_t n);
// Selects program index (0..19) or re-applies the current one (negative).
// The same as prepareProgram followed by publishProgram.
void applyProgram(PluginCore& core, int32_t index);

// A program application in two halves, so that a change from another thread
// holds the audio thread off only for the second. The first builds what the
// record gives (the wavetables, into the engine's spare tables; the filter
// designs, here) and touches nothing the render reads; the second selects the
// program and makes the built state audible without rebuilding anything.
// Between the two no other change may run.
struct StagedProgram {
  int32_t index;  // the program to select; negative keeps the current one
  bool carrierBuilt;
  bool modulatorBuilt;
  BiquadDesign highPass;
  BiquadDesign lowPass;
  BiquadDesign bandFilter;
  float sweepRate;
  float depth;
  int8_t delayTime;
};
// False when index asks for nothing (the current number, or no such record).
bool prepareProgram(PluginCore& core, int32_t index, StagedProgram& staged);
// Prepares the re-application of the current program from a record that is
// about to replace it (a restored chunk's, a loaded sound design).
void prepareProgramFrom(Engine& engine, const ProgramRecord& record, StagedProgram& staged);
// The second half; only while the audio thread is kept out of the engine.
void publishProgram(PluginCore& core, const StagedProgram& staged);

// The rates the engine serves. Below 6.3 kHz the highest notes' periods round
// to no sample at all (8 kHz is the lowest rate in use). Above 384 kHz, the
// highest rate audio interfaces commonly run, nothing is gained: the slowest
// ensemble sweep (0.1 Hz) moves its phase by only four units in the last place
// per sample there, and the rise curve, the ensemble ring and the wavetables
// grow with the rate (a billion hertz asked for 316 MB and 1.4 s).
constexpr float kLowestSampleRate = 8000.0f;
constexpr float kHighestSampleRate = 384000.0f;
// True for a finite rate from kLowestSampleRate to kHighestSampleRate.
bool isServedSampleRate(float sampleRate);
// Everything that depends on the rate; ends with applyProgram(-1). Any rate
// is survived (the shell offers only served ones).
void setupSampleRate(PluginCore& core, float sampleRate);
// The six automatable parameters. Values outside 0..1 are clamped (NaN counts
// as 0); indices outside 0..5 are ignored, and read as 0 with text untouched.
// text needs room for kSettingTextSize (12, dsp/parameters.h) characters.
// applyParameter is prepareParameter followed by publishParameter.
void applyParameter(PluginCore& core, int32_t index, float value);

// A parameter change in the same two halves as a program application: what
// the value rebuilds ("Window" the carrier table, "HPF" and "LPF" a filter
// design) is built first, and the second half only stores and swaps.
struct StagedParameter {
  int32_t index;  // outside 0..5: nothing to publish
  int32_t setting;
  bool carrierBuilt;
  BiquadDesign design;
};
void prepareParameter(PluginCore& core, int32_t index, float value, StagedParameter& staged);
void publishParameter(PluginCore& core, const StagedParameter& staged);
float readParameter(const PluginCore& core, int32_t index, char* text);

}  // namespace corvane
