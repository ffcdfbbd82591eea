// Placing the MIDI file's events on the sample grid of a render, and packing a
// block's events into the record the plug-in's processEvents reads.
#pragma once

#include <cstdint>
#include <vector>

#include "corvane-render/smf_reader.h"
#include "vst/aeffect.h"

namespace render {

struct ScheduledEvent {
  int64_t frame = 0;
  uint8_t bytes[3] = {0, 0, 0};
};

// The sample at which something `seconds` into the music happens (nearest).
int64_t secondsToFrame(double seconds, double sampleRate);

// Every channel event of the file at its sample, in playing order.
std::vector<ScheduledEvent> scheduleEvents(const SmfFile& file, double sampleRate);

// Storage for one block's events; reused from block to block.
struct EventBatch {
  std::vector<vst::VstMidiEvent> midi;
  std::vector<uint64_t> record;  // VstEvents with as many pointers as events
};

// Fills the batch with `count` events starting at `events`, placed relative to
// `blockStart`, and returns the record to hand to effProcessEvents.
vst::VstEvents* packEvents(EventBatch& batch, const ScheduledEvent* events, size_t count,
                           int64_t blockStart);

}  // namespace render
