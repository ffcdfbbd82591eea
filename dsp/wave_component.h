// One wave component of a program: the 36-byte block of the stored program
// record (its layout is part of the chunk format).
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

enum WaveKind : int8_t {
  PmSine = 1,
  LinearTrapezoid = 2,
  CosineTrapezoid = 3,
  PartialStack = 4,
  SteppedSine = 5,
};

struct WaveComponent {
  int8_t kind;     // 1..5; any other value adds nothing
  int8_t repeats;  // cycles per table; magnitude used, 0 counts as 1, capped at 30
  uint8_t padding[2];
  float level;     // factor the shape is added with
  float shape[7];  // meaning depends on kind
};

static_assert(sizeof(WaveComponent) == 36);
static_assert(offsetof(WaveComponent, kind) == 0);
static_assert(offsetof(WaveComponent, repeats) == 1);
static_assert(offsetof(WaveComponent, level) == 4);
static_assert(offsetof(WaveComponent, shape) == 8);

}  // namespace corvane
