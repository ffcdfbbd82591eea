// Real-time stress: the audio thread as hosts run it, at SCHED_FIFO, pinned
// to one processor and paced to 256-frame blocks at 44.1 kHz (a deadline of
// 5.8 ms per block), beside normal-priority threads that do what hosts and
// their user interfaces do: poll every read-back, move parameters, select
// programs, load chunks (damaged ones too) and sound-design files. Each
// scenario reports its worst block, the blocks past the deadline and, where
// the audio thread automates a parameter itself, its slowest setParameter.
//
//   corvane_realtime_stress [--scenario NAME]... [--seconds S] [--audio-cpu N]
//                           [--require-deadline] [--list]
//
// --seconds (default 10) is the length of each scenario; --audio-cpu (default
// the last processor this process may use) the processor the audio thread
// and, in the pinned scenarios, the others share. A block past the deadline
// is the audio thread's own when it gave up its processor during the block
// (a sleep, a lock or any other wait: a voluntary context switch) or spent
// more of its own processor time than the deadline; otherwise something the
// plug-in cannot help took the processor away (an interrupt, a thread of
// higher priority, the hypervisor of a virtual machine), and the block is
// counted apart. With --require-deadline the exit code is 1 when a scenario
// ran a block past the deadline by its own doing twice in a row: a scenario
// that does is run once more, since on a loaded machine the kernel's memory
// management can put the thread to sleep on a page fault now and then (one
// block in tens of thousands here), while a wait of the plug-in's own comes
// back every run. Each such block is listed with what the thread did. When
// the audio thread cannot be given SCHED_FIFO (no root, no CAP_SYS_NICE) or
// the processor, nothing runs: it says so and why, and exits 77 (ctest's
// SKIP_RETURN_CODE).
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/sound_design_text.h"
#include "editor/editor_host.h"
#include "engine/engine.h"
#include "shell/quv_vst.h"
#include "tests/support/vst_events.h"

