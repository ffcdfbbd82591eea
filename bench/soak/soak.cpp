// Soak: a long render of dense random MIDI through every factory program at
// 44.1, 48 and 96 kHz with block sizes from 1 to 4096 frames, as a host plays a
// long session. It fails when a sample is not finite, when the peak passes a
// bound, when the resident size keeps growing after a warm-up, or when the
// silent tail after the notes costs much more per sample than pure silence
// (the mark of subnormal numbers left in filters and delay lines).
//
//   corvane_soak [--seconds S | --minutes M] [--seed N]
//
// S (default 30) or M is the total length of audio of the main pass, shared
// evenly between the three rates and, within each, the twenty programs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "plugin_harness.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // memory and timing figures mean nothing here
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr float kRates[] = {44100.0f, 48000.0f, 96000.0f};
constexpr int kPrograms = 20;
constexpr int kSoundingPrograms = 18;  // the last two records are empty
constexpr int32_t kMaxBlock = 4096;
// Eight full voices through the band path, summed and saturated, stay far
// below this; a value past it means a runaway filter or gain.
constexpr float kPeakLimit = 4.0f;
constexpr double kAudibleLevel = 1e-4;
// Growth of the peak resident size allowed after the warm-up: the process
// allocates nothing while rendering, so this covers only the C library's
// own bookkeeping.
constexpr long kMaxGrowthKiB = 256;
constexpr double kMaxTailCostRatio = 2.0;
constexpr double kEventsPerSecond = 60.0;

long peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

using Plugin = corvane_fuzz::FuzzHost;
using corvane_fuzz::midiEvent;

struct Figures {
  double framesRendered = 0;
  float peak = 0;
  int peakProgram = -1;
  float peakRate = 0;
  long nonFinite = 0;
  double worstTailRatio = 0;
};

// Dense playing: chords beyond the eight voices, notes released and restarted,
// the controllers and the bend the instrument answers, now and then on other
// channels, and an occasional all-notes-off.
class Player {
 public:
  explicit Player(uint32_t seed) : rng_(seed) {}

  void eventsFor(int32_t frames, float rate, std::vector<vst::VstMidiEvent>& out) {
    out.clear();
    std::poisson_distribution<int> count(kEventsPerSecond * frames / rate);
    for (int n = count(rng_); n > 0; --n) {
      const auto at = static_cast<int32_t>(rng_() % static_cast<uint32_t>(frames));
      const int channel = rng_() % 8 == 0 ? static_cast<int>(rng_() % 16) : 0;
      const int roll = static_cast<int>(rng_() % 100);
      if (roll < 45) {
        const int note = 28 + static_cast<int>(rng_() % 72);
        out.push_back(midiEvent(at, static_cast<uint8_t>(0x90 | channel), note,
                                1 + static_cast<int>(rng_() % 127)));
        held_.push_back(note);
      } else if (roll < 80 && !held_.empty()) {
        const size_t k = rng_() % held_.size();
        out.push_back(midiEvent(at, static_cast<uint8_t>(0x80 | channel), held_[k], 64));
        held_.erase(held_.begin() + static_cast<long>(k));
      } else if (roll < 90) {
        static constexpr int kControllers[] = {7, 10, 11, 20, 21, 1, 64};
        const int controller = kControllers[rng_() % 7];
        // Volume and expression stay audible, so that a silent program means
        // a fault and not a fader pulled down by chance.
        const bool level = controller == 7 || controller == 11;
        const int value = static_cast<int>(level ? 32 + rng_() % 96 : rng_() % 128);
        out.push_back(midiEvent(at, static_cast<uint8_t>(0xB0 | channel), controller, value));
      } else if (roll < 99) {
        out.push_back(midiEvent(at, static_cast<uint8_t>(0xE0 | channel),
                                static_cast<int>(rng_() % 128), static_cast<int>(rng_() % 128)));
      } else {
        out.push_back(midiEvent(at, static_cast<uint8_t>(0xB0 | channel), 123, 0));
        held_.clear();
      }
    }
  }
  // Block sizes from 1 to 4096, spread evenly over their logarithm so that
  // tiny blocks are as common as host-sized ones.
  int32_t blockSize() {
    std::uniform_real_distribution<double> exponent(0.0, 12.0);
    return std::clamp(static_cast<int32_t>(std::exp2(exponent(rng_))), 1, kMaxBlock);
  }
  void releaseAll(std::vector<vst::VstMidiEvent>& out) {
    out.clear();
    for (int channel = 0; channel < 16; ++channel)
      out.push_back(midiEvent(0, static_cast<uint8_t>(0xB0 | channel), 123, 0));
    for (int note : held_) out.push_back(midiEvent(0, 0x80, static_cast<uint8_t>(note), 0));
    held_.clear();
  }

 private:
  std::mt19937 rng_;
  std::vector<int> held_;
};

// Plays one program for the given frames; returns its loudest sample.
float playProgram(Plugin& plugin, Player& player, float rate, double frames, Figures& figures) {
  std::vector<vst::VstMidiEvent> events;
  float loudest = 0;
  for (double done = 0; done < frames;) {
    const int32_t n = static_cast<int32_t>(std::min<double>(player.blockSize(), frames - done + 1));
    player.eventsFor(n, rate, events);
    plugin.sendMidiEvents(events);
    plugin.render(n);
    for (int32_t i = 0; i < n; ++i) {
      const float l = plugin.left[i], r = plugin.right[i];
      if (!std::isfinite(l) || !std::isfinite(r)) {
        ++figures.nonFinite;
        continue;
      }
      loudest = std::max({loudest, std::fabs(l), std::fabs(r)});
    }
    done += n;
    figures.framesRendered += n;
  }
  return loudest;
}

