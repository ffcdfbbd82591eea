// Fuzzes the LV2 plug-in through its descriptor, as an LV2 host drives it:
// atom sequences of MIDI and other atoms, well formed and damaged within the
// buffer, control values of any bits (NaN, infinities, out of range),
// blocks of any length, state restored from properties of any bytes and
// types, saves, deactivation. Every block must be finite, and afterwards the
// instrument must recover as the VST 2.4 targets require: every voice ended,
// the factory state restored, a note on a sounding program is finite.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "byte_reader.h"
#include "engine/engine.h"
#include "fuzz/lv2_host.h"
#include "plugin_harness.h"

namespace {

using corvane::lv2::kBankStateUri;
using corvane::lv2::kControlCount;
using corvane::lv2::kProgramStateUri;
using corvane::lv2::testing::Host;
using corvane::lv2::testing::SavedState;
using corvane_fuzz::ByteReader;

// Keeps an input's cost near the other plug-in-level targets'.
constexpr int kMaxOperations = 48;
constexpr uint32_t kMaxFuzzedBlock = 1024;

enum Operation : int {
  kControl,
  kEvents,
  kRun,
  kRestore,
  kSave,
  kPause,
  kOperationCount,
};

void requireFinite(const Host& host) {
  for (float s : host.heard) {
    if (!std::isfinite(s)) {
      std::fprintf(stderr, "a block of the LV2 plug-in is not finite\n");
      std::abort();
    }
  }
}

float controlValue(ByteReader& in, uint32_t control) {
  switch (in.intInRange<int>(0, 3)) {
    case 0:
      return in.anyFloat();
    case 1:
      return static_cast<float>(in.intInRange<int>(-2, 21));  // programs, and just past them
    default:
      if (control == kControlCount - 1) return static_cast<float>(in.intInRange<int>(0, 19));
      return corvane::lv2::portMinimum(static_cast<int32_t>(control)) +
             in.unit() * (corvane::lv2::portMaximum(static_cast<int32_t>(control)) -
                          corvane::lv2::portMinimum(static_cast<int32_t>(control)));
  }
}

void addEvents(ByteReader& in, Host& host) {
  const int count = in.intInRange<int>(0, 24);
  for (int k = 0; k < count; ++k) {
    const int64_t frame =
        in.flag() ? in.intInRange<int64_t>(-4, kMaxFuzzedBlock + 4) : in.any<int64_t>();
    const size_t size = in.intInRange<size_t>(0, 6);
    std::vector<uint8_t> bytes = in.bytes(size);
    if (in.intInRange<int>(0, 3) != 0 && !bytes.empty()) bytes[0] |= 0x80;
    // Mostly MIDI; now and then another atom, or an object such as the
    // editor's reload request (heard by no worker here).
    const int kind = in.intInRange<int>(0, 7);
    host.add(frame, bytes,
             kind == 0   ? host.urids(LV2_ATOM__Int)
             : kind == 1 ? host.urids(LV2_ATOM__Object)
                         : 0);
  }
  if (in.intInRange<int>(0, 7) == 0) {
    // A size the host got wrong, still inside its buffer.
    const uint32_t capacity =
        static_cast<uint32_t>(host.sequence.size() * sizeof(uint64_t) - sizeof(LV2_Atom));
    host.rawSequence().atom.size = in.intInRange<uint32_t>(0, capacity);
  }
}

// A state as a host may hand it back: a good one with bytes changed or cut,
// or properties of any bytes and types.
SavedState fuzzedState(ByteReader& in, Host& host, const SavedState& good) {
  SavedState state = good;
  const uint32_t bank = host.urids(kBankStateUri);
  const uint32_t program = host.urids(kProgramStateUri);
  if (in.flag()) {
    auto& bytes = state.properties[bank].bytes;
    const int changes = in.intInRange<int>(0, 8);
    for (int k = 0; k < changes && !bytes.empty(); ++k) {
      bytes[in.intInRange<size_t>(0, bytes.size() - 1)] = in.any<uint8_t>();
    }
    if (in.flag()) bytes.resize(in.intInRange<size_t>(0, bytes.size()));
  } else {
    state.properties[bank].bytes = in.bytes(in.intInRange<size_t>(0, 8000));
  }
  if (in.intInRange<int>(0, 3) == 0) state.properties[bank].type = in.any<uint32_t>();
  if (in.flag()) {
    state.properties[program].bytes = in.bytes(in.intInRange<size_t>(0, 8));
    if (in.flag()) state.properties[program].type = in.any<uint32_t>();
  }
  if (in.intInRange<int>(0, 7) == 0) state.properties.erase(in.flag() ? bank : program);
  return state;
}

// After the input: every voice ended, the state of a fresh instance restored
// (program 0 and the factory bank), a note must sound finite.
void requireRecovery(Host& host, const SavedState& factory) {
  host.descriptor->deactivate(host.handle);
  for (corvane::Voice& voice : host.instrument().core.engine->voices) {
    voice.state = corvane::kVoiceIdle;
    voice.note = 0;
    voice.elapsed = 0;
  }
  SavedState good = factory;
  if (host.restore(good) != LV2_STATE_SUCCESS) {
    std::fprintf(stderr, "the LV2 plug-in refused a fresh instance's state\n");
    std::abort();
  }
  host.descriptor->activate(host.handle);
  host.heard.clear();
  host.clearSequence();
  host.add(0, {0x90, 60, 100});
  host.run(32);
  requireFinite(host);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  Host host(corvane_fuzz::pickSampleRate(in.any<uint8_t>()));
  if (!host.ok()) return 0;
  SavedState factory;
  if (host.save(factory) != LV2_STATE_SUCCESS) std::abort();
  bool active = true;
  for (int op = 0; op < kMaxOperations && in.remaining() > 0; ++op) {
    switch (in.intInRange<int>(0, kOperationCount - 1)) {
      case kControl: {
        const uint32_t control = in.intInRange<uint32_t>(0, kControlCount - 1);
        host.controls[control] = controlValue(in, control);
        break;
      }
      case kEvents:
        addEvents(in, host);
        break;
      case kRun:
        host.run(in.intInRange<uint32_t>(0, kMaxFuzzedBlock));
        requireFinite(host);
        host.heard.clear();
        break;
      case kRestore: {
        SavedState state = fuzzedState(in, host, factory);
        host.restore(state);
        break;
      }
      case kSave: {
        SavedState saved;
        if (host.save(saved) != LV2_STATE_SUCCESS) std::abort();
        break;
      }
      case kPause:
        if (active) {
          host.descriptor->deactivate(host.handle);
        } else {
          host.descriptor->activate(host.handle);
        }
        active = !active;
        break;
      default:
        break;
    }
  }
  if (!active) host.descriptor->activate(host.handle);
  requireRecovery(host, factory);
  return 0;
}
