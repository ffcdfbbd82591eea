// The voice pass for processors with AVX-512 (this file alone is built with
// -mavx512*): the AVX2 pass's eight lanes, encoded with mask registers and
// three-way logic, which measures faster than AVX2 alone.
#include "dsp/simd_avx2.h"
#include "engine/voice_pass.h"

namespace corvane {

int32_t runVoicePassAvx512(VoiceScratch& scratch, int32_t start, int32_t length, float* mix) {
  return VoicePassBody<Avx2>::run(scratch, start, length, mix);
}

}  // namespace corvane
