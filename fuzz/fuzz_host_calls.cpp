// Random host-call sequences: every opcode number with index, value and opt
// arguments both legal and odd, and with the buffer each call's contract
// promises (or none at all); parameter writes and reads through the record;
// event lists; blocks of random lengths through processReplacing, with
// output pointers missing, and through the record's other process calls;
// rate changes as hosts make them and as no host should; closing and opening
// the plug-in again. Until a chunk of the input's bytes is accepted every
// program is a factory one, and every sample rendered must be finite. Every
// input ends with the recovery check: every voice ended, the factory bank
// restored (program 0 selected if the current one is empty), and a note at
// whatever rate the input left must sound finite again.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "byte_reader.h"
#include "host_operations.h"
#include "plugin_harness.h"

using corvane_fuzz::ByteReader;
using corvane_fuzz::FuzzHost;

namespace {

constexpr int kMaxOperations = 64;
constexpr int32_t kHighestOpcode = 80;  // past the last VST 2.4 opcode
constexpr size_t kScratchBytes = 512;   // what an opcode without a contract is handed
constexpr size_t kTextBytes = 256;      // room for a text the plug-in is handed

enum Operation : uint8_t {
  kDispatch,
  kSetParameter,
  kGetParameter,
  kRender,
  kRenderMissingOutputs,
  kOtherProcessCalls,
  kEvents,
  kRateChange,
  kReopen,
  kOperationCount
};

const char* const kCanDoTexts[] = {"receiveVstEvents", "receiveVstMidiEvent",
                                   "sendVstEvents",    "sendVstMidiEvent",
                                   "offline",          "bypass",
                                   "midiProgramNames", ""};

struct Sequence {
  FuzzHost host;
  ByteReader& in;
  corvane_fuzz::InputBudget budget{1536, 2, 4, 4};
  bool damaged = false;  // a chunk of the input's bytes went in: garbage may sound

  explicit Sequence(ByteReader& reader) : in(reader) {}

  void checkFinite(int32_t frames, const char* what) const {
    if (damaged || host.lastRenderFinite(frames)) return;
    std::fprintf(stderr, "non-finite output from factory programs after %s\n", what);
    std::abort();
  }

  // A NUL-terminated text the plug-in is handed: a known capability, or bytes.
  std::vector<char> handedText() {
    std::vector<char> text(kTextBytes, 0);
    if (in.flag()) {
      const char* known = kCanDoTexts[in.intInRange<size_t>(0, std::size(kCanDoTexts) - 1)];
      std::strncpy(text.data(), known, kTextBytes - 1);
    } else {
      const std::vector<uint8_t> bytes = in.bytes(in.intInRange<size_t>(0, kTextBytes - 1));
      std::copy(bytes.begin(), bytes.end(), text.begin());
    }
    return text;
  }

  void dispatchAny() {
    const int32_t opcode = in.intInRange<int>(0, 15) == 0
                               ? in.any<int32_t>()
                               : in.intInRange<int32_t>(0, kHighestOpcode);
    const int32_t index = in.flag() ? in.intInRange<int32_t>(-1, 20) : in.any<int32_t>();
    const intptr_t value = in.flag() ? in.intInRange<intptr_t>(-1, 20) : in.any<intptr_t>();
    const float opt = in.flag() ? corvane_fuzz::sampleRateFrom(in) : in.anyFloat();
    const bool withBuffer = in.intInRange<int>(0, 7) != 0;

    switch (opcode) {
      case vst::effClose:
        reopen();
        return;
      case vst::effSetChunk:
        if (budget.take(budget.chunks) &&
            corvane_fuzz::setFuzzedChunk(
                host, in, static_cast<corvane_fuzz::ChunkKind>(in.intInRange<int>(0, 2))) != 0) {
          damaged = true;
        }
        return;
      case vst::effGetChunk:
        if (withBuffer) {
          corvane_fuzz::copyChunk(host, in);
        } else {
          host.dispatch(opcode, index, value, nullptr, opt);
        }
        return;
      case vst::effProcessEvents:
        if (withBuffer) {
          sendEvents();
        } else {
          host.dispatch(opcode, index, value, nullptr, opt);
        }
        return;
      case vst::effSetSampleRate:
        if (budget.take(budget.rateChanges)) host.dispatch(opcode, index, value, nullptr, opt);
        return;
      case vst::effSetProgram:
        if (budget.take(budget.programChanges)) host.dispatch(opcode, index, value, nullptr, opt);
        return;
      default:
        break;
    }

    // Out-buffers of exactly the size the interface promises, so that ASan
    // sees a write past it; in-texts terminated; anything else a scratch block
    // the plug-in has no business touching.
    size_t outBytes = kScratchBytes;
    switch (opcode) {
      case vst::effGetParamLabel:
      case vst::effGetParamDisplay:
      case vst::effGetParamName:
        outBytes = vst::kVstMaxParamStrLen + 1;
        break;
      case vst::effGetProgramName:
      case vst::effGetProgramNameIndexed:
        outBytes = vst::kVstMaxProgNameLen + 1;
        break;
      case vst::effGetEffectName:
        outBytes = vst::kVstMaxEffectNameLen + 1;
        break;
      case vst::effGetVendorString:
        outBytes = vst::kVstMaxVendorStrLen + 1;
        break;
      case vst::effGetProductString:
        outBytes = vst::kVstMaxProductStrLen + 1;
        break;
      case vst::effEditGetRect:
        outBytes = sizeof(vst::ERect*);
        break;
      default:
        break;
    }
    if (!withBuffer) {
      host.dispatch(opcode, index, value, nullptr, opt);
    } else if (opcode == vst::effCanDo || opcode == vst::effSetProgramName) {
      std::vector<char> text = handedText();
      host.dispatch(opcode, index, value, text.data(), opt);
    } else {
      auto buffer = std::make_unique<unsigned char[]>(outBytes);
      std::memset(buffer.get(), 0, outBytes);
      host.dispatch(opcode, index, value, buffer.get(), opt);
      if (opcode == vst::effEditGetRect) {
        vst::ERect* rect = nullptr;
        std::memcpy(&rect, buffer.get(), sizeof rect);
        if (rect != nullptr) {
          volatile int16_t right = rect->right;  // the answer must be readable
          (void)right;
        }
      }
    }
  }

