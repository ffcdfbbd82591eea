// The voice pass for processors with AVX2 (this file alone is built with
// -mavx2; the dispatcher calls it only where cpuid and the OS allow it).
#include "dsp/simd_avx2.h"
#include "engine/voice_pass.h"

namespace corvane {

int32_t runVoicePassAvx2(VoiceScratch& scratch, int32_t start, int32_t length, float* mix) {
  return VoicePassBody<Avx2>::run(scratch, start, length, mix);
}

}  // namespace corvane
