// Programs and parameters as hosts reach them: selection, names, values,
// display texts, and the one-entry read-back cache that lets a host's "value,
// then text" pair of queries cost a single read. Every read comes from the
// host view, so none of them waits for anyone.
#include <cstdlib>
#include <cstring>

#include "core/instrument.h"
#include "dsp/parameters.h"
#include "engine/parameter_table.h"
#include "engine/parameters.h"

namespace corvane {

namespace {

// Copies at most limit characters of text (stopping at its terminator or at
// capacity, whichever comes first) and always terminates the destination.
void copyBounded(char* destination, const char* text, size_t capacity, size_t limit) {
  size_t length = text ? strnlen(text, capacity) : 0;
  if (length > limit) length = limit;
  if (length > 0) std::memcpy(destination, text, length);
  destination[length] = 0;
}

bool isParameter(const PluginCore& core, int32_t index) {
  return core.paramCache != nullptr && index >= 0 && index < core.numParams;
}

bool isProgram(const PluginCore& core, int32_t index) {
  return core.engine != nullptr && index >= 0 && index < kNumPrograms && index < core.numPrograms;
}

// Parameter index's name or label in the host strings (entryOf says which), or
// null. The entry is worked out only for an index known to be a parameter's.
const char* parameterString(const PluginCore& core, int32_t index, int (*entryOf)(int)) {
  if (core.strings == nullptr || index < 0 || index >= core.numParams) return nullptr;
  const int entry = entryOf(index);
  return entry < kNumStrings ? core.strings[entry] : nullptr;
}

// The read-back cache's one word: valid bit, index, the low bits of the view
// generation read, and the setting's bits.
constexpr uint64_t kReadBackValid = uint64_t{1} << 63;
constexpr uint32_t kGenerationMask = (1u << 23) - 1;

uint64_t packReadBack(int32_t index, uint32_t generation, float setting) {
  uint32_t bits = 0;
  std::memcpy(&bits, &setting, sizeof bits);
  return kReadBackValid | (uint64_t{static_cast<uint32_t>(index) & 0xFF} << 55) |
         (uint64_t{generation & kGenerationMask} << 32) | bits;
}

bool readBackHolds(uint64_t word, int32_t index, uint32_t generation) {
  return (word & kReadBackValid) != 0 && ((word >> 55) & 0xFF) == static_cast<uint32_t>(index) &&
         ((word >> 32) & kGenerationMask) == (generation & kGenerationMask);
}

float settingOfWord(uint64_t word) {
  const auto bits = static_cast<uint32_t>(word);
  float setting = 0.0f;
  std::memcpy(&setting, &bits, sizeof setting);
  return setting;
}

}  // namespace

float Instrument::settingIn(const HostView& current, int32_t index) {
  const int32_t program = current.currentProgram;
  if (program < 0 || program >= kNumPrograms) return 0.0f;
  return settingOf(index, current.programs[program], current.highPass, current.lowPass);
}

bool Instrument::selectProgram(int32_t program) {
  if (!isProgram(core, program)) return false;
  change(requestOf(ChangeKind::program, program, 0.0f));
  return true;
}

int32_t Instrument::currentProgram() const {
  int32_t program = 0;
  view.read(offsetof(HostView, currentProgram), sizeof program, &program);
  return program;
}

void Instrument::currentProgramName(char* name, size_t limit) {
  HostView seen;
  readView(seen);
  if (!isProgram(core, seen.currentProgram)) {
    name[0] = 0;
    return;
  }
  copyBounded(name, seen.programs[seen.currentProgram].name, kProgramNameLength, limit);
}

bool Instrument::programName(int32_t index, char* text, size_t limit) {
  if (!isProgram(core, index)) {
    text[0] = 0;
    return false;
  }
  char name[kProgramNameLength];
  view.read(offsetof(HostView, programs) + static_cast<size_t>(index) * sizeof(ProgramRecord) +
                offsetof(ProgramRecord, name),
            sizeof name, name);
  copyBounded(text, name, kProgramNameLength, limit);
  return true;
}

void Instrument::setParameter(int32_t index, float value) {
  if (!isParameter(core, index)) return;
  change(requestOf(ChangeKind::parameter, index, value));
}

// A read through the cache: a following query of the same index takes the
// entry and leaves it empty, as long as no publication came between.
float Instrument::parameterValue(int32_t index) {
  if (!isParameter(core, index)) {
    readBack.store(0, std::memory_order_relaxed);
    return 0.0f;
  }
  HostView seen;
  const uint32_t generation = readView(seen);
  uint64_t word = readBack.load(std::memory_order_relaxed);
  if (readBackHolds(word, index, generation) &&
      readBack.compare_exchange_strong(word, 0, std::memory_order_relaxed)) {
    return clampToUnit(valueFromSetting(index, settingOfWord(word)));
  }
  const float setting = settingIn(seen, index);
  readBack.store(packReadBack(index, generation, setting), std::memory_order_relaxed);
  const float value = valueFromSetting(index, setting);
  storeParamCache(index, value);
  return clampToUnit(value);
}

void Instrument::parameterDisplay(int32_t index, char* text, size_t limit) {
  if (!isParameter(core, index)) {
    readBack.store(0, std::memory_order_relaxed);
    text[0] = 0;
    return;
  }
  HostView seen;
  const uint32_t generation = readView(seen);
  uint64_t word = readBack.load(std::memory_order_relaxed);
  float setting = 0.0f;
  if (readBackHolds(word, index, generation) &&
      readBack.compare_exchange_strong(word, 0, std::memory_order_relaxed)) {
    setting = settingOfWord(word);
  } else {
    setting = settingIn(seen, index);
    readBack.store(packReadBack(index, generation, setting), std::memory_order_relaxed);
  }
  char formatted[kSettingTextSize];
  formatSetting(setting, formatted);
  copyBounded(text, formatted, sizeof formatted, limit);
}

void Instrument::parameterName(int32_t index, char* text, size_t limit) const {
  copyBounded(text, parameterString(core, index, parameterNameEntry), kHostTextSize, limit);
}

void Instrument::parameterLabel(int32_t index, char* text, size_t limit) const {
  copyBounded(text, parameterString(core, index, parameterLabelEntry), kHostTextSize, limit);
}

void Instrument::parameterTextFor(int32_t index, float value, char* text) {
  text[0] = 0;
  if (!isParameterIndex(index)) return;
  formatSetting(static_cast<float>(settingFromValue(index, value)), text);
}

// Reads the whole number a display text starts with (what parameterTextFor
// writes, or a user's typing: leading blanks and a sign allowed, anything
// after the number ignored); the value lands inside that setting's step.
bool Instrument::parameterValueFromText(int32_t index, const char* text, float& value) {
  if (!isParameterIndex(index) || text == nullptr) return false;
  char* end = nullptr;
  const long setting = std::strtol(text, &end, 10);
  if (end == text) return false;
  const ParameterMapping& mapping = kParameterTable[index].mapping;
  const float top = mapping.bottom + static_cast<float>(static_cast<int32_t>(mapping.span));
  float clamped = static_cast<float>(setting);
  if (!(clamped >= mapping.bottom)) clamped = mapping.bottom;
  if (clamped > top) clamped = top;
  value = clampToUnit(valueFromSetting(index, clamped));
  return true;
}

}  // namespace corvane
