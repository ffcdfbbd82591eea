// The fast voice path: the eight voices as eight SIMD lanes. Gives the scalar
// renderVoices' mix and leaves the voices, LFOs and ramps exactly as it
// would, bit for bit; every unusual state is handed to the scalar code.
#pragma once

#include <cstdint>

#include "engine/prepared_envelope.h"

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

// The sounding voices' state for the duration of one renderVoices call, in
// voice order from lane 0 (the sum over lanes is the sum over voices).
struct VoiceLanes {
  int8_t voiceOf[kLanes];  // the voice each lane carries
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

// What a lane's envelope values were derived from. A block whose voice in
// that lane is prepared as before reuses them; a note, a program, a rate or
// a damaged record changes some byte, and the lane is derived afresh.
struct LaneSource {
  PreparedEnvelope envelopes[3];
  int8_t voice;
  int8_t note;
  bool derived;  // false: the lane's values come from nothing
};

// Working storage of the fast voice path; lives in the Engine, so the audio
// thread never allocates.
struct VoiceScratch {
  VoiceLanes lanes;
  LaneSource sources[kLanes];
  int32_t usedLanes;  // lanes from this one on hold zeros
  float bend[kLaneBlock];
  float gain[kLaneBlock];
  float envelope[3][kPassLength][kLanes];
  float step[kPassLength][kLanes];    // noteStep x bend
  float pmStep[kPassLength][kLanes];  // and times the pitch envelope
  float lfoValue[kPassLength][kLanes];
  float pmPhase[kPassLength][kLanes];
  float carrierPhase[kPassLength][kLanes];
  float contribution[kPassLength][kLanes];
};

// One pass of at most kPassLength samples, starting at sample `start` of the
// prepared ramps: writes the mix and updates the lanes. Returns how many
// samples it rendered: fewer than `length` when a voice ended on the last one.
using VoicePass = int32_t (*)(VoiceScratch& scratch, int32_t start, int32_t length, float* mix);

// A kernel's passes by width: for one voice (in plain float registers,
// engine/one_voice_pass.h), two, up to four and up to eight. Every width
// gives the same samples; the narrow ones cost less.
struct VoicePasses {
  VoicePass one;
  VoicePass two;
  VoicePass four;
  VoicePass eight;
};

// Each instruction set's passes (AVX2 and AVX-512 twice: their eight-lane
// pass reads tables with the processor's gathers or with plain loads).
extern const VoicePasses kVoicePassesSse2;
extern const VoicePasses kVoicePassesGathersAvx2;
extern const VoicePasses kVoicePassesLoadsAvx2;
extern const VoicePasses kVoicePassesGathersAvx512;
extern const VoicePasses kVoicePassesLoadsAvx512;

// renderVoices through the given passes.
void renderVoicesWithPasses(Engine& engine, float* mix, int32_t n, const VoicePasses& passes);

// The scalar reduction of a table position, out of line for the SIMD files:
// they must not compile their own copy of an inline function.
float reducePositionOutOfLine(float x, float n);

}  // namespace corvane
