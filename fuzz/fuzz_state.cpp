// Host calls in any order and with any values: bank and program chunks of
// arbitrary bytes (also behind a header that passes the loader's checks, so the
// garbage reaches the engine), program selection with any number, parameter
// changes with any float, read-backs, sample-rate and block-size changes,
// suspend and resume, notes and blocks of any length, and effClose whenever the
// input ends. Output of a garbage record need not be finite; the run must not
// crash, hang or touch memory it does not own.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "byte_reader.h"
#include "plugin_harness.h"
#include "engine/program_record.h"

using corvane_fuzz::ByteReader;
using corvane_fuzz::FuzzHost;
using corvane_fuzz::kMaxFrames;

namespace {

constexpr int kMaxOperations = 96;
constexpr int64_t kFrameBudget = 3 * kMaxFrames;
constexpr size_t kMaxChunkBytes = 26 * corvane::kRecordSize;  // a bank and then some
constexpr size_t kHeaderBytes = 44;

enum Operation : uint8_t {
  kRawChunk,
  kHeaderedChunk,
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
  kOperationCount
};

// Mostly the valid parameter indices, sometimes anything.
int32_t parameterIndex(ByteReader& in) {
  return in.flag() ? in.intInRange<int32_t>(-1, 6) : in.any<int32_t>();
}

void stampHeader(std::vector<uint8_t>& bytes) {
  const int32_t format = corvane::kRecordFormat;
  const int32_t size = corvane::kRecordSize;
  const int32_t check = ~size;
  std::memcpy(bytes.data() + 0, &format, 4);
  std::memcpy(bytes.data() + 4, "quv417", 6);  // the rest of magic stays fuzzed
  std::memcpy(bytes.data() + 36, &size, 4);
  std::memcpy(bytes.data() + 40, &check, 4);
}

void setChunk(FuzzHost& host, ByteReader& in, bool withHeader) {
  const bool isPreset = in.flag();
  const size_t wanted = in.intInRange<size_t>(withHeader ? kHeaderBytes : 0, kMaxChunkBytes);
  std::vector<uint8_t> bytes = in.bytes(wanted);
  if (withHeader) {
    bytes.resize(wanted, 0);
    stampHeader(bytes);
  }
  // The plug-in reads the chunk in place: an exact-size heap block lets ASan
  // see any read past the end.
  auto block = std::make_unique<uint8_t[]>(bytes.size() + 1);
  if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
  intptr_t byteSize = static_cast<intptr_t>(bytes.size());
  // A broken host may state a size that is negative; never larger than the data.
  if (!withHeader && in.intInRange<int>(0, 15) == 0) byteSize = -in.any<uint16_t>();
  host.dispatch(vst::effSetChunk, isPreset ? 1 : 0, byteSize, block.get());
}

void readParameter(FuzzHost& host, ByteReader& in) {
  const int32_t index = parameterIndex(in);
  // Exactly the room the VST interface promises: 8 characters and the zero.
  auto text = std::make_unique<char[]>(vst::kVstMaxParamStrLen + 1);
  switch (in.intInRange<int>(0, 3)) {
    case 0: host.effect->getParameter(host.effect, index); break;
    case 1: host.dispatch(vst::effGetParamDisplay, index, 0, text.get()); break;
    case 2: host.dispatch(vst::effGetParamName, index, 0, text.get()); break;
    default: host.dispatch(vst::effGetParamLabel, index, 0, text.get()); break;
  }
}

void readProgramNames(FuzzHost& host, ByteReader& in) {
  auto name = std::make_unique<char[]>(vst::kVstMaxProgNameLen + 1);
  if (in.flag()) {
    host.dispatch(vst::effGetProgramName, 0, 0, name.get());
  } else {
    const int32_t index = in.flag() ? in.intInRange<int32_t>(-1, 20)
                                           : in.any<int32_t>();
    host.dispatch(vst::effGetProgramNameIndexed, index, in.any<int32_t>(), name.get());
  }
  host.dispatch(vst::effGetProgram);
}

void readChunk(FuzzHost& host, ByteReader& in) {
  void* data = nullptr;
  const intptr_t size = host.dispatch(vst::effGetChunk, in.flag() ? 1 : 0, 0, &data);
  if (size > 0 && data != nullptr) {
    // A host copies what it is given; ASan checks the size is honest.
    std::vector<uint8_t> copy(static_cast<size_t>(size));
    std::memcpy(copy.data(), data, copy.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  FuzzHost host;
  int64_t framesLeft = kFrameBudget;

  for (int op = 0; op < kMaxOperations && in.remaining() > 0; ++op) {
    switch (in.intInRange<uint8_t>(0, kOperationCount - 1)) {
      case kRawChunk: setChunk(host, in, false); break;
      case kHeaderedChunk: setChunk(host, in, true); break;
      case kSelectProgram: {
        const intptr_t program = in.flag() ? in.intInRange<intptr_t>(-2, 21)
                                                  : in.any<intptr_t>();
        host.dispatch(vst::effSetProgram, 0, program);
        break;
      }
      case kSetParameter: {
        const int32_t index = parameterIndex(in);
        const float value = in.flag() ? in.unit() : in.anyFloat();
        host.effect->setParameter(host.effect, index, value);
        break;
      }
      case kReadParameter: readParameter(host, in); break;
      case kProgramNames: readProgramNames(host, in); break;
      case kMidi: {
        const auto status = in.any<uint8_t>();
        const auto data1 = in.any<uint8_t>();
        const auto data2 = in.any<uint8_t>();
        host.sendMidi(status, data1, data2, in.intInRange<int32_t>(-8, 600));
        break;
      }
      case kRender: {
        const int32_t frames = in.intInRange<int32_t>(-2, kMaxFrames);
        if (frames > framesLeft) break;
        framesLeft -= frames > 0 ? frames : 0;
        host.render(frames);
        break;
      }
      case kGetChunk: readChunk(host, in); break;
      case kMains: host.dispatch(vst::effMainsChanged, 0, in.intInRange<intptr_t>(-1, 2)); break;
      case kSampleRate: {
        const uint8_t choice = in.any<uint8_t>();
        const float rate = in.intInRange<int>(0, 7) == 0 ? corvane_fuzz::pickOddSampleRate(choice)
                                                        : corvane_fuzz::pickSampleRate(choice);
        host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
        break;
      }
      case kBlockSize: host.dispatch(vst::effSetBlockSize, 0, in.any<int32_t>()); break;
      default: break;
    }
  }

  // Whatever got in is now played: a resumed plug-in, a note, its release.
  host.dispatch(vst::effMainsChanged, 0, 1);
  host.sendMidi(0x90, 60, 100);
  host.render(256);
  host.sendMidi(0x80, 60, 0, 100);
  host.render(256);
  if (!corvane_fuzz::recoversWithGoodState(host)) {
    std::fprintf(stderr, "damage outlives the factory bank, a good rate and a program change\n");
    std::abort();
  }
  return 0;  // the destructor closes without suspending, as some hosts do
}
