#include "corvane-render/event_schedule.h"

#include <cmath>
#include <cstring>

namespace render {
int64_t secondsToFrame(double seconds, double sampleRate) {
  // The reader caps a file's length at hours, so this stays far inside int64.
  return static_cast<int64_t>(std::floor(seconds * sampleRate + 0.5));
}

std::vector<ScheduledEvent> scheduleEvents(const SmfFile& file, double sampleRate) {
  std::vector<ScheduledEvent> out;
  out.reserve(file.events.size());
  for (const SmfEvent& e : file.events) {
    ScheduledEvent s;
    s.frame = secondsToFrame(e.seconds, sampleRate);
    std::memcpy(s.bytes, e.bytes, e.size);
    out.push_back(s);
  }
  return out;
}

}  // namespace render
