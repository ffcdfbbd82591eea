// The host's opaque state blocks: program records laid end to end, one for a
// program chunk and all twenty for a bank, then a short trailer of the live
// settings no record holds. The first record's header is the chunk's only
// identification.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "dsp/biquad.h"
#include "editor/editor_hooks.h"
#include "engine/engine.h"
#include "engine/program_apply.h"
#include "shell/chunk_trailer.h"
#include "shell/quv_vst.h"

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

// Hands the host a copy of the current program (isPreset) or the whole bank,
// with the trailer of live settings after the records.
int32_t quvVst::getChunk(void** data, bool isPreset) {
  if (data == nullptr || core.engine == nullptr) return 0;
  ReadScope read(gate);
  const ChunkTrailer live{core.engine->highPass.frequency, core.engine->lowPass.frequency};
  if (isPreset) {
    programChunk.record = *core.engine->currentProgram;
    writeChunkTrailer(live, programChunk.trailer);
    *data = &programChunk;
    return static_cast<int32_t>(sizeof programChunk);
  }
  std::memcpy(bankChunk.records, core.engine->programs, sizeof bankChunk.records);
  writeChunkTrailer(live, bankChunk.trailer);
  *data = &bankChunk;
  return static_cast<int32_t>(sizeof bankChunk);
}

// Restores records from a host chunk; byteSize when accepted, 0 when refused.
// A chunk that replaces the current program re-applies it, so that the tables,
// filters and effects follow the restored record: the state restored is the
// state heard. A well-formed trailer then sets the live filters it carries, as
// parameters 4 and 5 had set them when the chunk was taken; without one (every
// chunk saved before the trailer, or one whose trailer is cut or damaged) the
// records load alone.
int32_t quvVst::setChunk(void* data, int32_t byteSize, bool isPreset) {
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
    const int32_t current = core.currentProgramNumber;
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
    }
    PublishScope publish(gate);
    std::memmove(&engine.programs[first], bytes, static_cast<size_t>(records) * kRecordSize);
    if (replacesCurrent) publishProgram(core, staged);
    cachedParamIndex = -1;
    refreshParamCacheHeld();
  }
  requestFullRepaint();
  return byteSize;
}

// Chunk loads add a full repaint of the open editor to those already asked for.
void quvVst::requestFullRepaint() {
  if (editorState.editorWindow == nullptr) return;
  if (editorState.fullRepaintCount < std::numeric_limits<int32_t>::max())
    ++editorState.fullRepaintCount;
  requestEditorRepaint(editorState);
}

}  // namespace corvane
