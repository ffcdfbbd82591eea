// What a chunk carries after its records besides them: the live filters a host
// set through parameters 4 and 5, which no record holds. A loader that takes
// whole records only never sees it, since it is shorter than one record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/program_record.h"

namespace corvane {

// The live settings the trailer carries (Hz, as the filters hold them).
struct ChunkTrailer {
  float highPass;
  float lowPass;
};

// The layout, little-endian like the records: a four-byte tag, the version,
// the trailer's own length, the settings, and a CRC-32 of everything before
// it. Later versions keep these fields where they are and add theirs before
// the check, so a loader takes what it knows from any version.
constexpr char kTrailerTag[4] = {'C', 'v', 'T', 'r'};
constexpr int32_t kTrailerVersion = 1;
constexpr size_t kTrailerBytes = 24;
static_assert(kTrailerBytes < kRecordSize, "a loader of whole records must not see it");

// What getChunk answers: one record or the twenty, then the trailer.
constexpr int32_t kProgramChunkBytes = kRecordSize + static_cast<int32_t>(kTrailerBytes);
constexpr int32_t kBankChunkBytes =
    kRecordSize * kNumPrograms + static_cast<int32_t>(kTrailerBytes);

// Writes the trailer into out[0 .. kTrailerBytes).
void writeChunkTrailer(const ChunkTrailer& trailer, unsigned char* out);

// Reads the bytes that follow a chunk's last whole record. True, with the
// settings, only when they are exactly one well-formed trailer: the tag, a
// version of 1 or later, a length that is both at least this version's and
// the number of bytes there are, and a check that matches; anything else (a
// legacy chunk's stray remainder, a cut or damaged trailer) is no trailer.
bool readChunkTrailer(const unsigned char* bytes, size_t size, ChunkTrailer& trailer);

// The trailer's check: CRC-32 (the IEEE polynomial, as zip and PNG use it).
uint32_t trailerCheck(const unsigned char* bytes, size_t size);

}  // namespace corvane
