// Big-endian numbers, as MIDI files and VST preset files store them.
#pragma once

#include <cstdint>

namespace render {

inline uint32_t readBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace render
