/*
 * Moves the two filter settings to and from the trailer's bytes by copying at fixed offsets. The
 * writer fills every field before computing the check over them; the reader leaves the caller's
 * struct untouched until every test has passed.
 */
#include "core/chunk_trailer.h"

#include <cstring>

namespace corvane {

namespace {

constexpr size_t kVersionOffset = 4;
constexpr size_t kLengthOffset = 8;
constexpr size_t kHighPassOffset = 12;
constexpr size_t kLowPassOffset = 16;
constexpr size_t kCheckBytes = 4;
static_assert(kLowPassOffset + sizeof(float) + kCheckBytes == kTrailerBytes);

// Copied rather than read through a cast pointer, since the bytes may start at any alignment.
template <typename T>
T readAt(const unsigned char* bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

template <typename T>
void writeAt(unsigned char* bytes, size_t offset, T value) {
  std::memcpy(bytes + offset, &value, sizeof value);
}

}  // namespace

uint32_t trailerCheck(const unsigned char* bytes, size_t size) {
  constexpr uint32_t kPolynomial = 0xEDB88320u;
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    // The subtraction gives all ones when the low bit is set, else zero, so the polynomial applies
    // without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (kPolynomial & (0u - (crc & 1u)));
  }
  return ~crc;
}

void writeChunkTrailer(const ChunkTrailer& trailer, unsigned char* out) {
  std::memcpy(out, kTrailerTag, sizeof kTrailerTag);
  writeAt(out, kVersionOffset, kTrailerVersion);
  writeAt(out, kLengthOffset, static_cast<int32_t>(kTrailerBytes));
  writeAt(out, kHighPassOffset, trailer.highPass);
  writeAt(out, kLowPassOffset, trailer.lowPass);
  // Must stay last: it covers bytes 0 to 19 and lands at 20.
  writeAt(out, kTrailerBytes - kCheckBytes, trailerCheck(out, kTrailerBytes - kCheckBytes));
}

bool readChunkTrailer(const unsigned char* bytes, size_t size, ChunkTrailer& trailer) {
  if (bytes == nullptr || size < kTrailerBytes) return false;
  if (std::memcmp(bytes, kTrailerTag, sizeof kTrailerTag) != 0) return false;
  if (readAt<int32_t>(bytes, kVersionOffset) < kTrailerVersion) return false;
  const auto length = readAt<int32_t>(bytes, kLengthOffset);
  // The first comparison rejects negative lengths before the cast makes them huge.
  if (length < static_cast<int32_t>(kTrailerBytes) || static_cast<size_t>(length) != size) {
    return false;
  }
  // Found from the actual size: a 32-byte trailer keeps its check at 28.
  const size_t checked = size - kCheckBytes;
  if (readAt<uint32_t>(bytes, checked) != trailerCheck(bytes, checked)) return false;
  trailer.highPass = readAt<float>(bytes, kHighPassOffset);
  trailer.lowPass = readAt<float>(bytes, kLowPassOffset);
  return true;
}

}  // namespace corvane