  void sendEvents() {
    std::vector<vst::VstMidiEvent> events(in.intInRange<size_t>(0, 16));
    for (vst::VstMidiEvent& event : events) {
      event = corvane_fuzz::midiEvent(in.intInRange<int32_t>(-4, 1100), in.any<uint8_t>(),
                                      in.any<uint8_t>(), in.any<uint8_t>());
    }
    host.sendMidiEvents(events);
  }

  // A fresh plug-in holds only factory programs again.
  void reopen() {
    host.reopen();
    damaged = false;
  }

  void render() {
    const int32_t frames = corvane_fuzz::blockLengthFrom(in);
    if (!budget.takeFrames(frames)) return;
    host.render(frames);
    checkFinite(frames, "a block");
  }

  // No output array, or an array with one output left out.
  void renderMissingOutputs() {
    const int32_t frames = corvane_fuzz::blockLengthFrom(in);
    if (!budget.takeFrames(frames)) return;
    const int32_t n = frames > 0 ? frames : 0;
    std::vector<float> kept(static_cast<size_t>(n)), silent(static_cast<size_t>(n));
    float* outputs[2] = {kept.data(), nullptr};
    float* inputs[2] = {silent.data(), silent.data()};
    if (in.flag()) std::swap(outputs[0], outputs[1]);
    host.effect->processReplacing(host.effect, inputs, in.flag() ? outputs : nullptr, frames);
  }

  // The accumulating process call and the double-precision one, which this
  // plug-in does not offer but a host may call all the same.
  void otherProcessCalls() {
    const int32_t frames = corvane_fuzz::blockLengthFrom(in);
    if (!budget.takeFrames(frames)) return;
    const size_t n = frames > 0 ? static_cast<size_t>(frames) : 0;
    std::vector<float> left(n), right(n), silent(n);
    float* outputs[2] = {left.data(), right.data()};
    float* inputs[2] = {silent.data(), silent.data()};
    if (in.flag()) {
      if (host.effect->process != nullptr)
        host.effect->process(host.effect, inputs, outputs, frames);
    } else if (host.effect->processDoubleReplacing != nullptr) {
      std::vector<double> l(n), r(n), s(n);
      double* out[2] = {l.data(), r.data()};
      double* inp[2] = {s.data(), s.data()};
      host.effect->processDoubleReplacing(host.effect, inp, out, frames);
    }
  }

  void run() {
    for (int op = 0; op < kMaxOperations && in.remaining() > 0; ++op) {
      switch (in.intInRange<uint8_t>(0, kOperationCount - 1)) {
        case kDispatch:
          dispatchAny();
          break;
        case kSetParameter: {
          const int32_t index = corvane_fuzz::parameterIndex(in);
          host.effect->setParameter(host.effect, index, in.flag() ? in.unit() : in.anyFloat());
          break;
        }
        case kGetParameter: {
          const float value =
              host.effect->getParameter(host.effect, corvane_fuzz::parameterIndex(in));
          if (!(value >= 0.0f && value <= 1.0f)) {
            std::fprintf(stderr, "a parameter read back as %g\n", static_cast<double>(value));
            std::abort();
          }
          break;
        }
        case kRender:
          render();
          break;
        case kRenderMissingOutputs:
          renderMissingOutputs();
          break;
        case kOtherProcessCalls:
          otherProcessCalls();
          break;
        case kEvents:
          sendEvents();
          break;
        case kRateChange:
          if (budget.take(budget.rateChanges)) host.changeRate(corvane_fuzz::sampleRateFrom(in));
          break;
        case kReopen:
          reopen();
          break;
        default:
          break;
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  Sequence sequence(in);
  sequence.run();
  corvane_fuzz::requireRecovery(sequence.host);
  return 0;
}
