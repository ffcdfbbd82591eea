// A tiny VST 2.4 instrument whose output shows what the host did: an impulse
// at the exact sample of every note on, a level held for a settable tail after
// every note off, and the chunk, program and parameter operations a host uses
// (values and names kept per program).
// The tool's tests load it as a library or use it in-process.
#pragma once

#include "vst/aeffect.h"

namespace probe {

// Output 0: velocity/127 at each note on's sample, plus kTailLevel while a
// tail runs (parameter 0 "Tail" seconds after each note off).
// Output 1: note/127 at each note on's sample, -value/127 at each controller,
// and kBlockMark on the first frame of every block while parameter 1 "Tone"
// is exactly kMarkBlocks.
// Output 2: output 0 negated (most hosts write only the first two outputs).
constexpr float kTailLevel = 0.25f;
constexpr float kBlockMark = 2.0f;
constexpr float kMarkBlocks = 1.0f;
constexpr int kNumOutputs = 3;
constexpr int kNumPrograms = 3;
constexpr int kNumParams = 2;
constexpr int32_t kUniqueId = 0x50726231;  // 'Prb1'

// Program names; two differ only in case, for lookups by name.
extern const char* const kProgramNames[kNumPrograms];

// Bank chunks beginning with this text are refused.
constexpr char kRefusedPrefix[] = "REFUSE";

// A new probe instance; effClose deletes it. Without chunks it has no
// program-chunks flag, and a host keeps its state as parameter values.
vst::AEffect* createProbe(vst::HostCallback host, bool chunks = true);

}  // namespace probe
