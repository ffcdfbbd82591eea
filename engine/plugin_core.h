// The fixed core record inside the plug-in object: descriptor header, host
// facing state, MIDI channel state and the engine it owns. The editor's state
// is the editor's (editor/editor_state.h).
#pragma once

#include <cstdint>

namespace corvane {

struct Engine;
struct PluginCore;
// The layer that owns a core says what this is (the plug-in shell: the object
// that holds the core and its handshake); the engine only carries it.
struct CoreContext;

// What the shell keeps per MIDI channel from the stream. Only channel 1's
// record reaches the engine.
struct MidiChannelState {
  uint8_t noteVelocity[128];  // velocity of the last note-on; 0 when not held
  float volume;               // controller 7 / 127
  float expression;           // controller 11 / 127
  float firstOutputGain;      // pan (controller 10)
  float secondOutputGain;
  float bendFactor;  // 1.0 at centre
  float bendRange;   // ratio at full bend
  int8_t rpnLsb;     // controller 100
  int8_t rpnMsb;     // controller 101
};

// Sets the defaults every channel starts with.
void resetMidiChannel(MidiChannelState& channel);
// Every channel of the core as construction leaves them (channel 1 has a
// bend range of its own).
void resetMidiChannels(PluginCore& core);

// The callback for presses, releases and drops on the editor's callback controls
// (the sound-design loader).
using ControlCallback = void (*)(PluginCore* core, int32_t paramIndex, uint32_t message,
                                 PluginCore* sameCore);

struct PluginCore {
  // Descriptor header.
  int32_t uniqueId;
  int32_t vendorVersion;
  int32_t capabilities;  // bit 0 receiveVstEvents, bit 1 receiveVstMidiEvent, bit 2 editor
  int32_t numPrograms;
  int32_t numParams;
  int32_t currentProgramNumber;
  uint8_t numInputs;
  uint8_t numOutputs;
  uint8_t vendorStringLength;
  uint8_t productStringLength;
  uint8_t paramStringLength;
  uint8_t isSynth;
  uint8_t programChunks;
  const char* modulePath;  // full file name of the plug-in library
  // Host-facing state.
  const char* const* strings;  // effect name, vendor, product, then (name, label) x 6
  float sampleRate;
  float inverseSampleRate;
  int32_t blockSize;
  MidiChannelState midiChannels[16];
  float* paramCache;  // one per parameter
  Engine* engine;
  ControlCallback controlCallback;
  // Where the control callback finds the rest of the plug-in (its update
  // handshake, its host); null until the owner sets it.
  CoreContext* context;
};

constexpr int kNumStrings = 15;
// The effect name, vendor and product come first; then each parameter has its
// name and, right after it, its unit label.
constexpr int kFirstParameterString = 3;
constexpr int parameterNameEntry(int index) { return kFirstParameterString + 2 * index; }
constexpr int parameterLabelEntry(int index) { return parameterNameEntry(index) + 1; }
constexpr int kCapabilityEvents = 1 << 0;
constexpr int kCapabilityMidiEvents = 1 << 1;
constexpr int kCapabilityEditor = 1 << 2;

}  // namespace corvane
