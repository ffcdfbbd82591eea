// Builds a PluginCore the way the shell does (zeroed record, the shell's own
// values, core construction, then the host's first sample rate), so engine
// tests start from what a host would see.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core_construction.h"
#include "engine/engine.h"
#include "engine/midi.h"
#include "engine/render.h"
#include "engine/sample_rate_setup.h"

namespace corvane::testing {

inline void prepareShellValues(PluginCore& core) {
  std::memset(&core, 0, sizeof core);
  core.capabilities = kCapabilityEvents | kCapabilityMidiEvents;
  core.vendorStringLength = 64;
  core.productStringLength = 64;
  core.paramStringLength = 8;
  core.modulePath = "/tmp/Corvane.so";
  core.sampleRate = 44100.0f;
  core.inverseSampleRate = 1.0f / 44100.0f;
  core.blockSize = kBlockLimit;
  for (MidiChannelState& channel : core.midiChannels) resetMidiChannel(channel);
}

// The shell's sample-rate handler: set-up with the old rate still in the core.
inline void setRate(PluginCore& core, float rate) {
  core.inverseSampleRate = 1.0f / rate;
  setupSampleRate(core, rate);
  core.sampleRate = rate;
}

// An owned core; torn down when it goes out of scope.
struct CoreHolder {
  PluginCore core;
  CoreHolder(const CoreHolder&) = delete;
  CoreHolder& operator=(const CoreHolder&) = delete;
  explicit CoreHolder(float rate = 44100.0f, bool withEditor = true) {
    prepareShellValues(core);
    constructed = constructPluginCore(core, withEditor, nullptr);
    if (constructed && rate > 0.0f) setRate(core, rate);
  }
  ~CoreHolder() {
    if (constructed) teardownPluginCore(core);
  }
  Engine& engine() { return *core.engine; }
  ProgramRecord& program() { return *core.engine->currentProgram; }
  bool constructed = false;
};

// Renders n samples through renderBlock and returns the first output.
inline std::vector<float> renderOutput(PluginCore& core, int32_t n) {
  std::vector<float> left(static_cast<size_t>(n > 0 ? n : 1)), right(left.size());
  float* outputs[2] = {left.data(), right.data()};
  renderBlock(core, outputs, n);
  left.resize(static_cast<size_t>(n > 0 ? n : 0));
  return left;
}

inline void noteOn(PluginCore& core, int note, int velocity) {
  processMidi(core, 0x90, static_cast<int16_t>(note), static_cast<int16_t>(velocity));
}
inline void noteOff(PluginCore& core, int note) {
  processMidi(core, 0x80, static_cast<int16_t>(note), 0);
}

// Envelope parameters in the record's units.
inline EnvelopeParams envelope(int8_t keySplit, int8_t keyScaling,
                               std::initializer_list<int> levels, std::initializer_list<int> times,
                               int32_t releaseTime) {
  EnvelopeParams p{};
  p.keySplit = keySplit;
  p.keyScaling = keyScaling;
  int i = 0;
  for (int l : levels) p.levels[i++] = static_cast<int8_t>(l);
  i = 0;
  for (int t : times) p.times[i++] = t;
  p.releaseTime = releaseTime;
  return p;
}

}  // namespace corvane::testing
