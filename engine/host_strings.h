// The strings record hosts read through the core: the effect name, vendor and
// product, then each parameter's name and unit label, taken from the
// parameter table so that a new row reaches the host without a second list.
#pragma once

#include "dsp/parameters.h"
#include "engine/parameter_table.h"
#include "engine/plugin_core.h"

namespace corvane {

struct HostStrings {
  const char* entries[kNumStrings];
};

static_assert(kNumStrings == parameterNameEntry(kNumParameters),
              "kNumStrings holds a name and a label for every parameter");

constexpr HostStrings hostStringsFromTable() {
  HostStrings strings{{"quv417(Corvane)", "quv", "Corvane"}};
  for (int index = 0; index < kNumParameters; ++index) {
    strings.entries[parameterNameEntry(index)] = kParameterTable[index].name;
    strings.entries[parameterLabelEntry(index)] = kParameterTable[index].label;
  }
  return strings;
}

inline constexpr HostStrings kHostStrings = hostStringsFromTable();

}  // namespace corvane
