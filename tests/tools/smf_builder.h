// Builds Standard MIDI File bytes for tests, down to deliberately broken ones.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace render_test {

using Bytes = std::vector<uint8_t>;

// Seven bits a byte, highest group first, with the top bit set on all but the last: 480 becomes
// 0x83 0x60. Zero still gives one byte.
inline Bytes vlq(uint32_t v) {
  Bytes out{static_cast<uint8_t>(v & 0x7F)};
  while (v >>= 7) out.insert(out.begin(), static_cast<uint8_t>(0x80 | (v & 0x7F)));
  return out;
}

inline void append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

inline void put32(Bytes& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// Values aren't checked, so tests can build headers the reader must refuse. The three fields are
// written high byte first.
inline Bytes header(uint16_t format, uint16_t tracks, uint16_t division) {
  Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
  for (uint16_t v : {format, tracks, division}) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

// A track chunk around raw event bytes (delta times included by the caller).
inline Bytes track(const Bytes& events) {
  Bytes out{'M', 'T', 'r', 'k'};
  // This is the true size, so a chunk with a false length has to be written by hand.
  put32(out, static_cast<uint32_t>(events.size()));
  append(out, events);
  return out;
}

// The bytes go in as they are; leaving out the status byte gives a running-status event.
inline Bytes event(uint32_t delta, std::initializer_list<uint8_t> bytes) {
  Bytes out = vlq(delta);
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// The tempo takes three bytes: 500000 becomes 07 A1 20, and a value above 0xFFFFFF loses its top
// bits.
inline Bytes tempo(uint32_t delta, uint32_t microsPerQuarter) {
  return event(
      delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(microsPerQuarter >> 16),
              static_cast<uint8_t>(microsPerQuarter >> 8), static_cast<uint8_t>(microsPerQuarter)});
}

inline Bytes endOfTrack(uint32_t delta = 0) { return event(delta, {0xFF, 0x2F, 0x00}); }

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) append(out, p);
  return out;
}

}  // namespace render_test
