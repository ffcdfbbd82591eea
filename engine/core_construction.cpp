/*
 * Builds the sound engine inside a zeroed core and takes it down again. constructPluginCore fills
 * the core's header, allocates the engine, resets the MIDI channels, copies the factory programs
 * and then prepares voices, filters and effects. The programs must be in place before the filters,
 * which start from the first program's cutoffs, and core.sampleRate must be set before the call.
 * Teardown and the failures after allocation share destroyEngine, so a new owned member has to be
 * released there. The note frequency table belongs to the module, not to an engine.
 */
#include "engine/core_construction.h"

#include <cstring>

#include "dsp/biquad.h"
#include "dsp/ensemble.h"
#include "dsp/level_delay.h"
#include "dsp/parameters.h"
#include "dsp/single_math.h"
#include "dsp/storage.h"
#include "dsp/waveshaper.h"
#include "engine/engine.h"
#include "engine/host_strings.h"
#include "engine/midi_codes.h"
#include "engine/sound_kernels.h"
#include "engine/wavetable_storage.h"

namespace corvane {

float noteFrequency[128];

namespace {

constexpr int32_t kVendorVersion = 201;
constexpr int32_t kUniqueId = 0x7176727A;  // "qvrz"
constexpr uint8_t kNumAudioChannels = 2;
constexpr float kFirstChannelBendRange = 1.09f;  // about 1.5 semitones
constexpr float kDefaultBendRange = 2.0f;
constexpr float kMainFilterQ = 0.9f;
constexpr float kBandFilterFrequency = 1500.0f;
constexpr float kBandFilterOctaves = 0.3f;
constexpr float kEnsembleSweepRate = 5.0f;
constexpr float kEnsembleBaseDelay = 0.01f;
constexpr float kEnsembleDepth = 0.5f;

void computeNoteFrequencies() {
  for (int n = 0; n < 128; ++n) {
    // Equal temperament around note 69, where the exponent is 0 and the result 440 Hz. Twelve
    // notes up doubles it: note 81 gives 880 Hz, note 57 gives 220 Hz.
    noteFrequency[n] = 440.0f * powSingle(2.0f, static_cast<float>(n - 69) * kInv12);
  }
}

void releaseVoiceArrays(Voice& voice) {
  releaseBlock(voice.envelopes);
  releaseBlock(voice.levels);
  releaseBlock(voice.heldLevels);
  voice.envelopes = nullptr;
  voice.levels = nullptr;
  voice.heldLevels = nullptr;
  // With a count of 0, prepareEnvelope and stepEnvelope refuse every index, so neither touches the
  // null arrays.
  voice.envelopeCount = 0;
}

bool allocateVoiceArrays(Voice& voice) {
  // Frees what an earlier call allocated. On a fresh voice the pointers are still null from the
  // zeroed engine, so releaseBlock has to accept null.
  releaseVoiceArrays(voice);
  voice.envelopes = allocateArray<PreparedEnvelope>(kNumEnvelopes);
  voice.levels = allocateArray<float>(kNumEnvelopes);
  voice.heldLevels = allocateArray<float>(kNumEnvelopes);
  if (voice.envelopes == nullptr || voice.levels == nullptr || voice.heldLevels == nullptr) {
    releaseVoiceArrays(voice);
    return false;
  }
  // Set only once all three arrays exist; a partial allocation is undone above and leaves the
  // count at 0.
  voice.envelopeCount = kNumEnvelopes;
  return true;
}

// Frees everything the engine owns, in reverse order of its members, after the
// tables; safe on an engine that was only partly built.
void destroyEngine(Engine* engine) {
  if (engine == nullptr) return;
  releaseTableStorage(*engine);
  releaseBlock(engine->curveTable);
  engine->curveTable = nullptr;
  freeLevelDelay(engine->levelDelayLine);
  freeEnsemble(engine->ensemble);
  for (int v = kNumVoices - 1; v >= 0; --v) releaseVoiceArrays(engine->voices[v]);
  freeWaveshaper(engine->shaper);
  releaseBlock(engine);
}

}  // namespace

void resetMidiChannel(MidiChannelState& channel) {
  std::memset(channel.noteVelocity, 0, sizeof channel.noteVelocity);
  channel.volume = 1.0f;
  channel.expression = 1.0f;
  channel.firstOutputGain = 1.0f;
  channel.secondOutputGain = 1.0f;
  channel.bendFactor = 1.0f;
  channel.bendRange = kDefaultBendRange;
  channel.rpnLsb = 0;
  channel.rpnMsb = 0;
}

void resetMidiChannels(PluginCore& core) {
  for (MidiChannelState& channel : core.midiChannels) resetMidiChannel(channel);
  // Must follow the loop, which gives this channel the default 2.0 too. Calling resetMidiChannel
  // alone on it leaves 2.0, not 1.09.
  core.midiChannels[0].bendRange = kFirstChannelBendRange;
}

bool constructPluginCore(PluginCore& core, bool withEditor, ControlCallback loader) {
  // Header.
  if (withEditor) core.capabilities |= kCapabilityEditor;
  core.strings = kHostStrings.entries;
  core.vendorVersion = kVendorVersion;
  core.numPrograms = kNumPrograms;
  core.numParams = kNumParameters;
  core.uniqueId = kUniqueId;
  core.numInputs = kNumAudioChannels;
  core.numOutputs = kNumAudioChannels;
  core.isSynth = 1;
  core.programChunks = 1;

  // The engine, empty: zeroed storage already holds null pointers, zero voices
  // and zero filter state; the effects get their own initial state.
  core.engine = nullptr;
  auto* engine = allocateArray<Engine>(1);
  if (engine == nullptr) return false;
  // These three come before anything that can fail, because destroyEngine frees the shaper, the
  // ensemble and the delay line even when a voice allocation stops construction early.
  initWaveshaper(engine->shaper);
  initEnsemble(engine->ensemble);
  initLevelDelay(engine->levelDelayLine);

  core.engine = engine;
  core.controlCallback = loader;

  resetMidiChannels(core);

  engine->gainRamp = kRampAtRest;
  engine->bendRamp = kRampAtRest;

  for (int p = 0; p < kNumPrograms; ++p) {
    engine->programs[p] = kFactoryPrograms[p];
    // Stamped after the copy, since the assignment replaces the whole record, header included.
    stampRecordHeader(engine->programs[p]);
  }

  // Points into the engine's own array, so it is never freed separately.
  engine->currentProgram = &engine->programs[0];
  engine->kernels = &defaultKernels();
  engine->sampleRate = core.sampleRate;
  engine->carrierTable = engine->modulatorTable = engine->lfoTable = engine->curveTable = nullptr;

  // Once per module: other instances may be reading the table on their own
  // threads, and every construction would write the same values.
  static const bool noteFrequenciesReady = (computeNoteFrequencies(), true);
  (void)noteFrequenciesReady;

  for (Voice& voice : engine->voices) {
    // The guard avoids dividing by zero; without a rate usPerSample keeps its zeroed value. At
    // 48000 Hz it is about 20.83.
    if (core.sampleRate != 0.0f) voice.usPerSample = usPerSampleAt(core.sampleRate);
    voice.state = kVoiceIdle;
    voice.velocity = 0;
    voice.elapsed = 0;
    if (!allocateVoiceArrays(voice)) {
      // Covers voices on both sides of the failure: earlier ones own arrays, while this one and
      // the later ones hold nulls.
      destroyEngine(engine);
      core.engine = nullptr;
      return false;
    }
  }

  const ProgramRecord& first = engine->programs[0];
  initBiquad(engine->highPass, kHighPass, first.hpfFreq, kMainFilterQ);
  initBiquad(engine->lowPass, kLowPass, first.lpfFreq, kMainFilterQ);
  initBiquad(engine->bandFilter, kBandPass, kBandFilterFrequency, kBandFilterOctaves);

  engine->ensemble.sweepRate = kEnsembleSweepRate;
  engine->ensemble.baseDelay = kEnsembleBaseDelay;
  engine->ensemble.depth = kEnsembleDepth;

  if (!buildWaveshaper(engine->shaper)) {
    destroyEngine(engine);
    // Cleared because the engine is already freed; a later teardownPluginCore would otherwise free
    // it a second time.
    core.engine = nullptr;
    return false;
  }
  return true;
}

void teardownPluginCore(PluginCore& core) {
  destroyEngine(core.engine);
  // Makes a repeated teardown harmless, as destroyEngine returns at once on null.
  core.engine = nullptr;
}

}  // namespace corvane
