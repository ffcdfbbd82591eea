// The voice passes for processors with AVX-512 (this file alone is built with
// -mavx512*): the AVX2 passes' lanes, encoded with mask registers and
// three-way logic, and the eight-lane pass's pairs in one 64-bit gather.
#include "dsp/simd_avx512.h"
#include "dsp/simd_narrow.h"
#include "engine/one_voice_pass.h"
#include "engine/voice_pass.h"

namespace corvane {

extern const VoicePasses kVoicePassesGathersAvx512 = {
    OneVoicePass<Avx512Gathers>::run, VoicePassBody<Narrow<2>>::run, VoicePassBody<Narrow<4>>::run,
    VoicePassBody<Avx512Gathers>::run};
extern const VoicePasses kVoicePassesLoadsAvx512 = {
    OneVoicePass<Avx2Loads>::run, VoicePassBody<Narrow<2>>::run, VoicePassBody<Narrow<4>>::run,
    VoicePassBody<Avx2Loads>::run};

}  // namespace corvane
