#include "corvane-render/event_schedule.h"

#include <cmath>
#include <cstring>

namespace render {
namespace {

// A file's times are whole ticks at whole microseconds per quarter, so a time
// that is not on a sample lies far further from it than this; one that is,
// but comes out a rounding error below it, still lands on it.
constexpr double kOnTheSample = 1e-7;

}  // namespace

int64_t secondsToFrame(double seconds, double sampleRate, EventPlacement placement) {
  // The reader caps a file's length at hours, so this stays far inside int64.
  const double position = seconds * sampleRate;
  return static_cast<int64_t>(placement == EventPlacement::nearest
                                  ? std::floor(position + 0.5)
                                  : std::floor(position + kOnTheSample));
}

std::vector<ScheduledEvent> scheduleEvents(const SmfFile& file, double sampleRate,
                                           EventPlacement placement) {
  std::vector<ScheduledEvent> out;
  out.reserve(file.events.size());
  for (const SmfEvent& e : file.events) {
    ScheduledEvent s;
    s.frame = secondsToFrame(e.seconds, sampleRate, placement);
    std::memcpy(s.bytes, e.bytes, e.size);
    out.push_back(s);
  }
  return out;
}

}  // namespace render
