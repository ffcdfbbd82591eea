// The host's opaque state blocks: program records laid end to end, one for a
// program chunk and all twenty for a bank. The first record's header is the
// chunk's only identification.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "shell/editor_hooks.h"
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

// Exposes the current program (isPreset) or the whole bank; nothing is copied.
int32_t quvVst::getChunk(void** data, bool isPreset) {
  if (data == nullptr || core.engine == nullptr) return 0;
  if (isPreset) {
    // Which record is current changes under the handshake on other threads.
    ReadScope read(gate);
    *data = core.engine->currentProgram;
    return kRecordSize;
  }
  *data = core.engine->programs;
  return kRecordSize * kNumPrograms;
}

// Restores records from a host chunk; byteSize when accepted, 0 when refused.
int32_t quvVst::setChunk(void* data, int32_t byteSize, bool isPreset) {
  int32_t result = 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (bytes != nullptr && byteSize >= kHeaderBytes && core.engine != nullptr &&
      headerAccepted(core, bytes)) {
    {
      EditScope edit(gate);
      // Read under the hold: a program selection on another thread moves it.
      int32_t first = isPreset ? core.currentProgramNumber : 0;
      int32_t records = byteSize / kRecordSize;
      if (records > kNumPrograms - first) records = kNumPrograms - first;
      // A host may hand back the very bytes getChunk exposed (a bank restored
      // over a later current program overlaps itself): one move of the whole
      // span copies every record as it was before the restore began.
      std::memmove(&core.engine->programs[first], bytes,
                   static_cast<size_t>(records) * kRecordSize);
      cachedParamIndex = -1;
    }
    result = byteSize;
  }
  refreshParamCache();
  if (core.editorWindow != nullptr) {
    if (core.fullRepaintCount < std::numeric_limits<int32_t>::max()) ++core.fullRepaintCount;
    requestEditorRepaint(core);
  }
  return result;
}

}  // namespace corvane
