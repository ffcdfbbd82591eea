// The state a CLAP host keeps in its projects and presets: the bank chunk the
// VST 2.4 build hands its hosts (the twenty records and the trailer), with
// the current program number before it, since CLAP has no program list of
// its own to remember it by. Little-endian like the records:
//   "CvCs" | version 1 | current program | chunk bytes | the chunk
// A load takes all of it or nothing: a stream that is empty, cut, longer than
// it says, of another version or a chunk the instrument refuses changes
// nothing and answers false.
#include <cstring>
#include <new>
#include <vector>

#include "clap-plugin/clap_instrument.h"
#include "clap-plugin/extensions.h"

namespace corvane {

namespace {

constexpr char kStateTag[4] = {'C', 'v', 'C', 's'};
constexpr uint32_t kStateVersion = 1;
constexpr size_t kHeaderBytes = 16;
// Far more than any chunk the instrument writes: a stream that goes on past
// it is no state of ours, and reading stops there.
constexpr size_t kMostStateBytes = 1u << 16;

void putWord(unsigned char* at, uint32_t word) {
  for (int k = 0; k < 4; ++k) at[k] = static_cast<unsigned char>(word >> (8 * k));
}

uint32_t wordAt(const unsigned char* at) {
  uint32_t word = 0;
  for (int k = 3; k >= 0; --k) word = word << 8 | at[k];
  return word;
}

// Hosts may take fewer bytes than offered: write until all are taken.
bool writeAll(const clap::OutputStream& stream, const unsigned char* bytes, size_t size) {
  while (size > 0) {
    const int64_t written = stream.write(&stream, bytes, size);
    if (written <= 0 || static_cast<uint64_t>(written) > size) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Reads to the end of the stream; false on an error or past kMostStateBytes.
bool readAll(const clap::InputStream& stream, std::vector<unsigned char>& bytes) {
  bytes.resize(kMostStateBytes + 1);
  size_t size = 0;
  while (size < bytes.size()) {
    const int64_t got = stream.read(&stream, bytes.data() + size, bytes.size() - size);
    if (got < 0 || static_cast<uint64_t>(got) > bytes.size() - size) return false;
    if (got == 0) break;
    size += static_cast<size_t>(got);
  }
  if (size > kMostStateBytes) return false;
  bytes.resize(size);
  return true;
}

bool save(const clap::Plugin* plugin, const clap::OutputStream* stream) {
  return stream != nullptr && stream->write != nullptr &&
         ClapInstrument::of(plugin).saveTo(*stream);
}

bool load(const clap::Plugin* plugin, const clap::InputStream* stream) {
  return stream != nullptr && stream->read != nullptr &&
         ClapInstrument::of(plugin).loadFrom(*stream);
}

}  // namespace

const clap::PluginState kStateTable = {save, load};

bool ClapInstrument::saveTo(const clap::OutputStream& stream) {
  const int32_t chunkSize = stateSize(StateKind::bank);
  std::vector<unsigned char> bytes;
  try {
    bytes.resize(kHeaderBytes + static_cast<size_t>(chunkSize));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int32_t program = currentProgram();
  const int32_t written = saveState(StateKind::bank, bytes.data() + kHeaderBytes, chunkSize);
  if (written != chunkSize) return false;
  std::memcpy(bytes.data(), kStateTag, sizeof kStateTag);
  putWord(bytes.data() + 4, kStateVersion);
  putWord(bytes.data() + 8, static_cast<uint32_t>(program));
  putWord(bytes.data() + 12, static_cast<uint32_t>(chunkSize));
  return writeAll(stream, bytes.data(), bytes.size());
}

bool ClapInstrument::loadFrom(const clap::InputStream& stream) {
  std::vector<unsigned char> bytes;
  try {
    if (!readAll(stream, bytes)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kStateTag, sizeof kStateTag) != 0 ||
      wordAt(bytes.data() + 4) != kStateVersion)
    return false;
  const uint32_t program = wordAt(bytes.data() + 8);
  const uint32_t chunkSize = wordAt(bytes.data() + 12);
  if (program >= static_cast<uint32_t>(programCount()) || chunkSize != bytes.size() - kHeaderBytes)
    return false;
  const int32_t taken = loadState(StateKind::bank, bytes.data() + kHeaderBytes,
                                  static_cast<int32_t>(chunkSize), static_cast<int32_t>(program));
  if (taken == 0) return false;
  if (hostExtensions_.params != nullptr)
    hostExtensions_.params->rescan(host_, clap::kParamRescanValues | clap::kParamRescanText);
  return true;
}

}  // namespace corvane
