// Programs and parameters as hosts reach them: selection, names, values,
// display texts, and the one-entry read-back cache that lets a host's "value,
// then text" pair of queries cost a single read of the engine.
#include <cstdlib>
#include <cstring>

#include "core/instrument.h"
#include "dsp/parameters.h"
#include "editor/editor_hooks.h"
#include "editor/gui_controls.h"
#include "engine/engine.h"
#include "engine/parameter_table.h"
#include "engine/parameters.h"
#include "engine/program_apply.h"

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

}  // namespace

bool Instrument::selectProgram(int32_t program) {
  if (!isProgram(core, program)) return false;
  {
    ChangeScope change(gate);
    StagedProgram staged;
    const bool selects = prepareProgram(core, program, staged);
    PublishScope publish(gate);
    if (selects) publishProgram(core, staged);
    core.currentProgramNumber = program;
    // A value read before the change would otherwise answer the next query.
    cachedParamIndex = -1;
    refreshParamCacheHeld();
  }
  if (editorState.editorWindow != nullptr) {
    editorState.fullRepaintCount = 1;
    requestEditorRepaint(editorState);
  }
  return true;
}

void Instrument::currentProgramName(char* name, size_t limit) {
  ReadScope read(gate);
  if (!isProgram(core, core.currentProgramNumber)) {
    name[0] = 0;
    return;
  }
  copyBounded(name, core.engine->programs[core.currentProgramNumber].name, kProgramNameLength,
              limit);
}

bool Instrument::programName(int32_t index, char* text, size_t limit) {
  ReadScope read(gate);
  if (!isProgram(core, index)) {
    text[0] = 0;
    return false;
  }
  copyBounded(text, core.engine->programs[index].name, kProgramNameLength, limit);
  return true;
}

void Instrument::setParameter(int32_t index, float value) {
  if (!isParameter(core, index)) return;
  // The cache and the marks are shared with the read-backs of other host
  // threads, so they change under the same hold as the engine.
  changeFromOutside(index, value, [&] {
    if (value == core.paramCache[index]) return;
    core.paramCache[index] = value;
    markParameterControls(editorState, index);
  });
}

float Instrument::parameterValue(int32_t index) {
  // Reads change no engine state but race with those that do, and the
  // one-entry cache is shared between host threads.
  ReadScope read(gate);
  if (!isParameter(core, index)) {
    cachedParamIndex = -1;
    return 0.0f;
  }
  if (index == cachedParamIndex) {
    cachedParamIndex = -1;
    return clampToUnit(cachedParamValue);
  }
  cachedParamIndex = index;
  cachedParamValue = readParameter(core, index, cachedParamText);
  core.paramCache[index] = cachedParamValue;
  return clampToUnit(cachedParamValue);
}

// The text shares the read-back cache with the value.
void Instrument::parameterDisplay(int32_t index, char* text, size_t limit) {
  ReadScope read(gate);
  if (!isParameter(core, index)) {
    cachedParamIndex = -1;
    text[0] = 0;
    return;
  }
  if (index == cachedParamIndex) {
    cachedParamIndex = -1;
  } else {
    cachedParamIndex = index;
    cachedParamValue = readParameter(core, index, cachedParamText);
  }
  copyBounded(text, cachedParamText, kHostTextSize, limit);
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

// Re-reads every parameter into paramCache after programs or chunks changed.
void Instrument::refreshParamCache() {
  ReadScope read(gate);
  refreshParamCacheHeld();
}

void Instrument::refreshParamCacheHeld() {
  if (core.paramCache == nullptr) return;
  char scratch[kHostTextSize];
  for (int32_t i = 0; i < core.numParams; ++i) {
    scratch[0] = 0;
    core.paramCache[i] = readParameter(core, i, scratch);
  }
}

}  // namespace corvane
