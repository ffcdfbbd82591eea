// Standard MIDI File reader: a pure function from bytes to timed channel
// events. Timing is kept independent of any sample rate (ticks, plus seconds
// through the file's tempo map), so the same events can be scheduled at any rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace render {

// One channel message (note, controller, program change, pressure, bend).
struct SmfEvent {
  uint64_t tick = 0;
  double seconds = 0.0;
  uint8_t bytes[3] = {0, 0, 0};
  uint8_t size = 0;  // 2 or 3
  uint16_t track = 0;
};

// A tempo in force from `tick` (and `seconds`) on.
struct TempoChange {
  uint64_t tick = 0;
  double seconds = 0.0;
  uint32_t microsPerQuarter = 500000;
};

struct SmfFile {
  int format = 0;
  int trackCount = 0;
  int ticksPerQuarter = 0;
  std::vector<SmfEvent> events;       // every track merged, in playing order
  std::vector<TempoChange> tempoMap;  // starts with the tempo at tick 0
  uint64_t lengthTicks = 0;           // the latest end of any track
  double lengthSeconds = 0.0;
};

// Bounds that keep hostile files from exhausting memory or time.
struct SmfLimits {
  size_t maxEvents = 4000000;        // channel events and tempo changes together
  double maxSeconds = 3.0 * 3600.0;  // longer files are refused
};

// Parses a whole file. On failure returns false and sets `error` to a sentence
// naming the problem (without the file name, which the caller adds).
bool parseSmf(const uint8_t* data, size_t size, SmfFile& out, std::string& error,
              const SmfLimits& limits = SmfLimits{});

// Seconds at `tick` under a tempo map as parseSmf builds it.
double ticksToSeconds(const std::vector<TempoChange>& tempoMap, int ticksPerQuarter, uint64_t tick);

}  // namespace render
