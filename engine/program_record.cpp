#include "engine/program_record.h"

#include <cstring>

namespace corvane {

namespace {

// Chunk loaders match the first six characters; the rest names the instrument.
constexpr char kRecordMagic[] = "quv417(Corvane)";
static_assert(sizeof(kRecordMagic) <= kMagicLength);

}  // namespace

void stampRecordHeader(ProgramRecord& record) {
  record.recordFormat = kRecordFormat;
  // Zero the whole field first: chunks carry it byte for byte, so stale bytes
  // after the terminator would leak into saved projects.
  std::memset(record.magic, 0, sizeof(record.magic));
  std::memcpy(record.magic, kRecordMagic, sizeof(kRecordMagic) - 1);
  record.recordSize = kRecordSize;
  record.recordSizeCheck = ~kRecordSize;
}

}  // namespace corvane
