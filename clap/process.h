// The CLAP binary interface, part four: what one process call hands the
// plug-in (the block's frames, audio buffers and event lists).
#pragma once

#include <cstddef>
#include <cstdint>

#include "clap/events.h"

namespace clap {

struct AudioBuffer {
  float** data32;   // one pointer per channel, or null when 64-bit is used
  double** data64;  // one pointer per channel, or null
  uint32_t channelCount;
  uint32_t latency;
  uint64_t constantMask;  // bit c: channel c holds one value for the whole block
};
static_assert(sizeof(AudioBuffer) == 32);
static_assert(offsetof(AudioBuffer, data64) == 8);
static_assert(offsetof(AudioBuffer, channelCount) == 16);
static_assert(offsetof(AudioBuffer, latency) == 20);
static_assert(offsetof(AudioBuffer, constantMask) == 24);

struct Process {
  int64_t steadyTime;  // -1 when unknown
  uint32_t framesCount;
  const EventTransport* transport;  // null for a free-running host
  const AudioBuffer* audioInputs;
  AudioBuffer* audioOutputs;
  uint32_t audioInputsCount;
  uint32_t audioOutputsCount;
  const InputEvents* inEvents;
  const OutputEvents* outEvents;
};
static_assert(sizeof(Process) == 64);
static_assert(offsetof(Process, framesCount) == 8);
static_assert(offsetof(Process, transport) == 16);
static_assert(offsetof(Process, audioInputs) == 24);
static_assert(offsetof(Process, audioOutputs) == 32);
static_assert(offsetof(Process, audioInputsCount) == 40);
static_assert(offsetof(Process, audioOutputsCount) == 44);
static_assert(offsetof(Process, inEvents) == 48);
static_assert(offsetof(Process, outEvents) == 56);

}  // namespace clap
