// The long lockstep run: every fast kernel this processor runs against the
// scalar path, seed after seed, for a bounded time. tools/run-all-tests.sh
// runs it in its fuzzing stage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lockstep.h"

int main(int argc, char** argv) {
  using namespace corvane;
  double seconds = 60.0;
  uint64_t firstSeed = 1000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      firstSeed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      std::fprintf(std::strcmp(argv[i], "--help") == 0 ? stdout : stderr,
                   "usage: corvane_lockstep [--seconds S] [--seed N]\n"
                   "Runs each fast kernel against the scalar path for S seconds (default 60) each,\n"
                   "seed after seed from N (default 1000), comparing outputs and the whole\n"
                   "sound state after every block. Exit codes: 0 all agree, 1 a difference\n"
                   "(printed with its kernel, seed and step), 2 bad command line.\n");
      return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }
  using Clock = std::chrono::steady_clock;
  for (int k = 1; k < kKernelKinds; ++k) {
    const SoundKernels* kernels = kernelsOf(static_cast<KernelKind>(k));
    if (kernels == nullptr) {
      std::printf("lockstep %s: not run, this processor lacks it\n", kernelName(static_cast<KernelKind>(k)));
      continue;
    }
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    int64_t samples = 0;
    uint64_t seed = firstSeed;
    for (; Clock::now() < end; ++seed) {
      sound::Lockstep lockstep(*kernels, seed);
      for (int step = 0; step < 20000 && Clock::now() < end; ++step) {
        const std::string difference = lockstep.step();
        if (!difference.empty()) {
          std::printf("lockstep %s: FAILED at seed %llu, step %d: %s\n", kernels->name,
                      static_cast<unsigned long long>(seed), step, difference.c_str());
          return 1;
        }
      }
      samples += lockstep.samplesCompared();
    }
    std::printf("lockstep %s: %lld samples over %llu seeds agree with the scalar path\n",
                kernels->name, static_cast<long long>(samples),
                static_cast<unsigned long long>(seed - firstSeed));
  }
  return 0;
}
