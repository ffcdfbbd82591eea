#include "dsp/fast_cosine.h"

#include "dsp/single_math.h"

namespace corvane {

float cosSingleOutOfLine(float x) { return cosSingle(x); }

}  // namespace corvane
