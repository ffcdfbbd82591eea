// The fast voice path: the eight voices as eight SIMD lanes. Gives the scalar
// renderVoices' mix and leaves the voices, LFOs and ramps exactly as it
// would, bit for bit; every unusual state is handed to the scalar code.
#pragma once

#include <cstdint>

namespace corvane {

struct Engine;

constexpr int kLanes = 8;        // one per voice
constexpr int kPassLength = 64;  // samples per pass: one pass's work fits the processor's window
constexpr int32_t kLaneBlock = 1024;  // samples whose ramps are prepared at once

// One envelope of the eight voices, lane by lane, with the values the scalar
// evaluation derives from the prepared envelope (same operations, once per block).
struct LaneEnvelope {
  float keyFactor[kLanes];  // d x slope + 1
  float ends[4][kLanes];    // segment ends as floats
  float levels[5][kLanes];
  float inverseDurations[4][kLanes];
  float releaseEnd[kLanes];
  int32_t releaseZero[kLanes];  // all ones where the release time is 0
  float inverseRelease[kLanes];
  float heldLevel[kLanes];  // the voice's heldLevels entry
  float level[kLanes];      // the voice's levels entry
};

// The sounding voices' state for the duration of one renderVoices call.
struct VoiceLanes {
  int32_t active[kLanes];  // all ones while the voice sounds
  int32_t held[kLanes];    // all ones while held, 0 when released
  int32_t elapsed[kLanes];
  float usPerSample[kLanes];
  float pmPhase[kLanes];
  float carrierPhase[kLanes];
  float lfoPhase[kLanes];
  float lfoStep[kLanes];
  float noteStep[kLanes];
  float velocity[kLanes];
  LaneEnvelope envelopes[3];
  const float* curve;
  int32_t curveSize;
  const float* carrier;
  const float* modulator;
  const float* lfo;
  int32_t tableLength;
  float modDepth;
  float lfoDepth;
};

// Working storage of the fast voice path; lives in the Engine, so the audio
// thread never allocates.
struct VoiceScratch {
  VoiceLanes lanes;
  float bend[kLaneBlock];
  float gain[kLaneBlock];
  float envelope[3][kPassLength][kLanes];
  float lfoValue[kPassLength][kLanes];
  float pmPhase[kPassLength][kLanes];
  float carrierPhase[kPassLength][kLanes];
  float contribution[kPassLength][kLanes];
};

// One pass of at most kPassLength samples, starting at sample `start` of the
// prepared ramps: writes the mix and updates the lanes. Returns how many
// samples it rendered: fewer than `length` when a voice ended on the last one.
using VoicePass = int32_t (*)(VoiceScratch& scratch, int32_t start, int32_t length, float* mix);

int32_t runVoicePassSse2(VoiceScratch& scratch, int32_t start, int32_t length, float* mix);
int32_t runVoicePassAvx2(VoiceScratch& scratch, int32_t start, int32_t length, float* mix);
int32_t runVoicePassAvx512(VoiceScratch& scratch, int32_t start, int32_t length, float* mix);

// renderVoices through the given pass.
void renderVoicesWithPass(Engine& engine, float* mix, int32_t n, VoicePass pass);

// The scalar reduction of a table position, out of line for the SIMD files:
// they must not compile their own copy of an inline function.
float reducePositionOutOfLine(float x, float n);

}  // namespace corvane
