// The host's view of programs and parameters: selection, names, values, display
// texts, and the one-entry read-back cache that lets a host's "value, then text"
// pair of queries cost a single read of the engine.
#include <cstring>

#include "dsp/parameters.h"
#include "editor/editor_hooks.h"
#include "editor/gui_controls.h"
#include "engine/engine.h"
#include "engine/parameters.h"
#include "engine/program_apply.h"
#include "shell/quv_vst.h"

namespace corvane {

namespace {

// Hosts give program names a buffer of 24 characters plus the terminator.
constexpr size_t kProgramNameLimit = 24;

// Copies at most limit characters of text (stopping at its terminator or at
// capacity, whichever comes first) and always terminates the destination.
void copyBounded(char* destination, const char* text, size_t capacity, size_t limit) {
  size_t length = text ? strnlen(text, capacity) : 0;
  if (length > limit) length = limit;
  if (length > 0) std::memcpy(destination, text, length);
  destination[length] = 0;
}

// The copy limit for parameter texts, never more than the read-back buffer holds.
size_t paramTextLimit(const PluginCore& core) {
  size_t limit = core.paramStringLength;
  return limit < kHostTextSize - 1 ? limit : kHostTextSize - 1;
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

// Selects a program for the host; the current number again only refreshes.
void quvVst::setProgram(int32_t program) {
  if (!isProgram(core, program)) return;
  {
    ChangeScope change(gate);
    StagedProgram staged;
    const bool selects = prepareProgram(core, program, staged);
    PublishScope publish(gate);
    if (selects) publishProgram(core, staged);
    AudioEffectX::setProgram(program);
    core.currentProgramNumber = program;
    // A value read before the change would otherwise answer the next query.
    cachedParamIndex = -1;
    refreshParamCacheHeld();
  }
  if (editorState.editorWindow != nullptr) {
    editorState.fullRepaintCount = 1;
    requestEditorRepaint(editorState);
  }
}

// Name of the current program, cut to the host's 24 characters.
void quvVst::getProgramName(char* name) {
  ReadScope read(gate);
  if (!isProgram(core, core.currentProgramNumber)) {
    name[0] = 0;
    return;
  }
  copyBounded(name, core.engine->programs[core.currentProgramNumber].name, kProgramNameLength,
              kProgramNameLimit);
}

// Name of any program by number; false (and an empty text) outside 0..19.
bool quvVst::getProgramNameIndexed(int32_t, int32_t index, char* text) {
  ReadScope read(gate);
  if (!isProgram(core, index)) {
    text[0] = 0;
    return false;
  }
  copyBounded(text, core.engine->programs[index].name, kProgramNameLength, kProgramNameLimit);
  return true;
}

// Host automation: applies the value and marks the controls that show it.
void quvVst::setParameter(int32_t index, float value) {
  if (!isParameter(core, index)) return;
  // The cache and the marks are shared with the read-backs of other host
  // threads, so they change under the same hold as the engine.
  changeFromOutside(index, value, [&] {
    if (value == core.paramCache[index]) return;
    core.paramCache[index] = value;
    markParameterControls(editorState, index);
  });
}

// Value of a parameter, within 0..1 as hosts expect even for a setting no value
// reaches (the display text shows the setting itself); a read serves one
// following query for the same index.
float quvVst::getParameter(int32_t index) {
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

// Display text of a parameter, sharing the read-back cache with getParameter.
void quvVst::getParameterDisplay(int32_t index, char* text) {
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
  copyBounded(text, cachedParamText, kHostTextSize, paramTextLimit(core));
}

// Parameter name as the host shows it ("Modulation" becomes "Modulati").
void quvVst::getParameterName(int32_t index, char* text) {
  copyBounded(text, parameterString(core, index, parameterNameEntry), kHostTextSize,
              paramTextLimit(core));
}

// Unit label of a parameter ("[%]" or "[Hz]").
void quvVst::getParameterLabel(int32_t index, char* text) {
  copyBounded(text, parameterString(core, index, parameterLabelEntry), kHostTextSize,
              paramTextLimit(core));
}

// Re-reads every parameter into paramCache after programs or chunks changed.
void quvVst::refreshParamCache() {
  ReadScope read(gate);
  refreshParamCacheHeld();
}

void quvVst::refreshParamCacheHeld() {
  if (core.paramCache == nullptr) return;
  char scratch[kHostTextSize];
  for (int32_t i = 0; i < core.numParams; ++i) {
    scratch[0] = 0;
    core.paramCache[i] = readParameter(core, i, scratch);
  }
}

}  // namespace corvane