namespace {

using Clock = std::chrono::steady_clock;
using corvane::quvVst;

constexpr float kRate = 44100.0f;
constexpr int32_t kFrames = 256;
constexpr double kDeadlineMs = 1000.0 * kFrames / kRate;  // 5.805 ms
constexpr int kParameters = 6;
constexpr int kSoundingPrograms = 18;  // the last two records are empty
constexpr int kHeldNotes[] = {43, 50, 55, 59, 62, 67, 71, 74};
constexpr int kExitSkipped = 77;

intptr_t hostCallback(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// What the calling thread has used so far: its own processor time, the
// times it gave its processor up and its page faults.
struct ThreadUse {
  double cpuMs;
  long voluntarySwitches;
  long pageFaults;  // minor and major
};

ThreadUse threadUse() {
  timespec cpu{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  rusage use{};
  getrusage(RUSAGE_THREAD, &use);
  return {1e3 * static_cast<double>(cpu.tv_sec) + 1e-6 * static_cast<double>(cpu.tv_nsec),
          use.ru_nvcsw, use.ru_minflt + use.ru_majflt};
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool pinTo(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

int raiseToFifo() {
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

std::vector<int> allowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

// A record that asks for the most a record can: every wave component a stack
// of partials at the walk's cap, and filter settings past every limit.
corvane::ProgramRecord damagedRecord(const corvane::ProgramRecord& base) {
  corvane::ProgramRecord record = base;
  corvane::WaveComponent stack{};
  stack.kind = corvane::PartialStack;
  stack.repeats = 1;
  stack.level = 1.0f;
  stack.shape[0] = 1.0f;
  stack.shape[1] = 0.01f;
  stack.shape[2] = 1024.0f;
  for (corvane::WaveComponent& c : record.carrierComponents) c = stack;
  record.modulatorComponent = stack;
  record.hpfFreq = 1e30f;
  record.bandFreq = -5.0f;
  record.delayTime = -128;
  return record;
}

// What a thread beside the audio thread does, until `done`.
enum class Role {
  poller,       // every read-back, back to back
  gui,          // six values and their texts, 100 times a second
  automation,   // one parameter moved 1000 times a second
  knobDrag,     // one parameter moved back to back, as a fast drag does
  programs,     // program selections back to back
  chunks,       // program chunks, factory and damaged in turn, back to back
  soundDesign,  // sound-design file loads, back to back
  spinner,      // a busy loop: a loaded machine
};

struct Scenario {
  const char* name;
  const char* what;
  std::vector<Role> roles;
  bool othersOnAudioCpu;  // else each on a processor of its own (or unpinned)
  bool unpinned;          // no thread pinned, a spinner on every processor
  bool audioAutomates;    // the audio thread calls setParameter before each block
};

const std::vector<Scenario>& scenarios() {
  using enum Role;
  static const std::vector<Scenario> all = {
      {"poller", "one read-back poller on the audio CPU", {poller}, true, false, false},
      {"gui",
       "a GUI (six values and texts at 100 Hz) and 1 kHz automation on the audio CPU",
       {gui, automation},
       true,
       false,
       false},
      {"four-guis",
       "four such GUIs and 1 kHz automation on the audio CPU",
       {gui, gui, gui, gui, automation},
       true,
       false,
       false},
      {"nine-pollers",
       "nine read-back pollers, each on a CPU of its own",
       {poller, poller, poller, poller, poller, poller, poller, poller, poller},
       false,
       false,
       false},
      {"knob-drag",
       "the audio thread automating while a knob is dragged on its CPU",
       {knobDrag},
       true,
       false,
       true},
      {"programs",
       "the audio thread automating while programs are selected on its CPU",
       {programs},
       true,
       false,
       true},
      {"damaged-chunks",
       "the audio thread automating while damaged program chunks load on its CPU",
       {chunks},
       true,
       false,
       true},
      {"everything",
       "pollers, a GUI, automation, programs, chunks and sound-design loads on the audio CPU",
       {poller, gui, automation, programs, chunks, soundDesign},
       true,
       false,
       true},
      {"everything-loaded",
       "the same, nothing pinned, a busy thread on every CPU",
       {poller, gui, automation, programs, chunks, soundDesign},
       false,
       true,
       true},
  };
  return all;
}

struct Figures {
  int64_t blocks = 0;
  int64_t pastDeadline = 0;
  int64_t ownPastDeadline = 0;       // of those, late by the audio thread's own doing
  std::vector<std::string> ownLate;  // each of those: what the thread did
  double worstBlockMs = 0.0;
  double block999Ms = 0.0;
  double meanBlockMs = 0.0;
  double worstAudioSetParameterMs = 0.0;
  int64_t otherCalls = 0;
};

// The shared plug-in and what the threads beside it need.
struct Rig {
  std::unique_ptr<quvVst> plugin;
  vst::AEffect* effect = nullptr;
  std::vector<unsigned char> factoryChunk;
  std::vector<unsigned char> damagedChunk;
  std::filesystem::path folder;
  std::string modulePath;
  std::atomic<bool> done{false};
  std::atomic<int64_t> calls{0};

  Rig() {
    plugin = std::make_unique<quvVst>(&hostCallback);
    effect = plugin->getAeffect();
    effect->dispatcher(effect, vst::effSetSampleRate, 0, 0, nullptr, kRate);
    effect->dispatcher(effect, vst::effSetBlockSize, 0, kFrames, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    const corvane::ProgramRecord& first = plugin->core.engine->programs[0];
    const corvane::ProgramRecord damaged = damagedRecord(first);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&first);
    factoryChunk.assign(bytes, bytes + sizeof first);
    const auto* bad = reinterpret_cast<const unsigned char*>(&damaged);
    damagedChunk.assign(bad, bad + sizeof damaged);
    folder = std::filesystem::temp_directory_path() /
             ("corvane_realtime_stress_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    modulePath = (folder / "Corvane.so").string();
    plugin->core.modulePath = modulePath.c_str();
    if (std::FILE* file = std::fopen((folder / "debug.txt").string().c_str(), "w")) {
      std::fputs(corvane::formatSoundDesign(damaged).c_str(), file);
      std::fclose(file);
    }
  }
  ~Rig() {
    plugin.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;
};

// Paced at `perSecond` (0: back to back) until the rig is done.
void loop(Rig& rig, double perSecond, const std::function<void(int64_t)>& work) {
  auto next = Clock::now();
  const auto period = perSecond > 0.0 ? std::chrono::duration<double>(1.0 / perSecond)
                                      : std::chrono::duration<double>(0.0);
  for (int64_t k = 0; !rig.done.load(std::memory_order_relaxed); ++k) {
    work(k);
    rig.calls.fetch_add(1, std::memory_order_relaxed);
    if (perSecond > 0.0) {
      next += std::chrono::duration_cast<Clock::duration>(period);
      std::this_thread::sleep_until(next);
    }
  }
}

void runRole(Rig& rig, Role role) {
  vst::AEffect* e = rig.effect;
  quvVst& plugin = *rig.plugin;
  char text[64];
  const auto sweep = [](int64_t k, int i) {
    return 0.5f + 0.45f * std::sin(0.05f * static_cast<float>(k) + static_cast<float>(i));
  };
  switch (role) {
    case Role::poller:
      loop(rig, 0.0, [&](int64_t) {
        for (int i = 0; i < kParameters; ++i) {
          e->getParameter(e, i);
          e->dispatcher(e, vst::effGetParamDisplay, i, 0, text, 0.0f);
        }
        e->dispatcher(e, vst::effGetProgramName, 0, 0, text, 0.0f);
      });
      break;
    case Role::gui:
      loop(rig, 100.0, [&](int64_t) {
        for (int i = 0; i < kParameters; ++i) {
          e->getParameter(e, i);
          e->dispatcher(e, vst::effGetParamDisplay, i, 0, text, 0.0f);
        }
      });
      break;
    case Role::automation:
      loop(rig, 1000.0, [&](int64_t k) { e->setParameter(e, k % kParameters, sweep(k, 0)); });
      break;
    case Role::knobDrag:
      loop(rig, 0.0, [&](int64_t k) { e->setParameter(e, 1, sweep(k, 1)); });
      break;
    case Role::programs:
      loop(rig, 0.0, [&](int64_t k) {
        e->dispatcher(e, vst::effSetProgram, 0, k % kSoundingPrograms, nullptr, 0.0f);
      });
      break;
    case Role::chunks:
      loop(rig, 0.0, [&](int64_t k) {
        std::vector<unsigned char> chunk = k % 2 == 0 ? rig.damagedChunk : rig.factoryChunk;
        e->dispatcher(e, vst::effSetChunk, 1, static_cast<intptr_t>(chunk.size()), chunk.data(),
                      0.0f);
      });
      break;
    case Role::soundDesign:
      loop(rig, 0.0, [&](int64_t) {
        quvVst::loadSoundDesignFile(&plugin.core, corvane::kTitleControlIndex,
                                    corvane::kMessageLeftButtonUp, &plugin.core);
      });
      break;
    case Role::spinner:
      loop(rig, 0.0, [](int64_t) {
        volatile double x = 1.0;
        for (int i = 0; i < 10000; ++i) x = x * 1.0000001;
      });
      break;
  }
}

void holdChord(vst::AEffect* effect) {
  corvane::testing::EventList chord;
  for (int note : kHeldNotes) chord.midi(0, 0x90, note, 100);
  effect->dispatcher(effect, vst::effProcessEvents, 0, 0, chord.get(), 0.0f);
}

// Runs one scenario; false (with `why`) when the audio thread could not be
// made real-time or pinned.
bool runScenario(const Scenario& s, double seconds, int audioCpu, const std::vector<int>& cpus,
                 Figures& figures, std::string& why) {
  Rig rig;
  holdChord(rig.effect);
  const auto blocks = static_cast<int64_t>(seconds * kRate / kFrames);
  std::vector<double> blockMs(static_cast<size_t>(blocks), 0.0);
  std::vector<bool> ownDoing(static_cast<size_t>(blocks), false);
  std::atomic<bool> audioReady{false};
  std::atomic<bool> audioFailed{false};
  std::string audioWhy;

  std::thread audio([&] {
    if (!s.unpinned && !pinTo(audioCpu)) {
      audioWhy = "cannot pin the audio thread to CPU " + std::to_string(audioCpu);
      audioFailed = true;
      audioReady = true;
      return;
    }
    if (const int error = raiseToFifo(); error != 0) {
      audioWhy = std::string("cannot run the audio thread at SCHED_FIFO (") + std::strerror(error) +
                 "): run as root or with CAP_SYS_NICE";
      audioFailed = true;
      audioReady = true;
      return;
    }
    audioReady = true;
    std::vector<float> left(kFrames), right(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    const auto period = std::chrono::duration<double>(kFrames / static_cast<double>(kRate));
    auto next = Clock::now();
    for (int64_t b = 0; b < blocks; ++b) {
      const ThreadUse before = threadUse();
      const auto start = Clock::now();
      if (s.audioAutomates) {
        const auto call = Clock::now();
        rig.effect->setParameter(rig.effect, static_cast<int32_t>(b % kParameters),
                                 static_cast<float>(b % 11) / 10.0f);
        figures.worstAudioSetParameterMs =
            std::max(figures.worstAudioSetParameterMs, msSince(call));
      }
      rig.effect->processReplacing(rig.effect, nullptr, outputs, kFrames);
      blockMs[static_cast<size_t>(b)] = msSince(start);
      const ThreadUse after = threadUse();
      const bool own = after.voluntarySwitches != before.voluntarySwitches ||
                       after.cpuMs - before.cpuMs > kDeadlineMs;
      ownDoing[static_cast<size_t>(b)] = own;
      if (own && blockMs[static_cast<size_t>(b)] > kDeadlineMs && figures.ownLate.size() < 8) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "  late block %lld: %.3f ms, %.3f ms of its own processor time, "
                      "%ld voluntary switches, %ld page faults",
                      static_cast<long long>(b), blockMs[static_cast<size_t>(b)],
                      after.cpuMs - before.cpuMs,
                      after.voluntarySwitches - before.voluntarySwitches,
                      after.pageFaults - before.pageFaults);
        figures.ownLate.emplace_back(line);
      }
      next += std::chrono::duration_cast<Clock::duration>(period);
      std::this_thread::sleep_until(next);
    }
  });
  while (!audioReady.load()) std::this_thread::yield();
  if (audioFailed.load()) {
    audio.join();
    why = audioWhy;
    return false;
  }

  std::vector<std::thread> others;
  std::vector<Role> roles = s.roles;
  if (s.unpinned)
    for (size_t c = 0; c < cpus.size(); ++c) roles.push_back(Role::spinner);
  size_t nextCpu = 0;
  for (const Role role : roles) {
    int cpu = -1;
    if (s.othersOnAudioCpu) {
      cpu = audioCpu;
    } else if (!s.unpinned) {
      // Each on a processor of its own, never the audio thread's.
      do {
        cpu = cpus[nextCpu++ % cpus.size()];
      } while (cpu == audioCpu && cpus.size() > 1);
    }
    others.emplace_back([&rig, role, cpu] {
      if (cpu >= 0) pinTo(cpu);
      runRole(rig, role);
    });
  }
  audio.join();
  rig.done = true;
  for (std::thread& t : others) t.join();

  figures.blocks = blocks;
  figures.otherCalls = rig.calls.load();
  double sum = 0.0;
  for (size_t b = 0; b < blockMs.size(); ++b) {
    sum += blockMs[b];
    if (blockMs[b] <= kDeadlineMs) continue;
    ++figures.pastDeadline;
    if (ownDoing[b]) ++figures.ownPastDeadline;
  }
  figures.meanBlockMs = blocks > 0 ? sum / static_cast<double>(blocks) : 0.0;
  std::sort(blockMs.begin(), blockMs.end());
  if (!blockMs.empty()) {
    figures.worstBlockMs = blockMs.back();
    figures.block999Ms = blockMs[static_cast<size_t>(0.999 * static_cast<double>(blocks - 1))];
  }
  return true;
}

void report(const Scenario& s, const Figures& f, double seconds) {
  std::printf(
      "%-18s worst block %9.3f ms  past the deadline %5lld of %lld in %.0f s "
      "(%lld its own)  99.9%% %7.3f ms  mean %6.3f ms",
      s.name, f.worstBlockMs, static_cast<long long>(f.pastDeadline),
      static_cast<long long>(f.blocks), seconds, static_cast<long long>(f.ownPastDeadline),
      f.block999Ms, f.meanBlockMs);
  if (s.audioAutomates)
    std::printf("  audio setParameter worst %9.3f ms", f.worstAudioSetParameterMs);
  std::printf("  (%lld calls beside)\n", static_cast<long long>(f.otherCalls));
  std::fflush(stdout);
}

int usage() {
  std::fprintf(stderr,
               "usage: corvane_realtime_stress [--scenario NAME]... [--seconds S] [--audio-cpu N]\n"
               "                               [--require-deadline] [--list]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10.0;
  bool requireDeadline = false;
  std::vector<std::string> chosen;
  const std::vector<int> cpus = allowedCpus();
  int audioCpu = cpus.empty() ? 0 : cpus.back();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::strtod(argv[++i], nullptr);
    } else if (arg == "--audio-cpu" && i + 1 < argc) {
      audioCpu = std::atoi(argv[++i]);
    } else if (arg == "--scenario" && i + 1 < argc) {
      chosen.emplace_back(argv[++i]);
    } else if (arg == "--require-deadline") {
      requireDeadline = true;
    } else if (arg == "--list") {
      for (const Scenario& s : scenarios()) std::printf("%-18s %s\n", s.name, s.what);
      return 0;
    } else {
      return usage();
    }
  }
  if (!(seconds > 0.0 && seconds <= 3600.0)) {
    std::fprintf(stderr, "corvane_realtime_stress: --seconds must lie between 0 and 3600\n");
    return 2;
  }
  if (std::find(cpus.begin(), cpus.end(), audioCpu) == cpus.end()) {
    std::fprintf(stderr,
                 "corvane_realtime_stress: --audio-cpu %d is not a CPU this process may use\n",
                 audioCpu);
    return 2;
  }
  for (const std::string& name : chosen) {
    if (std::none_of(scenarios().begin(), scenarios().end(),
                     [&](const Scenario& s) { return name == s.name; })) {
      std::fprintf(stderr, "corvane_realtime_stress: no scenario \"%s\" (see --list)\n",
                   name.c_str());
      return 2;
    }
  }

  std::printf(
      "256-frame blocks at 44.1 kHz, deadline %.3f ms; audio thread at SCHED_FIFO on CPU %d\n",
      kDeadlineMs, audioCpu);
  bool missed = false;
  for (const Scenario& s : scenarios()) {
    if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), s.name) == chosen.end())
      continue;
    Figures figures;
    std::string why;
    if (!runScenario(s, seconds, audioCpu, cpus, figures, why)) {
      std::printf("corvane_realtime_stress: skipped: %s\n", why.c_str());
      return kExitSkipped;
    }
    report(s, figures, seconds);
    if (figures.ownPastDeadline > 0) {
      for (const std::string& line : figures.ownLate) std::printf("%s\n", line.c_str());
      std::printf("%-18s once more\n", s.name);
      Figures again;
      if (!runScenario(s, seconds, audioCpu, cpus, again, why)) {
        std::printf("corvane_realtime_stress: skipped: %s\n", why.c_str());
        return kExitSkipped;
      }
      report(s, again, seconds);
      for (const std::string& line : again.ownLate) std::printf("%s\n", line.c_str());
      missed = missed || again.ownPastDeadline > 0;
    }
  }
  if (requireDeadline && missed) {
    std::fprintf(stderr,
                 "corvane_realtime_stress: blocks ran past the deadline by the audio thread's "
                 "own doing, in two runs in a row\n");
    return 1;
  }
  return 0;
}
