/*
 * Converts VST 2 preset files to and from a PresetFile in memory. Reading goes from the common
 * header to a reader for a program or a bank, and the header's end offset bounds what is read
 * after it. A bank of values holds complete program images, so the same header and value readers
 * serve both levels. Writing appends to one growing buffer: an image starts with a size of zero,
 * gets its contents, and has the size filled in last. A failed read returns false with a message
 * and leaves a default preset.
 */
#include "corvane-render/preset_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "corvane-render/big_endian.h"
#include "corvane-render/plugin_info.h"
#include "corvane-render/text_format.h"

namespace render {
namespace {

// The first character lands in the top byte, so the result compares directly with a big-endian
// read: "CcnK" becomes 0x43636E4B. The array of five is four characters and the closing zero, so a
// literal of another length does not compile.
constexpr uint32_t fourCc(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

constexpr uint32_t kFileMagic = fourCc("CcnK");
constexpr uint32_t kProgramValues = fourCc("FxCk");
constexpr uint32_t kProgramChunk = fourCc("FPCh");
constexpr uint32_t kBankValues = fourCc("FxBk");
constexpr uint32_t kBankChunk = fourCc("FBCh");

// Offsets shared by both kinds of file, then those of each kind.
constexpr size_t kSizeAfter = 8;  // byteSize counts the bytes after its own field
constexpr size_t kCountOffset = 24;
constexpr size_t kNameOffset = 28;
constexpr size_t kNameBytes = 28;
constexpr size_t kProgramDataOffset = 56;
// A bank has its current program where a program has its name, so the meaning of offset 28 depends
// on the kind. The name field ends at 28 + 28 = 56, where a program's data starts.
constexpr size_t kCurrentProgramOffset = 28;
constexpr size_t kBankDataOffset = 156;
constexpr size_t kChunkSizeBytes = 4;

int32_t readBigInt(const uint8_t* at) { return static_cast<int32_t>(readBigEndian32(at)); }

void putBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void putBigInt(std::vector<uint8_t>& out, int32_t v) { putBig32(out, static_cast<uint32_t>(v)); }

void putFloat(std::vector<uint8_t>& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  putBig32(out, bits);
}

void putName(std::vector<uint8_t>& out, const std::string& name) {
  // Keeping at most 27 characters leaves at least one zero in the 28-byte field: a 5-character
  // name is followed by 23 zeros, a 30-character one by a single zero.
  const size_t kept = std::min(name.size(), kNameBytes - 1);
  out.insert(out.end(), name.begin(), name.begin() + static_cast<long>(kept));
  out.insert(out.end(), kNameBytes - kept, 0);
}

// Writes the byteSize of the image that starts at `start`, now that it is whole.
void closeImage(std::vector<uint8_t>& out, size_t start) {
  // A program of two values is 56 + 8 = 64 bytes long, so 56 is written. `start` matters inside a
  // bank, where a program does not begin at the front of the buffer.
  const auto size = static_cast<uint32_t>(out.size() - start - kSizeAfter);
  for (size_t i = 0; i < 4; ++i) out[start + 4 + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
}

std::string bytesText(size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The fields every image begins with, and where the image ends by its own size.
struct ImageHeader {
  uint32_t kind = 0;
  int32_t version = 0;
  int32_t pluginId = 0;
  int32_t pluginVersion = 0;
  int32_t count = 0;  // parameters of a program, programs of a bank
  size_t end = 0;
};

bool hasRoom(const ImageHeader& h, size_t headerBytes, std::string& error) {
  if (h.end >= headerBytes) return true;
  error = "its size of " + bytesText(h.end) + " is less than the " + bytesText(headerBytes) +
          " of its header";
  return false;
}

bool readHeader(const uint8_t* data, size_t size, ImageHeader& h, std::string& error) {
  // The length test comes first because the magic test reads four bytes; it also keeps size -
  // kSizeAfter below from wrapping around.
  if (size < kSizeAfter || readBigEndian32(data) != kFileMagic) {
    error = "not a VST preset (.fxp or .fxb): it does not begin with 'CcnK'";
    return false;
  }
  const int32_t declared = readBigInt(data + 4);
  if (declared < 0 || static_cast<size_t>(declared) > size - kSizeAfter) {
    error = "cut short: its header gives " + std::to_string(declared) +
            " bytes after the first 8, and " + bytesText(size - kSizeAfter) + " are there";
    return false;
  }
  // Bytes past the declared size are not an error; `end` leaves them out of the later checks. A
  // declared 48 gives an end of 56, just enough for a program without values.
  h.end = kSizeAfter + static_cast<size_t>(declared);
  if (!hasRoom(h, kCountOffset + 4, error)) return false;
  h.kind = readBigEndian32(data + 8);
  h.version = readBigInt(data + 12);
  h.pluginId = readBigInt(data + 16);
  h.pluginVersion = readBigInt(data + 20);
  h.count = readBigInt(data + kCountOffset);
  return true;
}

// The chunk at `offset`: a size, then that many bytes, all inside the image.
bool readChunk(const uint8_t* data, const ImageHeader& h, size_t offset, PresetFile& preset,
               std::string& error) {
  if (h.end < offset + kChunkSizeBytes) {
    error = "its size of " + bytesText(h.end) + " leaves no room for the chunk's size";
    return false;
  }
  const int32_t chunkSize = readBigInt(data + offset);
  // Cannot wrap, since the test above showed that `end` covers the size field. With an end of 70
  // and an offset of 56 the room is 10 bytes; a smaller chunk passes and the rest is left unread.
  const size_t room = h.end - offset - kChunkSizeBytes;
  if (chunkSize < 0 || static_cast<size_t>(chunkSize) > room) {
    error = "its chunk of " + std::to_string(chunkSize) + " bytes does not fit in the " +
            bytesText(room) + " after the chunk's size";
    return false;
  }
  const uint8_t* chunk = data + offset + kChunkSizeBytes;
  preset.chunk.assign(chunk, chunk + chunkSize);
  return true;
}

std::string readName(const uint8_t* at) {
  const auto* text = reinterpret_cast<const char*>(at);
  return std::string(text, strnlen(text, kNameBytes));
}

// A program image of parameter values ('FxCk'), alone or inside a bank.
bool readValues(const uint8_t* data, const ImageHeader& h, PresetProgram& program,
                std::string& error) {
  // Relies on the caller having checked that the image reaches kProgramDataOffset; with a smaller
  // end the subtraction would wrap to a huge room. The division drops a partial value, so an end
  // of 66 has room for two.
  const size_t room = (h.end - kProgramDataOffset) / sizeof(float);
  if (h.count < 0 || static_cast<size_t>(h.count) > room) {
    error = "it gives " + std::to_string(h.count) + " parameter values and has room for " +
            std::to_string(room);
    return false;
  }
  program.name = readName(data + kNameOffset);
  program.params.resize(static_cast<size_t>(h.count));
  for (size_t i = 0; i < program.params.size(); ++i) {
    const uint32_t bits = readBigEndian32(data + kProgramDataOffset + 4 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    // A negated range test also refuses not-a-number, for which both comparisons are false.
    if (!(value >= 0.0f && value <= 1.0f)) {
      error =
          formatText("parameter %zu is %g, not a value from 0 to 1", i, static_cast<double>(value));
      return false;
    }
    program.params[i] = value;
  }
  return true;
}

bool readProgramFile(const uint8_t* data, const ImageHeader& h, PresetFile& preset,
                     std::string& error) {
  if (h.version != 1) {
    error = "program file version " + std::to_string(h.version) + " (only 1 exists)";
    return false;
  }
  PresetProgram program;
  if (h.kind == kProgramValues) {
    preset.opaque = false;
    if (!readValues(data, h, program, error)) return false;
  } else {
    preset.opaque = true;
    preset.numParams = h.count;
    program.name = readName(data + kNameOffset);
    if (!readChunk(data, h, kProgramDataOffset, preset, error)) return false;
  }
  preset.programs.push_back(std::move(program));
  return true;
}

// One program image inside an 'FxBk' bank; `size` is what is left of the bank.
bool readBankProgram(const uint8_t* at, size_t size, int32_t bankId, ImageHeader& h,
                     PresetProgram& program, std::string& error) {
  if (size < kSizeAfter) {
    error = "the bank ends before it";
    return false;
  }
  // `size` takes the place of the file size here, so a program that claims more bytes than the
  // bank has left is refused as cut short.
  if (!readHeader(at, size, h, error) || !hasRoom(h, kProgramDataOffset, error)) return false;
  if (h.kind != kProgramValues) {
    error = "it is not a program of parameter values ('FxCk')";
    return false;
  }
  if (h.pluginId != bankId) {
    error = "it is for the plug-in " + uniqueIdText(h.pluginId) + ", the bank for " +
            uniqueIdText(bankId);
    return false;
  }
  return readValues(at, h, program, error);
}

// The programs of an 'FxBk' bank: whole program images one after another.
bool readBankPrograms(const uint8_t* data, const ImageHeader& bank, PresetFile& preset,
                      std::string& error) {
  if (bank.count < 0) {
    error = "it gives a program count of " + std::to_string(bank.count);
    return false;
  }
  size_t offset = kBankDataOffset;
  for (int32_t k = 0; k < bank.count; ++k) {
    ImageHeader h;
    PresetProgram program;
    std::string problem;
    // The subtraction does not wrap: the bank was checked to reach offset 156, and each accepted
    // program ends within what was left. Programs of two values sit at 156 and 220. Nothing is
    // reserved from the count, so one that is too high fails at the first program that is not
    // there.
    if (!readBankProgram(data + offset, bank.end - offset, bank.pluginId, h, program, problem)) {
      error = "program " + std::to_string(k) + " of " + std::to_string(bank.count) + ": " + problem;
      return false;
    }
    preset.programs.push_back(std::move(program));
    offset += h.end;
  }
  return true;
}

bool readBankFile(const uint8_t* data, const ImageHeader& h, PresetFile& preset,
                  std::string& error) {
  if (h.version != 1 && h.version != 2) {
    error = "bank file version " + std::to_string(h.version) + " (1 and 2 exist)";
    return false;
  }
  // Version 1 keeps the default of -1. The number is taken as it stands; checkFit in
  // plugin_state.cpp compares it with the plug-in's program count.
  if (h.version == 2) preset.currentProgram = readBigInt(data + kCurrentProgramOffset);
  if (h.kind == kBankValues) {
    preset.opaque = false;
    return readBankPrograms(data, h, preset, error);
  }
  preset.opaque = true;
  preset.numPrograms = h.count;
  return readChunk(data, h, kBankDataOffset, preset, error);
}

// The 56 bytes every program image begins with.
size_t startProgramImage(std::vector<uint8_t>& out, uint32_t kind, const PresetFile& preset,
                         int32_t count, const std::string& name) {
  const size_t start = out.size();
  putBig32(out, kFileMagic);
  putBig32(out, 0);
  putBig32(out, kind);
  putBigInt(out, 1);
  putBigInt(out, preset.pluginId);
  putBigInt(out, preset.pluginVersion);
  putBigInt(out, count);
  putName(out, name);
  return start;
}

void putChunk(std::vector<uint8_t>& out, const std::vector<uint8_t>& chunk) {
  putBigInt(out, static_cast<int32_t>(chunk.size()));
  out.insert(out.end(), chunk.begin(), chunk.end());
}

void putValues(std::vector<uint8_t>& out, const PresetFile& preset, const PresetProgram& program) {
  const size_t start = startProgramImage(out, kProgramValues, preset,
                                         static_cast<int32_t>(program.params.size()), program.name);
  for (float v : program.params) putFloat(out, v);
  closeImage(out, start);
}

}  // namespace

std::optional<PresetKind> presetKindForPath(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  // A separator after the last dot means the dot belongs to a folder, as in "old.fxp/sound", so
  // the file has no extension.
  if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos) return {};
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "fxp") return PresetKind::program;
  if (extension == "fxb") return PresetKind::bank;
  return {};
}

bool parsePreset(const uint8_t* data, size_t size, PresetFile& preset, std::string& error) {
  preset = PresetFile{};
  ImageHeader h;
  if (!readHeader(data, size, h, error)) return false;
  preset.version = h.version;
  preset.pluginId = h.pluginId;
  preset.pluginVersion = h.pluginVersion;
  bool read = false;
  if (h.kind == kProgramValues || h.kind == kProgramChunk) {
    preset.kind = PresetKind::program;
    read = hasRoom(h, kProgramDataOffset, error) && readProgramFile(data, h, preset, error);
  } else if (h.kind == kBankValues || h.kind == kBankChunk) {
    preset.kind = PresetKind::bank;
    read = hasRoom(h, kBankDataOffset, error) && readBankFile(data, h, preset, error);
  } else {
    error = "not a program or bank of a known kind: " + uniqueIdText(static_cast<int32_t>(h.kind)) +
            " (FxCk, FPCh, FxBk or FBCh)";
  }
  // The readers fill the preset as they go, so without this reset a failure in a bank's third
  // program would leave the first two behind.
  if (!read) preset = PresetFile{};
  return read;
}

std::vector<uint8_t> serializePreset(const PresetFile& preset) {
  std::vector<uint8_t> out;
  const PresetProgram none;
  if (preset.kind == PresetKind::program) {
    const PresetProgram& program = preset.programs.empty() ? none : preset.programs.front();
    if (!preset.opaque) {
      putValues(out, preset, program);
      return out;
    }
    const size_t start =
        startProgramImage(out, kProgramChunk, preset, preset.numParams, program.name);
    putChunk(out, preset.chunk);
    closeImage(out, start);
    return out;
  }
  putBig32(out, kFileMagic);
  putBig32(out, 0);
  putBig32(out, preset.opaque ? kBankChunk : kBankValues);
  putBigInt(out, preset.version == 2 ? 2 : 1);
  putBigInt(out, preset.pluginId);
  putBigInt(out, preset.pluginVersion);
  putBigInt(out, preset.opaque ? preset.numPrograms : static_cast<int32_t>(preset.programs.size()));
  putBigInt(out, preset.version == 2 ? preset.currentProgram : 0);
  // The eight fields so far take 32 bytes; this adds 124 zeros to reach 156, where readBankFile
  // expects the data.
  out.resize(kBankDataOffset, 0);
  if (preset.opaque) {
    putChunk(out, preset.chunk);
  } else {
    for (const PresetProgram& program : preset.programs) putValues(out, preset, program);
  }
  // Has to follow the contents: two programs of 64 bytes make 284 bytes in all and a size of 276.
  // Each nested program already got its own size in putValues.
  closeImage(out, 0);
  return out;
}

}  // namespace render
