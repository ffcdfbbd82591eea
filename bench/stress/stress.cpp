// Real-time stress: eight held voices rendered in 256-frame blocks at the pace
// of a 44.1 kHz host, while another thread moves every parameter 100 times a
// second, and in the second phase also changes programs 10 times a second.
// It counts the stretches the audio thread skips (silence written while a
// change held the engine) and the time each processReplacing call takes.
//
//   corvane_stress [--seconds S] [--require-no-skips] [--real-time]
//
// S (default 3) is the length of each phase. With --require-no-skips the exit
// code is 1 when any stretch was skipped; times are reported, never judged,
// since they depend on the machine and its load. --real-time runs the audio
// thread at a real-time priority, as hosts do (it needs the right to), so
// that the worst times show the plug-in rather than the machine's other work.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "shell/quv_vst.h"
#include "tests/support/vst_events.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kRate = 44100.0f;
constexpr int32_t kFrames = 256;
constexpr int kSoundingPrograms = 18;  // the last two records are empty
constexpr int kMovesPerSecond = 100;
constexpr int kProgramsPerSecond = 10;
constexpr int kHeldNotes[] = {43, 50, 55, 59, 62, 67, 71, 74};

intptr_t hostCallback(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// Counts the frames the engine really renders; the rest of each block was
// skipped (a skipped stretch of a plain block is the whole block).
class CountingVst : public corvane::quvVst {
 public:
  CountingVst() : quvVst(&hostCallback) {}
  int64_t renderedFrames = 0;  // audio thread only

 protected:
  void renderStretch(float** outputs, int32_t frames) override {
    renderedFrames += frames;
    quvVst::renderStretch(outputs, frames);
  }
};

struct PhaseFigures {
  int64_t blocks = 0;
  int64_t skippedStretches = 0;
  double worstBlockUs = 0.0;
  double worstBlockCpuUs = 0.0;  // the audio thread's own processor time in its worst block
  int64_t blocksOverOneMs = 0;
  double blockUs999 = 0.0;  // 99.9th percentile
  double meanBlockUs = 0.0;
  double worstChangeUs = 0.0;  // longest setParameter / effSetProgram on the mover
  int64_t changes = 0;
  int soundingVoices = 0;
  bool realTime = false;  // the audio thread ran at a real-time priority
};

// Hosts run their audio thread at a real-time priority, the user-interface
// thread at a normal one. Without the right to (no CAP_SYS_NICE) the audio
// thread stays at a normal priority.
// Processor time of the calling thread: a block's wall time minus this is
// time the thread was not running (waiting, or the machine busy elsewhere).
double threadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

bool raiseToRealTime() {
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

void holdChord(vst::AEffect* effect) {
  corvane::testing::EventList chord;
  for (int note : kHeldNotes) chord.midi(0, 0x90, note, 100);
  effect->dispatcher(effect, vst::effProcessEvents, 0, 0, chord.get(), 0.0f);
}

PhaseFigures runPhase(double seconds, bool withPrograms, bool realTime) {
  CountingVst plugin;
  // A host that stops calling for a while looks idle, and a change then takes
  // the engine, silencing a block that starts with it. On a loaded machine a
  // normal-priority audio thread can be kept off its processor that long:
  // here the changes wait for it, as they do for a host's real-time thread.
  plugin.access.setLeastPatience(std::chrono::seconds(1));
  vst::AEffect* effect = plugin.getAeffect();
  effect->dispatcher(effect, vst::effSetSampleRate, 0, 0, nullptr, kRate);
  effect->dispatcher(effect, vst::effSetBlockSize, 0, kFrames, nullptr, 0.0f);
  effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
  holdChord(effect);

  const auto blocks = static_cast<int64_t>(seconds * kRate / kFrames);
  const auto period = std::chrono::duration<double>(kFrames / static_cast<double>(kRate));
  std::vector<double> blockUs(static_cast<size_t>(blocks));
  std::atomic<bool> done{false};
  // Until its first block no thread is the audio thread, and a change made
  // meanwhile takes the engine at once, silencing a first block that starts
  // with it (a race whose outcome is up to the host): the changes begin after it.
  std::atomic<bool> firstBlockDone{false};
  PhaseFigures figures;

  std::thread mover([&] {
    const auto tick = std::chrono::duration<double>(1.0 / kMovesPerSecond);
    const int ticksPerProgram = kMovesPerSecond / kProgramsPerSecond;
    while (!firstBlockDone.load() && !done.load()) std::this_thread::yield();
    auto next = Clock::now();
    for (int64_t k = 0; !done.load(); ++k) {
      for (int32_t i = 0; i < 6; ++i) {
        // A slow sweep, different per parameter, so most writes change the value.
        const float v =
            0.5f + 0.45f * std::sin(0.05f * static_cast<float>(k) + static_cast<float>(i));
        const auto start = Clock::now();
        effect->setParameter(effect, i, v);
        figures.worstChangeUs =
            std::max(figures.worstChangeUs,
                     std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        ++figures.changes;
      }
      if (withPrograms && k % ticksPerProgram == 0) {
        const auto start = Clock::now();
        effect->dispatcher(effect, vst::effSetProgram, 0, (k / ticksPerProgram) % kSoundingPrograms,
                           nullptr, 0.0f);
        figures.worstChangeUs =
            std::max(figures.worstChangeUs,
                     std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        ++figures.changes;
      }
      next += std::chrono::duration_cast<Clock::duration>(tick);
      std::this_thread::sleep_until(next);
    }
  });

  std::thread audio([&] {
    figures.realTime = realTime && raiseToRealTime();
    std::vector<float> left(kFrames), right(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    auto deadline = Clock::now();
    for (int64_t b = 0; b < blocks; ++b) {
      const int64_t before = plugin.renderedFrames;
      const double cpuStart = threadCpuUs();
      const auto start = Clock::now();
      effect->processReplacing(effect, nullptr, outputs, kFrames);
      blockUs[static_cast<size_t>(b)] =
          std::chrono::duration<double, std::micro>(Clock::now() - start).count();
      figures.worstBlockCpuUs = std::max(figures.worstBlockCpuUs, threadCpuUs() - cpuStart);
      figures.skippedStretches +=
          (kFrames - (plugin.renderedFrames - before) + kFrames - 1) / kFrames;
      firstBlockDone.store(true);
      deadline += std::chrono::duration_cast<Clock::duration>(period);
      std::this_thread::sleep_until(deadline);
    }
  });
  audio.join();
  // The host stops processing, as hosts do: a change still on its way lands
  // at once.
  effect->dispatcher(effect, vst::effMainsChanged, 0, 0, nullptr, 0.0f);
  done = true;
  mover.join();

  figures.blocks = blocks;
  double sum = 0.0;
  for (double us : blockUs) {
    sum += us;
    if (us > 1000.0) ++figures.blocksOverOneMs;
  }
  figures.meanBlockUs = blocks > 0 ? sum / static_cast<double>(blocks) : 0.0;
  std::sort(blockUs.begin(), blockUs.end());
  if (!blockUs.empty()) {
    figures.worstBlockUs = blockUs.back();
    figures.blockUs999 =
        blockUs[static_cast<size_t>(0.999 * static_cast<double>(blockUs.size() - 1))];
  }
  for (const corvane::Voice& voice : plugin.core.engine->voices)
    figures.soundingVoices += voice.state != corvane::kVoiceIdle ? 1 : 0;
  return figures;
}

void report(const char* name, const PhaseFigures& f) {
  std::printf(
      "%-26s blocks %6lld  skipped stretches %4lld (%.2f %%)  block mean %6.1f us  99.9%% %6.1f us"
      "  worst %7.1f us (most processor time %6.1f us, %lld over 1 ms)  changes %6lld, longest "
      "%7.1f us"
      "  voices %d%s\n",
      name, static_cast<long long>(f.blocks), static_cast<long long>(f.skippedStretches),
      f.blocks > 0 ? 100.0 * static_cast<double>(f.skippedStretches) / static_cast<double>(f.blocks)
                   : 0.0,
      f.meanBlockUs, f.blockUs999, f.worstBlockUs, f.worstBlockCpuUs,
      static_cast<long long>(f.blocksOverOneMs), static_cast<long long>(f.changes), f.worstChangeUs,
      f.soundingVoices, f.realTime ? "  (real-time audio thread)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3.0;
  bool requireNoSkips = false;
  bool realTime = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::strtod(argv[++i], nullptr);
    } else if (arg == "--require-no-skips") {
      requireNoSkips = true;
    } else if (arg == "--real-time") {
      realTime = true;
    } else {
      std::fprintf(stderr,
                   "usage: corvane_stress [--seconds S] [--require-no-skips] [--real-time]\n");
      return 2;
    }
  }
  if (!(seconds > 0.0 && seconds < 3600.0)) {
    std::fprintf(stderr, "corvane_stress: --seconds must lie between 0 and 3600\n");
    return 2;
  }
  const PhaseFigures moves = runPhase(seconds, false, realTime);
  report("parameter moves", moves);
  const PhaseFigures both = runPhase(seconds, true, realTime);
  report("moves and program changes", both);
  if (moves.soundingVoices != 8 || both.soundingVoices != 8) {
    std::fprintf(stderr, "corvane_stress: the eight held voices did not all keep sounding\n");
    return 1;
  }
  if (requireNoSkips && (moves.skippedStretches != 0 || both.skippedStretches != 0)) {
    std::fprintf(stderr, "corvane_stress: the audio thread skipped stretches\n");
    return 1;
  }
  return 0;
}
