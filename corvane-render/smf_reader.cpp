#include "corvane-render/smf_reader.h"
#include "corvane-render/big_endian.h"

#include <algorithm>
#include <cstdio>

#include "corvane-render/text_format.h"

namespace render {
namespace {

constexpr uint32_t kDefaultMicrosPerQuarter = 500000;  // 120 beats per minute
constexpr size_t kChunkHeaderBytes = 8;
constexpr uint32_t kMinHeaderLength = 6;
constexpr int kMaxVlqBytes = 4;
constexpr uint8_t kMetaPrefix = 0xFF;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExContinuation = 0xF7;

uint16_t readBigEndian16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Either a channel message or a tempo change, before the tracks are merged.
struct TrackItem {
  uint64_t tick;
  uint32_t microsPerQuarter;  // 0 for a channel message
  uint16_t track;
  uint8_t bytes[3];
  uint8_t size;
};

// Reading position inside one track chunk.
struct TrackCursor {
  const uint8_t* data;
  size_t size;
  size_t pos;
  int track;
  std::vector<TrackItem>& items;
  size_t maxItems;
};

bool truncated(const TrackCursor& c, std::string& error) {
  error = formatText("track %d is truncated: an event runs past the end of the track (%zu bytes)",
                     c.track, c.size);
  return false;
}

bool readByte(TrackCursor& c, uint8_t& b, std::string& error) {
  if (c.pos >= c.size) return truncated(c, error);
  b = c.data[c.pos++];
  return true;
}

bool readVlq(TrackCursor& c, uint32_t& value, std::string& error) {
  value = 0;
  for (int i = 0; i < kMaxVlqBytes; ++i) {
    uint8_t b = 0;
    if (!readByte(c, b, error)) return false;
    value = (value << 7) | (b & 0x7F);
    if ((b & 0x80) == 0) return true;
  }
  error = formatText("track %d: a variable-length number at byte %zu is longer than 4 bytes",
                     c.track, c.pos - kMaxVlqBytes);
  return false;
}

bool skip(TrackCursor& c, uint32_t length, std::string& error) {
  if (length > c.size - c.pos) return truncated(c, error);
  c.pos += length;
  return true;
}

bool append(TrackCursor& c, const TrackItem& item, std::string& error) {
  if (c.items.size() >= c.maxItems) {
    error = formatText("more than %zu events; the file is too large to play", c.maxItems);
    return false;
  }
  c.items.push_back(item);
  return true;
}

// What one event of a track did to the reading.
enum class EventResult { next, endOfTrack, failed };

// A meta event after its prefix byte: a tempo change becomes an item, the end
// of the track ends the reading, everything else is skipped.
EventResult readMetaEvent(TrackCursor& c, uint64_t tick, std::string& error) {
  uint8_t type = 0;
  uint32_t length = 0;
  if (!readByte(c, type, error) || !readVlq(c, length, error)) return EventResult::failed;
  const size_t start = c.pos;
  if (!skip(c, length, error)) return EventResult::failed;
  if (type == kMetaEndOfTrack) return EventResult::endOfTrack;
  if (type == kMetaTempo && length >= 3) {
    const uint32_t micros =
        (uint32_t{c.data[start]} << 16) | (uint32_t{c.data[start + 1]} << 8) | c.data[start + 2];
    if (!append(c, TrackItem{tick, micros, 0, {0, 0, 0}, 0}, error)) return EventResult::failed;
  }
  return EventResult::next;
}

// The status of a channel message whose first byte has been read: its own, or
// the running status when the byte is data (put back to be read as data).
bool channelStatus(TrackCursor& c, uint8_t first, uint8_t runningStatus, uint8_t& status,
                   std::string& error) {
  status = first;
  if (first < 0x80) {
    // Running status. It is kept across meta and system-exclusive events,
    // which files written by some sequencers rely on.
    if (runningStatus == 0) {
      error = formatText("track %d: data byte 0x%02X at byte %zu has no status byte before it",
                         c.track, first, c.pos - 1);
      return false;
    }
    status = runningStatus;
    --c.pos;
  } else if (first >= 0xF0) {
    error = formatText("track %d: status byte 0x%02X at byte %zu is not allowed in a MIDI file",
                       c.track, first, c.pos - 1);
    return false;
  }
  return true;
}

// The data bytes of a channel message with the given status, appended as an item.
bool readChannelMessage(TrackCursor& c, uint64_t tick, uint8_t status, std::string& error) {
  const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
  TrackItem item{
      tick, 0, static_cast<uint16_t>(c.track), {status, 0, 0}, static_cast<uint8_t>(1 + dataBytes)};
  for (int i = 0; i < dataBytes; ++i) {
    if (!readByte(c, item.bytes[1 + i], error)) return false;
    if (item.bytes[1 + i] >= 0x80) {
      error = formatText("track %d: byte 0x%02X at byte %zu should be a data byte (below 0x80)",
                         c.track, item.bytes[1 + i], c.pos - 1);
      return false;
    }
  }
  return append(c, item, error);
}

// One event after its delta time: a meta event, a system-exclusive message
// (skipped) or a channel message, whose status becomes the running status.
EventResult readEvent(TrackCursor& c, uint64_t tick, uint8_t& runningStatus, std::string& error) {
  uint8_t first = 0;
  if (!readByte(c, first, error)) return EventResult::failed;
  if (first == kMetaPrefix) return readMetaEvent(c, tick, error);
  if (first == kSysExStart || first == kSysExContinuation) {
    uint32_t length = 0;
    if (!readVlq(c, length, error) || !skip(c, length, error)) return EventResult::failed;
    return EventResult::next;
  }
  uint8_t status = 0;
  if (!channelStatus(c, first, runningStatus, status, error)) return EventResult::failed;
  runningStatus = status;
  return readChannelMessage(c, tick, status, error) ? EventResult::next : EventResult::failed;
}

// Appends the track's items; returns false with `error` set on bad data.
bool parseTrack(TrackCursor& c, uint64_t& endTick, std::string& error) {
  uint64_t tick = 0;
  uint8_t runningStatus = 0;
  while (c.pos < c.size) {
    uint32_t delta = 0;
    if (!readVlq(c, delta, error)) return false;
    tick += delta;
    const EventResult result = readEvent(c, tick, runningStatus, error);
    if (result == EventResult::failed) return false;
    if (result == EventResult::endOfTrack) {
      endTick = tick;
      return true;  // anything after the end of the track is not part of it
    }
  }
  // A track without its end-of-track event ends with its last event.
  endTick = tick;
  return true;
}

double secondsInSegment(const TempoChange& segment, int ticksPerQuarter, uint64_t tick) {
  const double ticks = static_cast<double>(tick - segment.tick);
  return segment.seconds +
         ticks * segment.microsPerQuarter / (static_cast<double>(ticksPerQuarter) * 1e6);
}

}  // namespace

double ticksToSeconds(const std::vector<TempoChange>& tempoMap, int ticksPerQuarter,
                      uint64_t tick) {
  if (tempoMap.empty() || ticksPerQuarter <= 0) return 0.0;
  auto next = std::upper_bound(tempoMap.begin(), tempoMap.end(), tick,
                               [](uint64_t t, const TempoChange& c) { return t < c.tick; });
  const TempoChange& segment = next == tempoMap.begin() ? tempoMap.front() : *(next - 1);
  return secondsInSegment(segment, ticksPerQuarter, std::max(tick, segment.tick));
}

namespace {

// The header chunk into out's format, track count and division.
bool parseHeader(const uint8_t* data, size_t size, SmfFile& out, uint32_t& headerLength,
                 std::string& error) {
  if (data == nullptr || size < 4 || std::equal(data, data + 4, "MThd") == false) {
    error = "not a MIDI file (it does not start with \"MThd\")";
    return false;
  }
  if (size < kChunkHeaderBytes + kMinHeaderLength) {
    error = "truncated MIDI header";
    return false;
  }
  headerLength = readBigEndian32(data + 4);
  if (headerLength < kMinHeaderLength) {
    error =
        formatText("bad MIDI header: its length is %u bytes, at least 6 expected", headerLength);
    return false;
  }
  if (headerLength > size - kChunkHeaderBytes) {
    error = "truncated MIDI header";
    return false;
  }
  const uint16_t fileFormat = readBigEndian16(data + 8);
  const uint16_t division = readBigEndian16(data + 12);
  if (fileFormat == 2) {
    error = "MIDI file format 2 (independent sequences) is not supported; use format 0 or 1";
    return false;
  }
  if (fileFormat > 2) {
    error = formatText("unknown MIDI file format %u", fileFormat);
    return false;
  }
  if (division & 0x8000) {
    error = "SMPTE time division is not supported; only ticks per quarter note";
    return false;
  }
  if (division == 0) {
    error = "bad MIDI header: 0 ticks per quarter note";
    return false;
  }
  out.format = fileFormat;
  out.trackCount = readBigEndian16(data + 10);
  out.ticksPerQuarter = division;
  return true;
}

// Every track chunk from pos on into items, as many as the header announces;
// out.lengthTicks becomes the longest track's end.
bool readTracks(const uint8_t* data, size_t size, size_t pos, SmfFile& out,
                std::vector<TrackItem>& items, size_t maxItems, std::string& error) {
  int found = 0;
  while (found < out.trackCount) {
    if (size - pos < kChunkHeaderBytes) {
      error = formatText("truncated file: it ends after %d of the %u tracks its header announces",
                         found, static_cast<unsigned>(out.trackCount));
      return false;
    }
    const bool isTrack = std::equal(data + pos, data + pos + 4, "MTrk");
    const uint32_t length = readBigEndian32(data + pos + 4);
    pos += kChunkHeaderBytes;
    if (length > size - pos) {
      if (isTrack) {
        error = formatText("track %d is truncated: it announces %u bytes but only %zu remain",
                           found, length, size - pos);
      } else {
        error = formatText("truncated file: a chunk at byte %zu runs past the end", pos - 8);
      }
      return false;
    }
    if (isTrack) {
      uint64_t endTick = 0;
      TrackCursor cursor{data + pos, length, 0, found, items, maxItems};
      if (!parseTrack(cursor, endTick, error)) return false;
      out.lengthTicks = std::max(out.lengthTicks, endTick);
      ++found;
    }
    // Chunks of other types are skipped, as the file format asks of readers.
    pos += length;
  }
  return true;
}

// The merged items as out's tempo map and timed events.
void buildTimeline(std::vector<TrackItem>& items, SmfFile& out) {
  // Tracks were appended one after another, so a stable sort by tick keeps the
  // file's order within a track and the track order between equal ticks.
  std::stable_sort(items.begin(), items.end(),
                   [](const TrackItem& a, const TrackItem& b) { return a.tick < b.tick; });

  out.tempoMap.push_back(TempoChange{0, 0.0, kDefaultMicrosPerQuarter});
  for (const TrackItem& item : items) {
    const double seconds = secondsInSegment(out.tempoMap.back(), out.ticksPerQuarter, item.tick);
    if (item.size == 0) {
      if (item.tick == out.tempoMap.back().tick) {
        out.tempoMap.back().microsPerQuarter = item.microsPerQuarter;
      } else {
        out.tempoMap.push_back(TempoChange{item.tick, seconds, item.microsPerQuarter});
      }
      continue;
    }
    SmfEvent event;
    event.tick = item.tick;
    event.seconds = seconds;
    std::copy(item.bytes, item.bytes + 3, event.bytes);
    event.size = item.size;
    event.track = item.track;
    out.events.push_back(event);
  }
}

}  // namespace

bool parseSmf(const uint8_t* data, size_t size, SmfFile& out, std::string& error,
              const SmfLimits& limits) {
  out = SmfFile{};
  uint32_t headerLength = 0;
  if (!parseHeader(data, size, out, headerLength, error)) return false;
  std::vector<TrackItem> items;
  if (!readTracks(data, size, kChunkHeaderBytes + headerLength, out, items, limits.maxEvents,
                  error))
    return false;
  buildTimeline(items, out);
  out.lengthSeconds = ticksToSeconds(out.tempoMap, out.ticksPerQuarter, out.lengthTicks);
  if (!(out.lengthSeconds <= limits.maxSeconds)) {
    error = formatText("the file lasts %.1f hours; at most %.1f hours are accepted",
                       out.lengthSeconds / 3600.0, limits.maxSeconds / 3600.0);
    out.events.clear();
    return false;
  }
  return true;
}

}  // namespace render
