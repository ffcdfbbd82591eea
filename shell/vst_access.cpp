// Programs, parameters and chunks in the VST 2.4 host's terms: its text
// limits, its program number copy and its "valid until the next request"
// chunk pointers.
#include <algorithm>

#include "shell/quv_vst.h"

namespace corvane {

namespace {

// Hosts give program names a buffer of 24 characters plus the terminator.
constexpr size_t kProgramNameLimit = 24;

// The copy limit for parameter texts (8 for VST 2.4 hosts), never more than
// the read-back buffer holds.
size_t paramTextLimit(const PluginCore& core) {
  return std::min<size_t>(core.paramStringLength, kHostTextSize - 1);
}

}  // namespace

// The current number again only refreshes.
void quvVst::setProgram(int32_t program) {
  if (selectProgram(program)) AudioEffectX::setProgram(program);
}

void quvVst::getProgramName(char* name) { currentProgramName(name, kProgramNameLimit); }

// Category is ignored; false (and an empty text) outside 0..19.
bool quvVst::getProgramNameIndexed(int32_t, int32_t index, char* text) {
  return programName(index, text, kProgramNameLimit);
}

void quvVst::setParameter(int32_t index, float value) { Instrument::setParameter(index, value); }

float quvVst::getParameter(int32_t index) { return parameterValue(index); }

void quvVst::getParameterDisplay(int32_t index, char* text) {
  parameterDisplay(index, text, paramTextLimit(core));
}

// "Modulation" becomes "Modulati".
void quvVst::getParameterName(int32_t index, char* text) {
  parameterName(index, text, paramTextLimit(core));
}

void quvVst::getParameterLabel(int32_t index, char* text) {
  parameterLabel(index, text, paramTextLimit(core));
}

int32_t quvVst::getChunk(void** data, bool isPreset) {
  if (data == nullptr) return 0;
  unsigned char* chunk = isPreset ? programChunk : bankChunk;
  const int32_t size = saveState(isPreset ? StateKind::program : StateKind::bank, chunk,
                                 isPreset ? kProgramChunkBytes : kBankChunkBytes);
  if (size > 0) *data = chunk;
  return size;
}

int32_t quvVst::setChunk(void* data, int32_t byteSize, bool isPreset) {
  return loadState(isPreset ? StateKind::program : StateKind::bank, data, byteSize);
}

}  // namespace corvane
