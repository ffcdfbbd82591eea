// A host that hands over 100,000 event lists of ten before one block: the
// total time of the calls and the worst single call (counter worst_call_us),
// through the plug-in's processEvents, and beside it the queue's growth
// alone under the rule before ("needed + 32") and the rule now (at least
// double), with the same copy and the same appends, so the two compare in
// one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "shell/quv_vst.h"

namespace corvane {
namespace {

constexpr int kCalls = 100000;
constexpr int kPerCall = 10;

intptr_t hostAnswering2400(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// Ten note-ons as a host lays them out: the header, then the pointers.
struct TenEvents {
  vst::VstMidiEvent events[kPerCall] = {};
  std::vector<unsigned char> storage;
  TenEvents() : storage(sizeof(vst::VstEvents) + kPerCall * sizeof(vst::VstEvent*)) {
    auto* list = reinterpret_cast<vst::VstEvents*>(storage.data());
    list->numEvents = kPerCall;
    vst::VstEvent** pointers = list->events;
    for (int k = 0; k < kPerCall; ++k) {
      events[k].type = vst::kVstMidiType;
      events[k].byteSize = sizeof(vst::VstMidiEvent);
      events[k].deltaFrames = k;
      events[k].midiData[0] = static_cast<char>(0x90);
      events[k].midiData[1] = static_cast<char>(60 + k);
      events[k].midiData[2] = 100;
      pointers[k] = reinterpret_cast<vst::VstEvent*>(&events[k]);
    }
  }
  vst::VstEvents* get() { return reinterpret_cast<vst::VstEvents*>(storage.data()); }
};

using Clock = std::chrono::steady_clock;

void reportWorst(benchmark::State& state, Clock::duration worst) {
  state.counters["worst_call_us"] = std::chrono::duration<double, std::micro>(worst).count();
}

void BM_ManySmallListsThroughProcessEvents(benchmark::State& state) {
  TenEvents ten;
  Clock::duration worst{};
  for (auto _ : state) {
    state.PauseTiming();
    auto plugin = std::make_unique<quvVst>(&hostAnswering2400);
    plugin->resume();
    state.ResumeTiming();
    for (int call = 0; call < kCalls; ++call) {
      const Clock::time_point start = Clock::now();
      plugin->processEvents(ten.get());
      worst = std::max(worst, Clock::now() - start);
    }
    state.PauseTiming();
    if (plugin->queuedEventCount() != kCalls * kPerCall) state.SkipWithError("events were lost");
    plugin.reset();
    state.ResumeTiming();
  }
  reportWorst(state, worst);
}
BENCHMARK(BM_ManySmallListsThroughProcessEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

// The queue's growth step and appends on their own, with the capacity rule
// as the only difference.
template <bool kDoubling>
void BM_QueueGrowthRule(benchmark::State& state) {
  Clock::duration worst{};
  for (auto _ : state) {
    int32_t capacity = kInitialQueueCapacity;
    int32_t count = 0;
    auto* queue = new QueuedEvent[static_cast<size_t>(capacity)];
    for (int call = 0; call < kCalls; ++call) {
      const Clock::time_point start = Clock::now();
      const int64_t needed = int64_t{count} + kPerCall;
      if (needed > capacity) {
        const int64_t wanted =
            kDoubling ? std::max<int64_t>(needed + kQueueGrowthMargin, 2 * int64_t{capacity})
                      : needed + kQueueGrowthMargin;
        auto* grown = new QueuedEvent[static_cast<size_t>(wanted)];
        std::memcpy(grown, queue, sizeof(QueuedEvent) * static_cast<size_t>(count));
        delete[] queue;
        queue = grown;
        capacity = static_cast<int32_t>(wanted);
      }
      for (int k = 0; k < kPerCall; ++k)
        queue[count++] = QueuedEvent{k, EventKind::midi, 0x90, 60, 100, 0.0f};
      worst = std::max(worst, Clock::now() - start);
    }
    benchmark::DoNotOptimize(queue);
    delete[] queue;
  }
  reportWorst(state, worst);
}
BENCHMARK(BM_QueueGrowthRule<false>)
    ->Name("BM_QueueGrowthRule/needed_plus_32")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_QueueGrowthRule<true>)
    ->Name("BM_QueueGrowthRule/at_least_double")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace corvane
