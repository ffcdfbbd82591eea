// Program application on the thread that asks for it, through every path a
// host or the editor takes: effSetProgram, effSetChunk of a bank that
// replaces the current program, setParameter(0) ("Window", the carrier
// alone) and the sound-design load, at 44.1, 96, 192 and 384 kHz. Records:
// the eighteen named factory programs in turn, and damaged ones whose four
// wave components are stacks at the partial cap, either below half the
// cycle (ratios 1 to 11) or above it (ratios from 5000). The counters are
// the figures to read: worst_ms is the slowest call, mean_ms the mean, and
// worst_cpu_ms the most processor time one call took on its thread (the
// work itself, without the time a busy machine kept the thread waiting).
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/sound_design_text.h"
#include "editor/message_codes.h"
#include "engine/engine.h"
#include "shell/quv_vst.h"

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

enum class Path { setProgram, bankChunk, window, soundDesign };
enum class Records { factory, stacksBelowHalf, stacksAboveHalf };

constexpr int kNamedPrograms = 18;
constexpr float kMostPartials = 1024.0f;  // the cap of the stack's count

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

intptr_t quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

ProgramRecord stackedRecord(const ProgramRecord& base, float first, float step) {
  ProgramRecord record = base;
  WaveComponent stack{};
  stack.kind = PartialStack;
  stack.repeats = 1;
  stack.level = 1.0f;
  stack.shape[0] = first;
  stack.shape[1] = step;
  stack.shape[2] = kMostPartials;
  for (WaveComponent& c : record.carrierComponents) c = stack;
  record.modulatorComponent = stack;
  return record;
}

// The records a run applies, one per call in turn.
std::vector<ProgramRecord> recordsFor(const quvVst& plugin, Records kind) {
  const ProgramRecord* programs = plugin.core.engine->programs;
  std::vector<ProgramRecord> records;
  if (kind == Records::factory) {
    records.assign(programs, programs + kNamedPrograms);
  } else if (kind == Records::stacksBelowHalf) {
    records.push_back(stackedRecord(programs[0], 1.0f, 0.01f));
  } else {
    records.push_back(stackedRecord(programs[0], 5000.0f, 7.0f));
  }
  return records;
}

std::vector<unsigned char> bankOf(const std::vector<ProgramRecord>& records) {
  std::vector<unsigned char> bank(static_cast<size_t>(kRecordSize) * kNumPrograms);
  for (int k = 0; k < kNumPrograms; ++k) {
    std::memcpy(&bank[static_cast<size_t>(k) * kRecordSize],
                &records[static_cast<size_t>(k) % records.size()], kRecordSize);
  }
  return bank;
}

void BM_ProgramApplication(benchmark::State& state) {
  const auto path = static_cast<Path>(state.range(0));
  const auto rate = static_cast<float>(state.range(1));
  const auto kind = static_cast<Records>(state.range(2));
  auto plugin = std::make_unique<quvVst>(&quietHost);
  plugin->setSampleRate(rate);
  const std::vector<ProgramRecord> records = recordsFor(*plugin, kind);
  std::vector<unsigned char> bank = bankOf(records);
  // Every program holds one of the records, so each selection applies one.
  plugin->setChunk(bank.data(), static_cast<int32_t>(bank.size()), false);

  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("corvane_apply_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string modulePath = (folder / "Corvane.so").string();
  const std::string designPath = (folder / "debug.txt").string();
  plugin->core.modulePath = modulePath.c_str();

  double worst = 0.0, worstCpu = 0.0, total = 0.0;
  int64_t calls = 0;
  int64_t turn = 0;
  for (auto _ : state) {
    // A program that holds this turn's record and differs from the last.
    const auto program =
        static_cast<int32_t>(turn % static_cast<int64_t>(records.size() > 1 ? records.size() : 2));
    const ProgramRecord& record = records[static_cast<size_t>(turn) % records.size()];
    ++turn;
    // Untimed: what the timed call then has to apply.
    if (path == Path::soundDesign) {
      const std::string text = formatSoundDesign(record);
      std::FILE* file = std::fopen(designPath.c_str(), "w");
      if (file == nullptr) {
        state.SkipWithError("cannot write the sound-design file");
        break;
      }
      std::fputs(text.c_str(), file);
      std::fclose(file);
    }
    if (path != Path::setProgram) plugin->setProgram(program);
    const double cpuStart = threadCpuSeconds();
    const auto start = Clock::now();
    switch (path) {
      case Path::setProgram:
        plugin->setProgram(program);
        break;
      case Path::bankChunk:
        plugin->setChunk(bank.data(), static_cast<int32_t>(bank.size()), false);
        break;
      case Path::window:
        plugin->setParameter(0, turn % 2 == 0 ? 0.2f : 0.8f);
        break;
      case Path::soundDesign:
        quvVst::loadSoundDesignFile(&plugin->core, kTitleControlIndex, kMessageLeftButtonUp,
                                    &plugin->core);
        break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    worstCpu = std::max(worstCpu, threadCpuSeconds() - cpuStart);
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
    total += seconds;
    ++calls;
  }
  std::filesystem::remove_all(folder);
  state.counters["worst_ms"] = worst * 1e3;
  state.counters["worst_cpu_ms"] = worstCpu * 1e3;
  state.counters["mean_ms"] = calls > 0 ? total / static_cast<double>(calls) * 1e3 : 0.0;
}

void applicationCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"path", "rate", "records"});
  for (int path = 0; path <= 3; ++path)
    for (int rate : {44100, 96000, 192000, 384000})
      for (int records = 0; records <= 2; ++records) b->Args({path, rate, records});
  b->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ProgramApplication)->Apply(applicationCases);

}  // namespace
}  // namespace corvane
