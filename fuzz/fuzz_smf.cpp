// corvane-render's Standard MIDI File reader on arbitrary bytes. Besides
// surviving, a file it accepts must honour what the reader promises its
// caller, since the render loop schedules blocks from these numbers: events in
// playing order with finite, non-decreasing times, only channel messages of two
// or three bytes, a tempo map that starts at tick 0, and a length that covers
// every event.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "corvane-render/smf_reader.h"

namespace {

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "accepted file breaks the reader's promise: %s\n", what);
  std::abort();
}

void checkAccepted(const render::SmfFile& file) {
  if (file.tempoMap.empty() || file.tempoMap.front().tick != 0)
    broken("tempo map must start at tick 0");
  for (size_t i = 1; i < file.tempoMap.size(); ++i) {
    if (file.tempoMap[i].tick < file.tempoMap[i - 1].tick) broken("tempo map out of order");
  }
  if (!std::isfinite(file.lengthSeconds) || file.lengthSeconds < 0.0) broken("length in seconds");
  double lastSeconds = 0.0;
  uint64_t lastTick = 0;
  for (const render::SmfEvent& event : file.events) {
    if (event.tick < lastTick) broken("events out of tick order");
    if (!std::isfinite(event.seconds) || event.seconds < lastSeconds) broken("event times");
    if (event.size != 2 && event.size != 3) broken("event size");
    if (event.bytes[0] < 0x80 || event.bytes[0] >= 0xF0) broken("not a channel message");
    if (event.tick > file.lengthTicks) broken("event past the file's length");
    lastTick = event.tick;
    lastSeconds = event.seconds;
  }
  const double atEnd =
      render::ticksToSeconds(file.tempoMap, file.ticksPerQuarter, file.lengthTicks);
  if (!std::isfinite(atEnd)) broken("ticksToSeconds at the end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  render::SmfFile file;
  std::string error;
  if (render::parseSmf(data, size, file, error)) {
    checkAccepted(file);
  } else if (error.empty()) {
    broken("a refused file must say why");
  }
  // Tight limits take the refusal paths that ordinary inputs never reach.
  render::SmfLimits tight;
  tight.maxEvents = 16;
  tight.maxSeconds = 2.0;
  render::SmfFile small;
  if (render::parseSmf(data, size, small, error, tight)) {
    checkAccepted(small);
    // The map's first entry is the default tempo, not an item of the file.
    if (small.events.size() + small.tempoMap.size() > tight.maxEvents + 1) broken("event limit");
    if (!(small.lengthSeconds <= tight.maxSeconds)) broken("length limit");
  }
  return 0;
}
