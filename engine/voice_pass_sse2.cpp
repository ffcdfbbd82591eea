// The voice passes for every x86-64 processor (SSE2 is part of the baseline).
#include "dsp/simd_narrow.h"
#include "dsp/simd_sse2.h"
#include "engine/one_voice_pass.h"
#include "engine/voice_pass.h"

namespace corvane {

extern const VoicePasses kVoicePassesSse2 = {OneVoicePass<Sse2>::run, VoicePassBody<Narrow<2>>::run,
                                             VoicePassBody<Narrow<4>>::run,
                                             VoicePassBody<Sse2>::run};

}  // namespace corvane
