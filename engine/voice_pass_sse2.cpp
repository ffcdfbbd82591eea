// The voice pass for every x86-64 processor (SSE2 is part of the baseline).
#include "dsp/simd_sse2.h"
#include "engine/voice_pass.h"

namespace corvane {

int32_t runVoicePassSse2(VoiceScratch& scratch, int32_t start, int32_t length, float* mix) {
  return VoicePassBody<Sse2>::run(scratch, start, length, mix);
}

}  // namespace corvane
