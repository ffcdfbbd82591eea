// Factors for the units that settings are stored in, shared by the engine's
// records and the signal blocks that read them.
#pragma once

namespace corvane {

// A percentage setting (a signed byte of a record) as a factor.
constexpr float kPercent = 0.01f;

}  // namespace corvane
