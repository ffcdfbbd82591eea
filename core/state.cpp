// The instrument's state as bytes, the opaque chunks hosts store: program
// records laid end to end, one for a program chunk and all twenty for a bank,
// then a short trailer of the live settings no record holds. The first
// record's header is the chunk's only identification.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/chunk_trailer.h"
#include "core/instrument.h"
#include "dsp/biquad.h"
#include "editor/editor_hooks.h"
#include "engine/engine.h"
#include "engine/program_apply.h"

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

// A copy taken under a hold, since the audio thread writes the live records
// (controllers 20 and 21) while a host copies them.
int32_t Instrument::saveState(StateKind kind, void* buffer, int32_t capacity) {
  const int32_t size = stateSize(kind);
  if (buffer == nullptr || capacity < size || core.engine == nullptr) return 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  ReadScope read(gate);
  const ChunkTrailer live{core.engine->highPass.frequency, core.engine->lowPass.frequency};
  const size_t recordBytes = static_cast<size_t>(size) - kTrailerBytes;
  if (kind == StateKind::program)
    std::memcpy(bytes, core.engine->currentProgram, recordBytes);
  else
    std::memcpy(bytes, core.engine->programs, recordBytes);
  writeChunkTrailer(live, bytes + recordBytes);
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
  const bool isPreset = kind == StateKind::program;
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (bytes == nullptr || byteSize < kHeaderBytes || core.engine == nullptr ||
      !headerAccepted(core, bytes)) {
    refreshParamCache();
    requestFullRepaint();
    return 0;
  }
  {
    // Only changes move the program number, so it is read without a hold.
    ChangeScope change(gate);
    Engine& engine = *core.engine;
    const bool selects = !isPreset && programToSelect >= 0 && programToSelect < kNumPrograms &&
                         programToSelect < core.numPrograms &&
                         programToSelect != core.currentProgramNumber;
    const int32_t current = selects ? programToSelect : core.currentProgramNumber;
    const int32_t first = isPreset ? current : 0;
    const int32_t whole = byteSize / kRecordSize;
    const int32_t records = std::min(whole, kNumPrograms - first);
    const bool replacesCurrent = current >= first && current - first < records;
    ChunkTrailer trailer{};
    const bool hasTrailer =
        whole > 0 && readChunkTrailer(bytes + static_cast<size_t>(whole) * kRecordSize,
                                      static_cast<size_t>(byteSize - whole * kRecordSize), trailer);
    StagedProgram staged;
    if (replacesCurrent) {
      ProgramRecord incoming;
      std::memcpy(&incoming, bytes + static_cast<size_t>(current - first) * kRecordSize,
                  sizeof incoming);
      prepareProgramFrom(engine, incoming, staged);
      if (hasTrailer) {
        // Designed in place of the record's filters: the same state as the
        // program's designs installed and these installed after them.
        const float rate = engine.sampleRate;
        staged.highPass =
            designFor(engine.highPass.type, trailer.highPass, engine.highPass.q, rate);
        staged.lowPass = designFor(engine.lowPass.type, trailer.lowPass, engine.lowPass.q, rate);
      }
    } else if (selects) {
      prepareProgramFrom(engine, engine.programs[current], staged);
    }
    if (selects) staged.index = current;
    PublishScope publish(gate);
    std::memmove(&engine.programs[first], bytes, static_cast<size_t>(records) * kRecordSize);
    if (replacesCurrent || selects) publishProgram(core, staged);
    core.currentProgramNumber = current;
    cachedParamIndex = -1;
    refreshParamCacheHeld();
  }
  requestFullRepaint();
  return byteSize;
}

// Chunk loads add a full repaint of the open editor to those already asked for.
void Instrument::requestFullRepaint() {
  if (editorState.editorWindow == nullptr) return;
  if (editorState.fullRepaintCount < std::numeric_limits<int32_t>::max())
    ++editorState.fullRepaintCount;
  requestEditorRepaint(editorState);
}

}  // namespace corvane