// Seconds per sample of `windows` windows of silence-producing blocks; the
// fastest window stands for the cost, the others absorb scheduler noise.
double secondsPerSample(Plugin& plugin, int32_t windowFrames) {
  constexpr int32_t kBlock = 512;
  const auto start = std::chrono::steady_clock::now();
  for (int32_t done = 0; done < windowFrames; done += kBlock) plugin.render(kBlock);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count() / windowFrames;
}

// After the notes end, the tail must cost what silence costs in a plug-in
// that never played (fresh, already at this rate).
double tailCostRatio(Plugin& played, Plugin& fresh, float rate) {
  const auto second = static_cast<int32_t>(rate);
  double worst = 0;
  // Let every release finish, then compare at several points of the decay.
  for (int checkpoint = 0; checkpoint < 3; ++checkpoint) {
    const int32_t settle = checkpoint == 0 ? 2 * second : 8 * second;
    for (int32_t done = 0; done < settle; done += 512) played.render(512);
    double tail = 1e9, silence = 1e9;
    for (int repeat = 0; repeat < 5; ++repeat) {
      tail = std::min(tail, secondsPerSample(played, second / 4));
      silence = std::min(silence, secondsPerSample(fresh, second / 4));
    }
    worst = std::max(worst, tail / silence);
  }
  return worst;
}

struct Options {
  double seconds = 30;
  uint32_t seed = 417;
};

bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--seconds" && hasValue) {
      options.seconds = std::strtod(argv[++i], nullptr);
    } else if (arg == "--minutes" && hasValue) {
      options.seconds = 60.0 * std::strtod(argv[++i], nullptr);
    } else if (arg == "--seed" && hasValue) {
      options.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      std::fprintf(stderr, "usage: corvane_soak [--seconds S | --minutes M] [--seed N]\n");
      return false;
    }
  }
  if (!(options.seconds > 0 && options.seconds < 1e6)) {
    std::fprintf(stderr, "corvane_soak: the length must be a positive number of seconds\n");
    return false;
  }
  return true;
}

// One pass over the three rates and the twenty programs; when judged, false
// when a named program stayed silent, and the tails are timed.
bool pass(Plugin& plugin, Plugin& reference, Player& player, double secondsPerProgram,
          Figures& figures, bool judged) {
  bool allSounded = true;
  for (float rate : kRates) {
    plugin.changeRate(rate);
    reference.changeRate(rate);
    for (int program = 0; program < kPrograms; ++program) {
      plugin.dispatch(vst::effSetProgram, 0, program);
      const float loudest = playProgram(plugin, player, rate, secondsPerProgram * rate, figures);
      if (loudest > figures.peak) {
        figures.peak = loudest;
        figures.peakProgram = program;
        figures.peakRate = rate;
      }
      if (judged && program < kSoundingPrograms && loudest < kAudibleLevel) {
        std::printf("  program %d at %.0f Hz stayed silent\n", program, rate);
        allSounded = false;
      }
    }
    if (judged) {
      std::vector<vst::VstMidiEvent> events;
      plugin.dispatch(vst::effSetProgram, 0, 0);
      playProgram(plugin, player, rate, 2.0 * rate, figures);
      player.releaseAll(events);
      plugin.sendMidiEvents(events);
      const double ratio = tailCostRatio(plugin, reference, rate);
      std::printf("  %.0f Hz: silent tail costs %.2f x pure silence per sample\n", rate, ratio);
      figures.worstTailRatio = std::max(figures.worstTailRatio, ratio);
    }
  }
  return allSounded;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) return 2;
  const double perProgram = options.seconds / (3.0 * kPrograms);
  std::printf("soak: %.0f s of audio, %.2f s per program and rate, seed %u%s\n", options.seconds,
              perProgram, options.seed,
              kSanitized ? " (sanitizer build: memory and timing not judged)" : "");

  Plugin plugin;
  Plugin reference;  // never plays: the cost of pure silence
  Player player(options.seed);
  Figures warmUp, figures;
  // The warm-up visits every rate and program once, so every table size the
  // main pass needs has been allocated before the baseline is taken.
  pass(plugin, reference, player, std::min(0.05, perProgram), warmUp, false);
  const long baseline = peakResidentKiB();

  const auto start = std::chrono::steady_clock::now();
  const bool allSounded = pass(plugin, reference, player, perProgram, figures, true);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const long end = peakResidentKiB();

  const double audioSeconds = figures.framesRendered / ((kRates[0] + kRates[1] + kRates[2]) / 3.0);
  std::printf("rendered %.0f frames (about %.0f s of audio) in %.1f s\n", figures.framesRendered,
              audioSeconds, took.count());
  std::printf(
      "non-finite samples: %ld; peak |sample|: %.4f in program %d at %.0f Hz (limit %.1f)\n",
      figures.nonFinite + warmUp.nonFinite, figures.peak, figures.peakProgram, figures.peakRate,
      kPeakLimit);
  std::printf(
      "peak resident size: %ld KiB after warm-up, %ld KiB at the end (growth %ld KiB, limit %ld)\n",
      baseline, end, end - baseline, kMaxGrowthKiB);
  std::printf("worst tail cost ratio: %.2f (limit %.1f)\n", figures.worstTailRatio,
              kMaxTailCostRatio);

  bool ok = allSounded && figures.nonFinite + warmUp.nonFinite == 0 && figures.peak <= kPeakLimit &&
            warmUp.peak <= kPeakLimit;
  if (!kSanitized) {
    ok = ok && baseline > 0 && end - baseline <= kMaxGrowthKiB &&
         figures.worstTailRatio <= kMaxTailCostRatio;
  }
  std::printf("soak %s\n", ok ? "passed" : "FAILED");
  return ok ? 0 : 1;
}
