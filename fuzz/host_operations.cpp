/*
 * Turns bytes drawn from a ByteReader into host calls on a FuzzHost, or into the numbers such
 * calls take. Chunks are built in a vector, damaged or stamped as their kind asks, then copied to
 * a heap block and dispatched. The input is consumed strictly in reading order, so adding,
 * removing or reordering a draw changes what every saved input means. Budgets are charged by the
 * callers, not by the functions that make the calls.
 */
#include "host_operations.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "core/chunk_trailer.h"
#include "engine/program_record.h"

namespace corvane_fuzz {
namespace {

constexpr size_t kMaxChunkBytes = 26 * corvane::kRecordSize;  // a bank and then some
constexpr size_t kHeaderBytes = 44;
constexpr int32_t kHostSizedBlock = 1100;

// Writes up to byte 43 without checking the length, so the caller must first make the vector at
// least kHeaderBytes long. Bytes 10 to 35 keep what the input gave.
void stampHeader(std::vector<uint8_t>& bytes) {
  const int32_t format = corvane::kRecordFormat;
  const int32_t size = corvane::kRecordSize;
  const int32_t check = ~size;
  std::memcpy(bytes.data() + 0, &format, 4);
  std::memcpy(bytes.data() + 4, "quv417", 6);  // the rest of magic stays fuzzed
  std::memcpy(bytes.data() + 36, &size, 4);
  std::memcpy(bytes.data() + 40, &check, 4);
}

// Factory records and a trailer after them: settings of any bit pattern behind
// a check that passes, so that they reach the live filters, or a trailer the
// loader must see is no trailer (a changed byte, a cut, bytes after it).
std::vector<uint8_t> trailerChunk(ByteReader& in, bool isPreset) {
  const std::vector<unsigned char>& bank = factoryBank();
  const size_t records = isPreset ? 1 : corvane::kNumPrograms;
  // Byte offset of the record to copy: index 2 starts at 2 * kRecordSize, while a whole bank
  // starts at 0.
  const size_t first =
      isPreset ? in.intInRange<size_t>(0, corvane::kNumPrograms - 1) * corvane::kRecordSize : 0;
  std::vector<uint8_t> bytes(
      bank.begin() + static_cast<long>(first),
      bank.begin() + static_cast<long>(first + records * corvane::kRecordSize));
  corvane::ChunkTrailer trailer{};
  trailer.highPass = in.flag() ? in.anyFloat() : static_cast<float>(in.intInRange<int>(0, 30000));
  trailer.lowPass = in.flag() ? in.anyFloat() : static_cast<float>(in.intInRange<int>(0, 30000));
  uint8_t written[corvane::kTrailerBytes];
  corvane::writeChunkTrailer(trailer, written);
  bytes.insert(bytes.end(), written, written + corvane::kTrailerBytes);
  // Taken before the damage below, which can change the size and so lose the place where the
  // trailer begins.
  const size_t start = bytes.size() - corvane::kTrailerBytes;
  switch (in.intInRange<int>(0, 3)) {
    case 1:
      // The mask starts at 1 because XOR with 0 would leave the byte, and so the trailer, intact.
      bytes[start + in.intInRange<size_t>(0, corvane::kTrailerBytes - 1)] ^=
          in.intInRange<uint8_t>(1, 255);
      break;
    case 2:
      // Cuts at least one byte; a draw of 0 removes the whole trailer and leaves bare records.
      bytes.resize(start + in.intInRange<size_t>(0, corvane::kTrailerBytes - 1));
      break;
    case 3: {
      const std::vector<uint8_t> more = in.bytes(in.intInRange<size_t>(1, corvane::kRecordSize));
      bytes.insert(bytes.end(), more.begin(), more.end());
      break;
    }
    default:
      break;
  }
  return bytes;
}

}  // namespace

// A refused block leaves the budget intact: with 768 frames left, 1100 is refused, yet a later 32
// still passes and leaves 736. Zero and negative counts pass and cost nothing.
bool InputBudget::takeFrames(int32_t count) {
  if (count > frames) return false;
  frames -= count > 0 ? count : 0;
  return true;
}

intptr_t setFuzzedChunk(FuzzHost& host, ByteReader& in, ChunkKind kind) {
  const bool isPreset = in.flag();
  std::vector<uint8_t> bytes;
  if (kind == ChunkKind::patchedFactory) {
    const std::vector<unsigned char>& bank = factoryBank();
    const size_t first =
        isPreset ? in.intInRange<size_t>(0, corvane::kNumPrograms - 1) * corvane::kRecordSize : 0;
    bytes.assign(
        bank.begin() + static_cast<long>(first),
        isPreset ? bank.begin() + static_cast<long>(first + corvane::kRecordSize) : bank.end());
    constexpr int kMaxPatches = 8;
    constexpr size_t kLongestPatch = 4;  // a float or an int32
    const int patches = in.intInRange<int>(1, kMaxPatches);
    for (int p = 0; p < patches; ++p) {
      // Starting past the header keeps the first record's header whole; in a bank, later records
      // have no such protection. A patch that begins on the last byte writes just that byte.
      const size_t at = in.intInRange<size_t>(kHeaderBytes, bytes.size() - 1);
      const std::vector<uint8_t> patch = in.bytes(in.intInRange<size_t>(1, kLongestPatch));
      for (size_t k = 0; k < patch.size() && at + k < bytes.size(); ++k) bytes[at + k] = patch[k];
    }
  } else if (kind == ChunkKind::trailered) {
    bytes = trailerChunk(in, isPreset);
  } else {
    const bool withHeader = kind == ChunkKind::headered;
    const size_t wanted = in.intInRange<size_t>(withHeader ? kHeaderBytes : 0, kMaxChunkBytes);
    bytes = in.bytes(wanted);
    if (withHeader) {
      // Fills with zeros whatever the reader could not supply, so the stamp has its 44 bytes. A
      // raw chunk is not padded and may be short or empty.
      bytes.resize(wanted, 0);
      stampHeader(bytes);
    }
  }
  auto block = std::make_unique<uint8_t[]>(bytes.size() + 1);
  // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
  // Signed, because about one raw chunk in sixteen has it replaced by a value from 0 down to
  // -65535. Other kinds draw nothing for this.
  intptr_t byteSize = static_cast<intptr_t>(bytes.size());
  // A broken host may state a size that is negative; never larger than the data.
  if (kind == ChunkKind::raw && in.intInRange<int>(0, 15) == 0) byteSize = -in.any<uint16_t>();
  // The block is freed on return, so the plug-in must be done with the pointer by the time the
  // call ends.
  return host.dispatch(vst::effSetChunk, isPreset ? 1 : 0, byteSize, block.get());
}

void copyChunk(FuzzHost& host, ByteReader& in) {
  void* data = nullptr;
  const intptr_t size = host.dispatch(vst::effGetChunk, in.flag() ? 1 : 0, 0, &data);
  // The plug-in keeps ownership of the data, so nothing is freed here; an empty or refused answer
  // is skipped.
  if (size > 0 && data != nullptr) {
    std::vector<uint8_t> copy(static_cast<size_t>(size));
    std::memcpy(copy.data(), data, copy.size());
  }
}

int32_t parameterIndex(ByteReader& in) {
  return in.flag() ? in.intInRange<int32_t>(-1, 6) : in.any<int32_t>();
}

void readParameter(FuzzHost& host, ByteReader& in) {
  const int32_t index = parameterIndex(in);
  auto text = std::make_unique<char[]>(vst::kVstMaxParamStrLen + 1);
  switch (in.intInRange<int>(0, 3)) {
    case 0:
      host.effect->getParameter(host.effect, index);
      break;
    case 1:
      host.dispatch(vst::effGetParamDisplay, index, 0, text.get());
      break;
    case 2:
      host.dispatch(vst::effGetParamName, index, 0, text.get());
      break;
    default:
      host.dispatch(vst::effGetParamLabel, index, 0, text.get());
      break;
  }
}

void readProgramNames(FuzzHost& host, ByteReader& in) {
  auto name = std::make_unique<char[]>(vst::kVstMaxProgNameLen + 1);
  if (in.flag()) {
    host.dispatch(vst::effGetProgramName, 0, 0, name.get());
  } else {
    // Drawn ahead of the call because C++ does not fix the order of two reads within one argument
    // list.
    const int32_t index = in.flag() ? in.intInRange<int32_t>(-1, 20) : in.any<int32_t>();
    host.dispatch(vst::effGetProgramNameIndexed, index, in.any<int32_t>(), name.get());
  }
  host.dispatch(vst::effGetProgram);
}

float sampleRateFrom(ByteReader& in) {
  const uint8_t choice = in.any<uint8_t>();
  // The choice is wrapped to the table's length: 30 gives 96000 from the usual rates but 0 from
  // the odd ones.
  return in.intInRange<int>(0, 7) == 0 ? pickOddSampleRate(choice) : pickSampleRate(choice);
}

int32_t blockLengthFrom(ByteReader& in) {
  // Of 32 draws, four give -2 to 0, one gives up to 1100 and the other 27 give 1 to 32.
  switch (in.intInRange<int>(0, 31)) {
    case 0:
    case 1:
    case 2:
    case 3:
      return in.intInRange<int32_t>(-2, 0);
    case 4:
      return in.intInRange<int32_t>(1, kHostSizedBlock);
    default:
      return in.intInRange<int32_t>(1, 32);
  }
}

}  // namespace corvane_fuzz
