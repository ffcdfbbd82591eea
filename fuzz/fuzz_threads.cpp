// Host calls from several threads at once against one plug-in, each thread's
// calls taken from its own part of the input: the audio thread plays blocks
// and events and, between blocks, automates, selects programs and restores
// chunks; a user-interface thread sets and reads back parameters and program
// names; a third takes and restores chunks (some damaged), changes the rate
// now and then (as a host must not while processing) and suspends and
// resumes. Which call goes first is up to the machine; whatever the order,
// nothing may crash or touch memory it should not, every read-back must be a
// value a host can use, and until a chunk of the input's bytes goes in every
// sample must be finite. Every input ends with the recovery check.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "byte_reader.h"
#include "host_operations.h"
#include "plugin_harness.h"

using corvane_fuzz::ByteReader;
using corvane_fuzz::FuzzHost;

namespace {

constexpr int kMaxCallsPerThread = 48;
constexpr int32_t kFramesPerThread = 4096;

struct Shared {
  FuzzHost host;
  std::atomic<bool> damaged{false};  // a chunk of the input's bytes went in
};

void requireUsable(float value, const char* what) {
  if (value >= 0.0f && value <= 1.0f) return;
  std::fprintf(stderr, "%s read back as %g\n", what, static_cast<double>(value));
  std::abort();
}

void audioThread(Shared& shared, ByteReader in) {
  FuzzHost& host = shared.host;
  int64_t framesLeft = kFramesPerThread;
  int chunksLeft = 2;
  for (int call = 0; call < kMaxCallsPerThread && in.remaining() > 0; ++call) {
    switch (in.intInRange<int>(0, 6)) {
      case 0: {
        std::vector<vst::VstMidiEvent> events(in.intInRange<size_t>(0, 8));
        for (vst::VstMidiEvent& event : events)
          event = corvane_fuzz::midiEvent(in.intInRange<int32_t>(-2, 600), in.any<uint8_t>(),
                                          in.any<uint8_t>(), in.any<uint8_t>());
        host.sendMidiEvents(events);
        break;
      }
      case 1:
      case 2: {
        const int32_t frames = in.intInRange<int32_t>(1, 1024);
        if (frames > framesLeft) break;
        framesLeft -= frames;
        const bool damagedBefore = shared.damaged.load();
        host.render(frames);
        if (!damagedBefore && !shared.damaged.load() && !host.lastRenderFinite(frames)) {
          std::fprintf(stderr, "non-finite output from factory programs\n");
          std::abort();
        }
        break;
      }
      case 3:
        host.effect->setParameter(host.effect, corvane_fuzz::parameterIndex(in),
                                  in.flag() ? in.unit() : in.anyFloat());
        break;
      case 4:
        host.dispatch(vst::effSetProgram, 0, in.intInRange<intptr_t>(-1, 20));
        break;
      case 5: {
        // Between blocks, as hosts restore a project on their audio thread.
        const auto kind = in.flag() ? corvane_fuzz::ChunkKind::patchedFactory
                                    : corvane_fuzz::ChunkKind::trailered;
        if (corvane_fuzz::InputBudget::take(chunksLeft) &&
            corvane_fuzz::setFuzzedChunk(host, in, kind) != 0)
          shared.damaged.store(true);
        break;
      }
      default:
        requireUsable(host.effect->getParameter(host.effect, corvane_fuzz::parameterIndex(in)),
                      "a parameter on the audio thread");
        break;
    }
  }
}

void interfaceThread(Shared& shared, ByteReader in) {
  FuzzHost& host = shared.host;
  char text[vst::kVstMaxProgNameLen + vst::kVstMaxParamStrLen + 2];
  for (int call = 0; call < kMaxCallsPerThread && in.remaining() > 0; ++call) {
    const int32_t index = corvane_fuzz::parameterIndex(in);
    switch (in.intInRange<int>(0, 4)) {
      case 0:
        host.effect->setParameter(host.effect, index, in.flag() ? in.unit() : in.anyFloat());
        break;
      case 1:
        requireUsable(host.effect->getParameter(host.effect, index), "a parameter");
        break;
      case 2:
        host.dispatch(vst::effGetParamDisplay, index, 0, text);
        break;
      case 3:
        host.dispatch(vst::effGetProgramNameIndexed, in.intInRange<int32_t>(-1, 20), 0, text);
        break;
      default:
        host.dispatch(vst::effGetProgramName, 0, 0, text);
        break;
    }
  }
}

void stateThread(Shared& shared, ByteReader in) {
  FuzzHost& host = shared.host;
  corvane_fuzz::InputBudget budget{0, 1, 0, 3};
  for (int call = 0; call < kMaxCallsPerThread && in.remaining() > 0; ++call) {
    switch (in.intInRange<int>(0, 4)) {
      case 0:
        corvane_fuzz::copyChunk(host, in);
        break;
      case 1:
        if (budget.take(budget.chunks) &&
            corvane_fuzz::setFuzzedChunk(
                host, in, static_cast<corvane_fuzz::ChunkKind>(in.intInRange<int>(0, 3))) != 0) {
          shared.damaged.store(true);
        }
        break;
      case 2:
        if (budget.take(budget.rateChanges))
          host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, corvane_fuzz::sampleRateFrom(in));
        break;
      default:
        host.dispatch(vst::effMainsChanged, 0, in.flag() ? 1 : 0);
        break;
    }
  }
}

// The input in three parts, one per thread, the lengths from its first bytes.
std::vector<ByteReader> partsOf(const uint8_t* data, size_t size) {
  ByteReader head(data, size);
  const size_t body = size > 4 ? size - 4 : 0;
  const size_t first = body * head.intInRange<size_t>(0, 255) / 255;
  const size_t second = (body - first) * head.intInRange<size_t>(0, 255) / 255;
  return {ByteReader(data, first), ByteReader(data + first, second),
          ByteReader(data + first + second, body - first - second)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Shared shared;
  shared.host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  shared.host.dispatch(vst::effMainsChanged, 0, 1);
  std::vector<ByteReader> parts = partsOf(data, size);
  std::thread ui(interfaceThread, std::ref(shared), parts[1]);
  std::thread state(stateThread, std::ref(shared), parts[2]);
  audioThread(shared, parts[0]);
  ui.join();
  state.join();
  corvane_fuzz::requireRecovery(shared.host);
  return 0;
}
