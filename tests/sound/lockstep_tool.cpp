// The long lockstep run: every fast kernel this processor runs against the
// scalar path, seed after seed, side by side, for a bounded time. tools/run-all-tests.sh
// runs it in its fuzzing stage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "lockstep.h"

int main(int argc, char** argv) {
  using namespace corvane;
  double seconds = 60.0;
  uint64_t firstSeed = 1000;
  for (int i = 1; i < argc; ++i) {
    // The value must follow as an argument of its own: a trailing --seconds with nothing after it
    // falls through to the usage text and exit code 2.
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      firstSeed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      std::fprintf(std::strcmp(argv[i], "--help") == 0 ? stdout : stderr,
                   "usage: corvane_lockstep [--seconds S] [--seed N]\n"
                   "Runs each fast kernel against the scalar path for S seconds (default 60), all\n"
                   "at once on their own threads,\n"
                   "seed after seed from N (default 1000), comparing outputs and the whole\n"
                   "sound state after every block. Exit codes: 0 all agree, 1 a difference\n"
                   "(printed with its kernel, seed and step), 2 bad command line.\n");
      return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }
  // Every kernel on its own thread, all for the same time.
  using Clock = std::chrono::steady_clock;
  // One deadline, fixed before the first thread starts, so a kernel started later does not run
  // past the others.
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  // Each thread writes just the elements at its own k, and main reads them after the joins, so
  // neither array needs a lock.
  std::string reports[kKernelCount];
  bool failed[kKernelCount] = {};
  std::vector<std::thread> threads;
  for (int k = 1; k < kKernelCount; ++k) {
    const SoundKernels* kernels = kernelAt(k);
    if (kernels == nullptr) {
      reports[k] =
          std::string("lockstep ") + kernelNameAt(k) + ": not run, this processor lacks it";
      continue;
    }
    // k and kernels are copied because they change or go out of scope while the thread runs; what
    // is captured by reference lives in main until the joins.
    threads.emplace_back([&, k, kernels] {
      int64_t samples = 0;
      int64_t solo = 0;
      uint64_t seed = firstSeed;
      // Each seed gets a fresh Lockstep: by default 1000, then 1001, 1002 and so on, until the
      // deadline or this kernel's first difference.
      for (; Clock::now() < end && !failed[k]; ++seed) {
        sound::Lockstep lockstep(*kernels, seed);
        // The clock is read before each step as well, so the last seed may stop short of 20000
        // steps; the report still counts it.
        for (int step = 0; step < 20000 && Clock::now() < end; ++step) {
          const std::string difference = lockstep.step();
          if (!difference.empty()) {
            reports[k] = std::string("lockstep ") + kernels->name + ": FAILED at seed " +
                         std::to_string(seed) + ", step " + std::to_string(step) + ": " +
                         difference;
            failed[k] = true;
            break;
          }
        }
        samples += lockstep.samplesCompared();
        solo += lockstep.soloSamplesCompared();
      }
      if (!failed[k]) {
        reports[k] = std::string("lockstep ") + kernels->name + ": " + std::to_string(samples) +
                     " samples (" + std::to_string(solo) + " with one voice) over " +
                     std::to_string(seed - firstSeed) + " seeds agree with the scalar path";
      }
    });
  }
  for (std::thread& t : threads) t.join();
  bool anyFailed = false;
  for (int k = 1; k < kKernelCount; ++k) {
    std::printf("%s\n", reports[k].c_str());
    anyFailed = anyFailed || failed[k];
  }
  // A kernel that was skipped leaves its flag false and so does not fail the run.
  return anyFailed ? 1 : 0;
}
