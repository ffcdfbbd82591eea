// The instrument's state as bytes, the opaque chunks hosts store: program
// records laid end to end, one for a program chunk and all twenty for a bank,
// then a short trailer of the live settings no record holds. The first
// record's header is the chunk's only identification.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/chunk_trailer.h"
#include "core/instrument.h"

namespace corvane {

namespace {

constexpr int32_t kHeaderBytes = static_cast<int32_t>(offsetof(ProgramRecord, name));
constexpr size_t kMagicPrefixLength = 6;

int32_t readInt32(const unsigned char* bytes, size_t offset) {
  int32_t value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

// The header tests in their fixed order; only the first record is looked at.
bool headerAccepted(const PluginCore& core, const unsigned char* bytes) {
  int32_t size = readInt32(bytes, offsetof(ProgramRecord, recordSize));
  if (size != kRecordSize) return false;
  if (readInt32(bytes, offsetof(ProgramRecord, recordFormat)) != kRecordFormat) return false;
  if (readInt32(bytes, offsetof(ProgramRecord, recordSizeCheck)) != ~size) return false;
  if (core.strings == nullptr || core.strings[0] == nullptr) return false;
  const char* magic = reinterpret_cast<const char*>(bytes + offsetof(ProgramRecord, magic));
  return std::strncmp(magic, core.strings[0], kMagicPrefixLength) == 0;
}

}  // namespace

int32_t Instrument::stateSize(StateKind kind) const {
  return kind == StateKind::program ? kProgramChunkBytes : kBankChunkBytes;
}

// From the host view: the records as the engine's owner last published them
// (the audio thread writes the live ones, controllers 20 and 21).
int32_t Instrument::saveState(StateKind kind, void* buffer, int32_t capacity) {
  const int32_t size = stateSize(kind);
  if (buffer == nullptr || capacity < size || core.engine == nullptr) return 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  HostView seen;
  readView(seen);
  const size_t recordBytes = static_cast<size_t>(size) - kTrailerBytes;
  const int32_t current =
      seen.currentProgram >= 0 && seen.currentProgram < kNumPrograms ? seen.currentProgram : 0;
  std::memcpy(bytes, kind == StateKind::program ? &seen.programs[current] : seen.programs,
              recordBytes);
  writeChunkTrailer(ChunkTrailer{seen.highPass, seen.lowPass}, bytes + recordBytes);
  return size;
}

// A chunk that replaces the current program re-applies it, so that the tables,
// filters and effects follow the restored record: the state restored is the
// state heard. A well-formed trailer then sets the live filters it carries, as
// parameters 4 and 5 had set them when the chunk was taken; without one (every
// chunk saved before the trailer, or one whose trailer is cut or damaged) the
// records load alone.
int32_t Instrument::loadState(StateKind kind, const void* data, int32_t byteSize,
                              int32_t programToSelect) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (bytes == nullptr || byteSize < kHeaderBytes || core.engine == nullptr ||
      !headerAccepted(core, bytes)) {
    editorAfterRefresh(RepaintRule::addOne);
    return 0;
  }
  const int32_t whole = byteSize / kRecordSize;
  ChangeRequest request = requestOf(ChangeKind::records, kind == StateKind::program ? 1 : 0, 0.0f);
  request.records = bytes;
  // Records past the twentieth land nowhere, whatever the program number.
  request.recordCount = whole < kNumPrograms ? whole : kNumPrograms;
  request.tail = bytes + static_cast<size_t>(whole) * kRecordSize;
  request.tailSize = byteSize - whole * kRecordSize;
  request.programToSelect = kind == StateKind::bank ? programToSelect : -1;
  // Refused as well when an audio-thread load finds no room to wait in.
  return change(request) ? byteSize : 0;
}

}  // namespace corvane
