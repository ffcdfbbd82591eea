// A block's events as the VST 2.4 record the plug-in's processEvents reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "corvane-render/event_schedule.h"
#include "vst/aeffect.h"

namespace render {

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
