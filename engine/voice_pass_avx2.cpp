// The voice passes for processors with AVX2 (this file alone is built with
// -mavx2; the dispatcher calls it only where cpuid and the OS allow it).
#include "dsp/simd_avx2.h"
#include "dsp/simd_narrow.h"
#include "engine/one_voice_pass.h"
#include "engine/voice_pass.h"

namespace corvane {

extern const VoicePasses kVoicePassesGathersAvx2 = {
    OneVoicePass<Avx2Gathers>::run, VoicePassBody<Narrow<2>>::run, VoicePassBody<Narrow<4>>::run,
    VoicePassBody<Avx2Gathers>::run};
extern const VoicePasses kVoicePassesLoadsAvx2 = {
    OneVoicePass<Avx2Loads>::run, VoicePassBody<Narrow<2>>::run, VoicePassBody<Narrow<4>>::run,
    VoicePassBody<Avx2Loads>::run};

}  // namespace corvane
