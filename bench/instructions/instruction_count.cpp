// The work renderBlock does, counted by callgrind instead of timed: renders
// "Alto Sax" at 44.1 kHz in 1024-sample stretches with one kernel kind and
// calls measuredRenders() for the blocks to count (bench/instructions.sh
// points callgrind's --toggle-collect at it and divides by the samples).
//
//   corvane_instruction_count KERNEL SCENARIO BLOCKS
//   KERNEL: a word CORVANE_KERNEL takes; SCENARIO: held (eight voices, past their
//   attacks), attack (eight voices from their note-ons), release (eight
//   voices from their note-offs) or idle
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core_construction.h"
#include "engine/engine.h"
#include "engine/midi.h"
#include "engine/render.h"
#include "engine/sample_rate_setup.h"
#include "engine/sound_kernels.h"

namespace {

using namespace corvane;

__attribute__((noinline)) void measuredRenders(PluginCore& core, float** outputs, int blocks) {
  for (int k = 0; k < blocks; ++k) renderBlock(core, outputs, kBlockLimit);
}

}  // namespace

int main(int argc, char** argv) {
  const char* const scenarios[] = {"held", "attack", "release", "idle"};
  int scenario = -1;
  for (int k = 0; k < 4 && argc == 4; ++k) {
    if (std::strcmp(argv[2], scenarios[k]) == 0) scenario = k;
  }
  const int blocks = argc == 4 ? std::atoi(argv[3]) : 0;
  if (argc != 4 || scenario < 0 || blocks <= 0) {
    std::fprintf(stderr,
                 "usage: corvane_instruction_count KERNEL held|attack|release|idle BLOCKS\n"
                 "KERNEL: a word CORVANE_KERNEL takes (scalar, sse2, avx2, avx2-loads, ...)\n");
    return 2;
  }
  const SoundKernels* kernels = kernelNamed(argv[1]);
  if (kernels == nullptr) {
    std::fprintf(stderr, "corvane_instruction_count: this processor cannot run %s\n", argv[1]);
    return 1;
  }
  PluginCore core;
  std::memset(&core, 0, sizeof core);
  core.sampleRate = 44100.0f;
  core.inverseSampleRate = 1.0f / 44100.0f;
  core.blockSize = kBlockLimit;
  for (MidiChannelState& channel : core.midiChannels) resetMidiChannel(channel);
  if (!constructPluginCore(core, false, nullptr)) return 1;
  setupSampleRate(core, 44100.0f);
  core.engine->kernels = kernels;
  std::vector<float> left(kBlockLimit), right(kBlockLimit);
  float* outputs[2] = {left.data(), right.data()};
  constexpr int16_t kChord[] = {48, 52, 55, 60, 64, 67, 71, 74};
  if (scenario != 3) {
    for (int16_t note : kChord) processMidi(core, 0x90, note, 100);
  }
  const int warmUp[] = {40, 0, 10, 40};
  for (int k = 0; k < warmUp[scenario]; ++k) renderBlock(core, outputs, kBlockLimit);
  if (scenario == 2) {
    for (int16_t note : kChord) processMidi(core, 0x80, note, 0);
  }
  measuredRenders(core, outputs, blocks);
  teardownPluginCore(core);
  return 0;
}
