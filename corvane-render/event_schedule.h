// Placing the MIDI file's events on the sample grid of a render.
#pragma once

#include <cstdint>
#include <vector>

#include "corvane-render/smf_reader.h"

namespace render {

struct ScheduledEvent {
  int64_t frame = 0;
  uint8_t bytes[3] = {0, 0, 0};
};

// Where something that falls between two samples lands.
enum class EventPlacement {
  nearest,  // the nearer sample
  floor,    // the sample before, as Ardour places a region's events
};

// The sample at which something `seconds` into the music happens.
int64_t secondsToFrame(double seconds, double sampleRate,
                       EventPlacement placement = EventPlacement::nearest);

// Every channel event of the file at its sample, in playing order.
std::vector<ScheduledEvent> scheduleEvents(const SmfFile& file, double sampleRate,
                                           EventPlacement placement = EventPlacement::nearest);

}  // namespace render
