// The parameters as a CLAP host sees them: first the program selection (a
// stepped list of the twenty program names), then the six of the parameter
// table, each 0 to 1 as in every other format, with the display texts of the
// editor and the unit after them ("755 Hz"), read back from any text that
// starts with the number.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clap-plugin/clap_instrument.h"
#include "clap-plugin/extensions.h"

namespace corvane {

namespace {

constexpr size_t kProgramTextSize = 32;

// Parameter id → index in the parameter table, or -1 (the program, or no
// parameter at all).
int32_t tableIndex(const ClapInstrument& plugin, clap::Id id) {
  return id < static_cast<clap::Id>(plugin.parameterCount()) ? static_cast<int32_t>(id) : -1;
}

// The unit as a text shows it: the label without its brackets ("[Hz]" → "Hz").
void unitOf(const ClapInstrument& plugin, int32_t index, char* unit, size_t size) {
  char label[kHostTextSize];
  plugin.parameterLabel(index, label, sizeof label - 1);
  const char* from = label;
  size_t length = std::strlen(label);
  if (length >= 2 && label[0] == '[' && label[length - 1] == ']') {
    ++from;
    length -= 2;
  }
  std::snprintf(unit, size, "%.*s", static_cast<int>(length), from);
}

// The program a plain value names: hosts truncate stepped values.
bool programFromValue(const ClapInstrument& plugin, double value, int32_t& program) {
  if (!std::isfinite(value)) return false;
  const double whole = std::floor(value);
  if (whole < 0.0 || whole >= plugin.programCount()) return false;
  program = static_cast<int32_t>(whole);
  return true;
}

// A program's text: its name, or its number for an unnamed one (the empty
// slots), so that every value has a text of its own.
void programText(ClapInstrument& plugin, int32_t program, char* text, size_t size) {
  char name[kProgramTextSize];
  plugin.programName(program, name, sizeof name - 1);
  if (name[0] != '\0')
    std::snprintf(text, size, "%s", name);
  else
    std::snprintf(text, size, "%d (empty)", static_cast<int>(program));
}

uint32_t count(const clap::Plugin* plugin) { return ClapInstrument::of(plugin).paramCount(); }
bool info(const clap::Plugin* plugin, uint32_t index, clap::ParamInfo* info) {
  return info != nullptr && ClapInstrument::of(plugin).paramInfo(index, *info);
}
bool value(const clap::Plugin* plugin, clap::Id id, double* value) {
  return value != nullptr && ClapInstrument::of(plugin).paramValue(id, *value);
}
bool toText(const clap::Plugin* plugin, clap::Id id, double value, char* out, uint32_t capacity) {
  return out != nullptr && capacity > 0 &&
         ClapInstrument::of(plugin).paramText(id, value, out, capacity);
}
bool fromText(const clap::Plugin* plugin, clap::Id id, const char* text, double* value) {
  return text != nullptr && value != nullptr &&
         ClapInstrument::of(plugin).paramFromText(id, text, *value);
}
void flush(const clap::Plugin* plugin, const clap::InputEvents* in, const clap::OutputEvents* out) {
  ClapInstrument::of(plugin).flush(in, out);
}

}  // namespace

const clap::PluginParams kParamsTable = {count, info, value, toText, fromText, flush};

uint32_t ClapInstrument::paramCount() const { return 1 + static_cast<uint32_t>(parameterCount()); }

bool ClapInstrument::paramInfo(uint32_t index, clap::ParamInfo& info) const {
  if (index >= paramCount()) return false;
  info = clap::ParamInfo{};
  if (index == 0) {
    info.id = kProgramParamId;
    info.flags = clap::kParamIsStepped | clap::kParamIsEnum;
    std::snprintf(info.name, sizeof info.name, "%s", "Program");
    info.maxValue = programCount() - 1;
    info.defaultValue = 0.0;
    return true;
  }
  const auto k = static_cast<int32_t>(index - 1);
  info.id = static_cast<clap::Id>(k);
  info.flags = clap::kParamIsAutomatable;
  parameterName(k, info.name, sizeof info.name - 1);
  info.minValue = 0.0;
  info.maxValue = 1.0;
  info.defaultValue = defaults_[k];
  return true;
}

bool ClapInstrument::paramValue(clap::Id id, double& value) {
  if (id == kProgramParamId) {
    value = currentProgram();
    return true;
  }
  const int32_t k = tableIndex(*this, id);
  if (k < 0) return false;
  char text[kHostTextSize];
  value = clampToUnit(readValue(k, text));
  return true;
}

bool ClapInstrument::paramText(clap::Id id, double value, char* text, uint32_t capacity) {
  if (id == kProgramParamId) {
    int32_t program = 0;
    if (!programFromValue(*this, value, program)) return false;
    programText(*this, program, text, capacity);
    return true;
  }
  const int32_t k = tableIndex(*this, id);
  if (k < 0 || !std::isfinite(value)) return false;
  char setting[kSettingTextSize + 1];
  parameterTextFor(k, clampToUnit(static_cast<float>(value)), setting);
  char unit[kHostTextSize];
  unitOf(*this, k, unit, sizeof unit);
  if (unit[0] != '\0')
    std::snprintf(text, capacity, "%s %s", setting, unit);
  else
    std::snprintf(text, capacity, "%s", setting);
  return true;
}

bool ClapInstrument::paramFromText(clap::Id id, const char* text, double& value) {
  if (id == kProgramParamId) {
    for (int32_t p = 0; p < programCount(); ++p) {
      char name[kProgramTextSize];
      programText(*this, p, name, sizeof name);
      if (std::strcmp(name, text) == 0) {
        value = p;
        return true;
      }
    }
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || number < 0 || number >= programCount()) return false;
    value = static_cast<double>(number);
    return true;
  }
  const int32_t k = tableIndex(*this, id);
  float unit = 0.0f;
  if (k < 0 || !parameterValueFromText(k, text, unit)) return false;
  value = unit;
  return true;
}

}  // namespace corvane
