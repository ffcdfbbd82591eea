// Selecting a program and making it audible, whole or in two halves.
#pragma once

#include <cstdint>

#include "dsp/biquad.h"
#include "engine/plugin_core.h"
#include "engine/program_record.h"

namespace corvane {

// Selects program index (0..19) or re-applies the current one (negative).
// The same as prepareProgram followed by publishProgram.
void applyProgram(PluginCore& core, int32_t index);

// A program application in two halves, so that a change from another thread
// holds the audio thread off only for the second. The first builds what the
// record gives (the wavetables, into the engine's spare tables; the filter
// designs, here) and touches nothing the render reads; the second selects the
// program and makes the built state audible without rebuilding anything.
// Between the two no other change may run.
struct StagedProgram {
  int32_t index;  // the program to select; negative keeps the current one
  bool carrierBuilt;
  bool modulatorBuilt;
  BiquadDesign highPass;
  BiquadDesign lowPass;
  BiquadDesign bandFilter;
  float sweepRate;
  float depth;
  int8_t delayTime;
};
// False when index asks for nothing (the current number, or no such record).
bool prepareProgram(PluginCore& core, int32_t index, StagedProgram& staged);
// Prepares the re-application of the current program from a record that is
// about to replace it (a restored chunk's, a loaded sound design).
void prepareProgramFrom(Engine& engine, const ProgramRecord& record, StagedProgram& staged);
// The second half; only while the audio thread is kept out of the engine.
void publishProgram(PluginCore& core, const StagedProgram& staged);

}  // namespace corvane
