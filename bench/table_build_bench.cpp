// The wavetable build's sines, old and new in one run: a table of one stack
// of partials at the summed cap, all below half the cycle, at each served
// rate, built with the scalar sines (one std::sin each, as every build was)
// and with a SIMD kind's, the two timed in alternation on the same thread.
// The counters are the figures to read: scalar_ms and fast_ms the mean build,
// ratio = scalar_ms / fast_ms. The two tables are compared after every pair
// of builds, so a kind that is fast but wrong stops the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "dsp/fast_sine.h"
#include "dsp/processor_features.h"
#include "dsp/wavetable.h"

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

// Argument 1: 0 SSE2, 1 AVX2, 2 AVX-512.
const TableSines& kindOf(int64_t k) {
  static const TableSines kinds[] = {kSse2TableSines, kAvx2TableSines, kAvx512TableSines};
  return kinds[k];
}

void BM_StackTableBuild(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0) / 100);  // fs / 100 entries
  const TableSines& fast = kindOf(state.range(1));
  WaveComponent stack{};
  stack.kind = PartialStack;
  stack.repeats = 1;
  stack.level = 1.0f;
  stack.shape[0] = 1.0f;
  stack.shape[1] = 1.0f;
  stack.shape[2] = static_cast<float>(kMaxPartialsSummed);
  std::vector<float> scalarTable(static_cast<size_t>(n)), fastTable(static_cast<size_t>(n));
  std::vector<float> scratch(static_cast<size_t>(wavetableScratchLength(n)));
  double scalarSeconds = 0.0, fastSeconds = 0.0;
  int64_t pairs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    buildModulatorTable(stack, scalarTable.data(), n, scratch.data(), kScalarTableSines);
    const auto middle = Clock::now();
    buildModulatorTable(stack, fastTable.data(), n, scratch.data(), fast);
    const auto end = Clock::now();
    scalarSeconds += std::chrono::duration<double>(middle - start).count();
    fastSeconds += std::chrono::duration<double>(end - middle).count();
    ++pairs;
    if (std::memcmp(scalarTable.data(), fastTable.data(), scalarTable.size() * sizeof(float)) !=
        0) {
      state.SkipWithError("the fast table differs from the scalar one");
      break;
    }
  }
  if (pairs == 0 || fastSeconds <= 0.0) return;
  state.counters["scalar_ms"] = scalarSeconds / static_cast<double>(pairs) * 1e3;
  state.counters["fast_ms"] = fastSeconds / static_cast<double>(pairs) * 1e3;
  state.counters["ratio"] = scalarSeconds / fastSeconds;
}

void buildCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"rate", "kind"});
  for (int rate : {44100, 96000, 192000, 384000}) {
    b->Args({rate, 0});
    if (processorRunsAvx2()) b->Args({rate, 1});
    if (processorRunsAvx512()) b->Args({rate, 2});
  }
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_StackTableBuild)->Apply(buildCases);

}  // namespace
}  // namespace corvane
