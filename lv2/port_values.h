// How the LV2 plug-in's parameter controls read: each in the units of its
// setting, the ones a user reads (percent, hertz), mapped to the engine
// exactly as the VST 2.4 build's host value for that setting is.
#pragma once

#include <cstdint>

namespace corvane::lv2 {

// The control's range: the settings host values 0 and 1 give.
float portMinimum(int32_t index);
float portMaximum(int32_t index);

// What a new instance plays: program 0's setting.
float portDefault(int32_t index);

// The host value (0 to 1) a control value stands for, as setParameter takes
// it: a whole setting gives exactly that setting, and values between two
// settings go where the host value between theirs would.
float hostValueFromPort(int32_t index, float port);

}  // namespace corvane::lv2
