/*
 * Converts between host values and port units through the engine's own setting functions, so a
 * control's range ends are whatever host values 0 and 1 give, and its default comes from the first
 * factory program's record.
 */
#include "lv2/port_values.h"

#include "engine/parameter_table.h"
#include "engine/program_record.h"

namespace corvane::lv2 {

float portMinimum(int32_t index) { return static_cast<float>(settingFromValue(index, 0.0f)); }

float portMaximum(int32_t index) { return static_cast<float>(settingFromValue(index, 1.0f)); }

float portDefault(int32_t index) {
  if (index < 0 || index >= kNumParameters) return 0.0f;
  const ParameterEntry& entry = kParameterTable[index];
  const ProgramRecord& first = kFactoryPrograms[0];
  // The filter frequencies are read from their own record members; only programField goes through
  // entry.field.
  switch (entry.target) {
    case ParameterTarget::programField:
      return static_cast<float>(first.*entry.field);
    case ParameterTarget::highPass:
      return first.hpfFreq;
    case ParameterTarget::lowPass:
      return first.lpfFreq;
  }
  return 0.0f;
}

float hostValueFromPort(int32_t index, float port) { return valueFromSetting(index, port); }

}  // namespace corvane::lv2
