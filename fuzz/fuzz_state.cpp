// Host calls in any order and with any values: bank and program chunks of
// arbitrary bytes (also behind a header that passes the loader's checks, so the
// garbage reaches the engine, factory records with a few fields overwritten,
// and factory records with a trailer of any settings, well formed or not),
// program selection with any number, parameter
// changes with any float, read-backs, sample-rate and block-size changes,
// suspend and resume, notes and blocks of any length, and effClose whenever the
// input ends. Output of a garbage record need not be finite; the run must not
// crash, hang or touch memory it does not own.
#include "byte_reader.h"
#include "host_operations.h"
#include "plugin_harness.h"

using corvane_fuzz::ByteReader;
using corvane_fuzz::FuzzHost;

namespace {

constexpr int kMaxOperations = 16;

enum Operation : uint8_t {
  kRawChunk,
  kHeaderedChunk,
  kPatchedChunk,
  kSelectProgram,
  kSetParameter,
  kReadParameter,
  kProgramNames,
  kMidi,
  kRender,
  kGetChunk,
  kMains,
  kSampleRate,
  kBlockSize,
  kTrailerChunk,
  kOperationCount
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  FuzzHost host;
  // Renders are short: the state, not the length of the sound, is what this
  // target explores.
  corvane_fuzz::InputBudget budget{768, 1, 1, 1};

  for (int op = 0; op < kMaxOperations && in.remaining() > 0; ++op) {
    const uint8_t operation = in.intInRange<uint8_t>(0, kOperationCount - 1);
    switch (operation) {
      case kRawChunk:
      case kHeaderedChunk:
      case kPatchedChunk:
      case kTrailerChunk: {
        using corvane_fuzz::ChunkKind;
        const ChunkKind kind = operation == kRawChunk        ? ChunkKind::raw
                               : operation == kHeaderedChunk ? ChunkKind::headered
                               : operation == kPatchedChunk  ? ChunkKind::patchedFactory
                                                             : ChunkKind::trailered;
        if (budget.take(budget.chunks)) corvane_fuzz::setFuzzedChunk(host, in, kind);
        break;
      }
      case kSelectProgram: {
        const intptr_t program = in.flag() ? in.intInRange<intptr_t>(-2, 21) : in.any<intptr_t>();
        if (budget.take(budget.programChanges)) host.dispatch(vst::effSetProgram, 0, program);
        break;
      }
      case kSetParameter: {
        const int32_t index = corvane_fuzz::parameterIndex(in);
        const float value = in.flag() ? in.unit() : in.anyFloat();
        host.effect->setParameter(host.effect, index, value);
        break;
      }
      case kReadParameter:
        corvane_fuzz::readParameter(host, in);
        break;
      case kProgramNames:
        corvane_fuzz::readProgramNames(host, in);
        break;
      case kMidi: {
        const auto status = in.any<uint8_t>();
        const auto data1 = in.any<uint8_t>();
        const auto data2 = in.any<uint8_t>();
        host.sendMidi(status, data1, data2, in.intInRange<int32_t>(-8, 600));
        break;
      }
      case kRender: {
        const int32_t frames = corvane_fuzz::blockLengthFrom(in);
        if (budget.takeFrames(frames)) host.render(frames);
        break;
      }
      case kGetChunk:
        corvane_fuzz::copyChunk(host, in);
        break;
      case kMains:
        host.dispatch(vst::effMainsChanged, 0, in.intInRange<intptr_t>(-1, 2));
        break;
      case kSampleRate: {
        const float rate = corvane_fuzz::sampleRateFrom(in);
        if (budget.take(budget.rateChanges))
          host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
        break;
      }
      case kBlockSize:
        host.dispatch(vst::effSetBlockSize, 0, in.any<int32_t>());
        break;
      default:
        break;
    }
  }

  // Whatever got in is now played: a resumed plug-in, a note, its release.
  host.dispatch(vst::effMainsChanged, 0, 1);
  host.sendMidi(0x90, 60, 100);
  host.render(32);
  host.sendMidi(0x80, 60, 0, 16);
  host.render(32);
  corvane_fuzz::requireRecovery(host);
  return 0;  // the destructor closes without suspending, as some hosts do
}
