#include "engine/midi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/numeric.h"
#include "dsp/single_math.h"
#include "engine/engine.h"
#include "engine/envelope.h"
#include "engine/midi_codes.h"
#include "engine/parameter_table.h"

namespace corvane {

namespace {

constexpr float kInv8192 = 1.0f / 8192.0f;  // a bend step as a share of half the range
constexpr float kPanLeftStep = 1.02f / 63.0f;
constexpr float kPanRightStep = 1.0f / 64.0f;
constexpr int kPanCentre = 63;
constexpr int32_t kBendCentre = 8192;
constexpr uint8_t kDataMask = 0x7F;

constexpr int32_t kLfoCentreNote = 64;
constexpr float kInv63 = 1.0f / 63.0f;
// Not 1/25 rounded (0.039999999f): the design's figure, one unit in the last
// place above it, kept so that every note's LFO speed stays as it is.
constexpr float kLfoKeyFactor = 0.040000003f;
constexpr float kLfoBaseFactor = 0.2f;  // at the centre note the LFO runs at 0.2 x lfoRate Hz

constexpr int32_t kVelocityNeutral = 90;
constexpr float kInv37 = 1.0f / static_cast<float>(127 - kVelocityNeutral);
// velTimeAmount and velocity can meet exactly where the time factor is 0; its
// reciprocal would not be finite. The factor is kept this far from 0.
constexpr float kMinTimeFactor = 1.0e-6f;
constexpr float kPeakPull = 0.8f / 127.0f;

constexpr float kRampsPerSecond = 20.0f;  // a ramp reaches its target in 50 ms
// Controllers 20 and 21 span the same settings as the two parameters.
constexpr float kModulationPerValue = kParameterTable[kParamModulation].mapping.span / 127.0f;
constexpr float kAttackPerValue = kParameterTable[kParamAttack].mapping.span / 127.0f;
constexpr float kAttackBottom = -kParameterTable[kParamAttack].mapping.bottom;

void setPan(MidiChannelState& channel, int value) {
  if (value == kPanCentre) {
    channel.firstOutputGain = 1.0f;
    channel.secondOutputGain = 1.0f;
  } else if (value < kPanCentre) {
    channel.firstOutputGain = 1.0f;
    channel.secondOutputGain = static_cast<float>(value) * kPanLeftStep;
  } else {
    channel.firstOutputGain = 1.0f - static_cast<float>(value - kPanCentre) * kPanRightStep;
    channel.secondOutputGain = 1.0f;
  }
}

// Linear from 1/bendRange at 0 through 1 at the centre to almost bendRange.
float bendFactorFor(int32_t bend, float bendRange) {
  if (bend > kBendCentre)
    return 1.0f + static_cast<float>(bend - kBendCentre) * kInv8192 * (bendRange - 1.0f);
  if (bend == kBendCentre) return 1.0f;
  const float lowest = bendRange == 0.0f ? 1.0f : 1.0f / bendRange;
  return lowest + (1.0f - lowest) * static_cast<float>(bend) * kInv8192;
}

// A controller's share of the channel record.
void channelController(MidiChannelState& channel, int number, int value, bool& releaseHeld) {
  switch (number) {
    case kControllerDataEntry:
      // Only the pitch-bend sensitivity parameter (0/0) is understood.
      if (channel.rpnLsb == 0 && channel.rpnMsb == 0)
        channel.bendRange = powSingle(2.0f, static_cast<float>(value) * kInv12);
      break;
    case kControllerVolume:
      channel.volume = static_cast<float>(value) * kInv127;
      break;
    case kControllerPan:
      setPan(channel, value);
      break;
    case kControllerExpression:
      channel.expression = static_cast<float>(value) * kInv127;
      break;
    case kControllerRpnLsb:
      channel.rpnLsb = static_cast<int8_t>(value);
      break;
    case kControllerRpnMsb:
      channel.rpnMsb = static_cast<int8_t>(value);
      break;
    case kControllerAllSoundOff:
    case kControllerAllNotesOff:
      releaseHeld = true;
      break;
    default:
      break;
  }
}

bool isDataByte(int16_t value) { return value >= 0 && value <= 127; }

int8_t clampToInt8(int32_t value) {
  return static_cast<int8_t>(std::clamp(value, int32_t{INT8_MIN}, int32_t{INT8_MAX}));
}

int32_t scaleTime(int32_t time, float factor) {
  return truncToInt32(static_cast<float>(time) * factor);
}

// The peak of an envelope grows with the time scale and sinks towards the
// level after it as velocity falls.
int8_t velocityScaledPeak(const EnvelopeParams& params, float timeScale, int32_t velocity) {
  const int32_t peak = params.levels[1];
  const int32_t after = params.levels[2];
  float c = static_cast<float>(peak - after) * timeScale + static_cast<float>(after);
  c = std::min(c, 127.0f);
  const int32_t ci = truncToInt32(c);
  const float pulled = static_cast<float>(ci) - static_cast<float>(ci - after) * kPeakPull *
                                                    static_cast<float>(127 - velocity);
  return clampToInt8(truncToInt32(pulled));
}

// Glides a ramp to a new target in sampleRate/20 samples. Without a usable
// rate there is no glide: the ramp jumps, rather than running on a step that
// is infinite or not a number.
void setRampTarget(Ramp& ramp, float target, float sampleRate) {
  const float perSample = kRampsPerSecond / sampleRate;
  ramp.target = target;
  const float step = (target - ramp.current) * perSample;
  if (std::isfinite(step)) {
    ramp.step = step;
  } else {
    ramp.current = target;
    ramp.step = 0.0f;
  }
}

void releaseNote(Engine& engine, int32_t note) {
  for (Voice& voice : engine.voices) {
    if (voice.state == kVoiceHeld && voice.note == note) {
      voice.state = kVoiceReleased;
      voice.elapsed = 0;
    }
  }
}

// The voice LFO's phase step for a note: the program's rate, scaled by how far
// the note lies from the centre note.
float lfoStep(const PluginCore& core, const ProgramRecord& program, int32_t note,
              float tableLength) {
  const int32_t fromCentre = note - kLfoCentreNote;
  const float keyFactor = fromCentre > 0 ? kInv63 : 1.0f / static_cast<float>(note);
  const float h = static_cast<float>(program.lfoRate) / core.sampleRate * tableLength;
  const float step =
      keyFactor * h * (static_cast<float>(fromCentre) * kLfoKeyFactor) + h * kLfoBaseFactor;
  // A rate of 0 would leave a step that is not finite; the LFO then stands still.
  return std::isfinite(step) ? step : 0.0f;
}

// How velocity stretches the decays: 1 at the neutral velocity, kept away from 0.
float velocityTimeFactor(const ProgramRecord& program, int32_t velocity) {
  const int32_t offset = velocity - kVelocityNeutral;
  const float s = offset > 0 ? static_cast<float>(offset) * kInv37
                             : static_cast<float>(offset) * (1.0f / static_cast<float>(velocity));
  const float timeFactor = static_cast<float>(program.velTimeAmount) * kPercent * s + 1.0f;
  return std::fabs(timeFactor) < kMinTimeFactor ? kMinTimeFactor : timeFactor;
}

// The note's amplitude, pitch and modulation-depth envelopes: the program's,
// with the attack scale, the velocity's time factor and peaks, and the
// sustain stretch applied.
void noteEnvelopes(const ProgramRecord& program, int32_t velocity, EnvelopeParams (&out)[3]) {
  const float timeScale = static_cast<float>(int32_t{program.attackScale} + 100) * kPercent;
  const float timeFactor = velocityTimeFactor(program, velocity);
  const float inverseTimeFactor = 1.0f / timeFactor;

  EnvelopeParams& amplitude = out[0];
  amplitude = program.envelopes[0];
  amplitude.times[0] = scaleTime(amplitude.times[0], timeScale);
  amplitude.times[1] = scaleTime(scaleTime(amplitude.times[1], inverseTimeFactor), timeScale);
  amplitude.times[2] = scaleTime(scaleTime(amplitude.times[2], inverseTimeFactor), timeScale);
  amplitude.levels[1] = velocityScaledPeak(amplitude, timeScale, velocity);
  amplitude.times[3] = truncToInt32((static_cast<float>(program.sustainStretch) * kPercent + 1.0f) *
                                    static_cast<float>(amplitude.times[3]));

  EnvelopeParams& pitch = out[1];
  pitch = program.envelopes[1];
  pitch.times[0] = scaleTime(pitch.times[0], timeScale);
  pitch.times[1] = scaleTime(scaleTime(pitch.times[1], timeFactor), timeScale);
  pitch.times[2] = scaleTime(scaleTime(pitch.times[2], timeFactor), timeScale);

  EnvelopeParams& depth = out[2];
  depth = program.envelopes[2];
  for (int j = 0; j < 3; ++j) depth.times[j] = scaleTime(depth.times[j], timeScale);
  depth.levels[1] = velocityScaledPeak(depth, timeScale, velocity);
}

void startNote(PluginCore& core, int32_t v, int32_t note, int32_t velocity) {
  Engine& engine = *core.engine;
  Voice& voice = engine.voices[v];
  const ProgramRecord& program = *engine.currentProgram;

  VoiceLfo& lfo = engine.voiceLfo[v];
  lfo.phase = 0.0f;
  lfo.step = lfoStep(core, program, note, static_cast<float>(engine.tableLength));

  voice.pmPhase = 0.0f;
  voice.carrierPhase = 0.0f;

  EnvelopeParams envelopes[3];
  noteEnvelopes(program, velocity, envelopes);
  for (int e = 0; e < 3; ++e)
    prepareEnvelope(voice, envelopes[e], e, engine.curveTable, engine.curveLength);

  voice.note = static_cast<int8_t>(note);
  voice.state = kVoiceHeld;
  voice.velocity = static_cast<int8_t>(velocity);
  voice.elapsed = 0;
}

void noteOn(PluginCore& core, int32_t note, int32_t velocity) {
  Engine& engine = *core.engine;
  for (int32_t v = 0; v < kNumVoices; ++v) {
    Voice& voice = engine.voices[v];
    if (voice.note == note) {
      if (voice.state == kVoiceHeld) {
        voice.state = kVoiceReleased;
        voice.elapsed = 0;
      }
      continue;
    }
    if (voice.state == kVoiceIdle) {
      startNote(core, v, note, velocity);
      return;
    }
  }
}

void controller(PluginCore& core, int16_t number, int16_t value) {
  Engine& engine = *core.engine;
  const MidiChannelState& first = core.midiChannels[0];
  const float data = static_cast<float>(std::clamp<int16_t>(value, 0, 127));
  switch (number) {
    case kControllerVolume:
    case kControllerExpression:
      setRampTarget(engine.gainRamp, first.volume * first.expression, core.sampleRate);
      break;
    case kControllerModulation:
      engine.currentProgram->modDepth = clampToInt8(truncToInt32(data * kModulationPerValue));
      break;
    case kControllerAttack:
      engine.currentProgram->attackScale =
          clampToInt8(truncToInt32(data * kAttackPerValue - kAttackBottom));
      break;
    default:
      break;
  }
}

}  // namespace

ChannelMessage updateChannel(MidiChannelState& channel, uint8_t status, uint8_t data1,
                             uint8_t data2) {
  // The note table has 128 entries and MIDI data bytes are 7 bits: a byte with
  // the top bit set is taken as its low seven.
  const int d1 = data1 & kDataMask;
  const int d2 = data2 & kDataMask;
  ChannelMessage message{status & 0xF0, d1, d2, false};
  switch (message.kind) {
    case kNoteOff:
      channel.noteVelocity[d1] = 0;
      break;
    case kNoteOn:
      channel.noteVelocity[d1] = static_cast<uint8_t>(d2);
      break;
    case kController:
      channelController(channel, d1, d2, message.releaseHeld);
      break;
    case kPitchBend:
      message.data1 = d1 + 128 * d2;
      channel.bendFactor = bendFactorFor(message.data1, channel.bendRange);
      break;
    default:
      break;
  }
  return message;
}

int32_t processMidi(PluginCore& core, int32_t status, int16_t data1, int16_t data2) {
  if (core.engine == nullptr) return 0;
  switch (status) {
    case kNoteOn:
      // Note and velocity index tables and live in signed bytes: anything that
      // is not a MIDI data byte is no note.
      if (!isDataByte(data1) || !isDataByte(data2)) break;
      if (data2 == 0) {
        releaseNote(*core.engine, data1);
      } else {
        noteOn(core, data1, data2);
      }
      break;
    case kNoteOff:
      if (isDataByte(data1)) releaseNote(*core.engine, data1);
      break;
    case kController:
      controller(core, data1, data2);
      break;
    case kPitchBend:
      setRampTarget(core.engine->bendRamp, core.midiChannels[0].bendFactor, core.sampleRate);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace corvane
