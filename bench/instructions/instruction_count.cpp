// The work renderBlock does, counted by callgrind instead of timed: renders
// "Alto Sax" at 44.1 kHz in 1024-sample stretches with one kernel kind and
// calls measuredRenders() for the blocks to count (bench/instructions.sh
// points callgrind's --toggle-collect at it and divides by the samples).
//
//   corvane_instruction_count KERNEL SCENARIO BLOCKS
//   KERNEL: a word CORVANE_KERNEL takes; SCENARIO: held (eight voices, past
//   their attacks), held1, held2, held4 (as many), attack (eight voices from
//   their note-ons), release (eight voices from their note-offs) or idle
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

// The scenarios: how many notes of the chord, from their note-ons or held
// past their attacks or released, or none.
struct Scenario {
  const char* name;
  int notes;
  int warmUp;    // blocks before the count
  bool release;  // note-offs after the warm-up
};
constexpr Scenario kScenarios[] = {
    {"held", 8, 40, false},  {"held1", 1, 40, false}, {"held2", 2, 40, false},
    {"held4", 4, 40, false}, {"attack", 8, 0, false}, {"release", 8, 10, true},
    {"idle", 0, 40, false},
};

int main(int argc, char** argv) {
  const Scenario* scenario = nullptr;
  for (const Scenario& s : kScenarios) {
    if (argc == 4 && std::strcmp(argv[2], s.name) == 0) scenario = &s;
  }
  const int blocks = argc == 4 ? std::atoi(argv[3]) : 0;
  if (argc != 4 || scenario == nullptr || blocks <= 0) {
    std::fprintf(stderr,
                 "usage: corvane_instruction_count KERNEL SCENARIO BLOCKS\n"
                 "KERNEL: a word CORVANE_KERNEL takes (scalar, sse2, avx2, avx2-loads, ...)\n"
                 "SCENARIO: held (eight voices), held1, held2, held4, attack, release, idle\n");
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
  for (int k = 0; k < scenario->notes; ++k) processMidi(core, 0x90, kChord[k], 100);
  for (int k = 0; k < scenario->warmUp; ++k) renderBlock(core, outputs, kBlockLimit);
  if (scenario->release) {
    for (int k = 0; k < scenario->notes; ++k) processMidi(core, 0x80, kChord[k], 0);
  }
  measuredRenders(core, outputs, blocks);
  teardownPluginCore(core);
  return 0;
}
