/*
 * Drives one opened CLAP plug-in. The constructor reads the extensions, ports, note dialects and
 * parameters once, and later calls work from those stored lists. A render goes prepare, start,
 * process for each block, then stop; the destructor stops and deactivates if that is still to do.
 * process points the plug-in straight at the caller's output channels, while parameter and program
 * changes go through flushValue, which refills the same event list. State files pass through
 * memory streams.
 */
#include "corvane-render/clap/clap_backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "corvane-render/file_io.h"
#include "corvane-render/platform.h"
#include "corvane-render/text_format.h"

namespace render {

namespace {

// A state file is the plug-in's own bytes; this much is far more than any
// instrument keeps.
constexpr size_t kMostStateBytes = size_t{64} << 20;
// Bounds the ports read as well as the channels counted for each, so outputCount is at most 64 *
// 64 = 4096.
constexpr uint32_t kMostPorts = 64;

bool isProgramSelector(const clap::ParamInfo& info) {
  return (info.flags & clap::kParamIsEnum) != 0 && std::strcmp(info.name, "Program") == 0;
}

// A host may change what is neither read-only nor hidden.
bool hostSettable(const clap::ParamInfo& info) {
  return (info.flags & (clap::kParamIsReadonly | clap::kParamIsHidden)) == 0;
}

std::string featureList(const char* const* features) {
  std::string text;
  for (int k = 0; features != nullptr && features[k] != nullptr && k < 64; ++k) {
    if (!text.empty()) text += ", ";
    text += features[k];
  }
  return text.empty() ? "none" : text;
}

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

// ctx holds the object's own address, so use it where it was built: a copy's record would still
// append to the original. A plug-in may save in several writes; each is taken whole and added at
// the end.
struct MemoryOut {
  std::vector<uint8_t> bytes;
  clap::OutputStream record{};
  MemoryOut() {
    record.ctx = this;
    record.write = [](const clap::OutputStream* stream, const void* data, uint64_t size) {
      auto* self = static_cast<MemoryOut*>(stream->ctx);
      const auto* from = static_cast<const uint8_t*>(data);
      self->bytes.insert(self->bytes.end(), from, from + size);
      return static_cast<int64_t>(size);
    };
  }
};

// Borrows the source bytes, which must outlive it. Reads run short at the end: of 10 bytes, reads
// of 8 give 8, then 2, then 0, which tells the plug-in that the stream is over.
struct MemoryIn {
  const std::vector<uint8_t>& bytes;
  size_t position = 0;
  clap::InputStream record{};
  explicit MemoryIn(const std::vector<uint8_t>& source) : bytes(source) {
    record.ctx = this;
    record.read = [](const clap::InputStream* stream, void* data, uint64_t size) {
      auto* self = static_cast<MemoryIn*>(stream->ctx);
      const size_t given =
          static_cast<size_t>(std::min<uint64_t>(size, self->bytes.size() - self->position));
      // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
      if (given > 0) std::memcpy(data, self->bytes.data() + self->position, given);
      self->position += given;
      return static_cast<int64_t>(given);
    };
  }
};

}  // namespace

// The host moves by its unique_ptr, so the ClapHost itself keeps the address the plug-in was given
// at creation.
ClapPluginHandle::ClapPluginHandle(ClapPluginHandle&& other) noexcept
    : path(std::move(other.path)),
      library(std::exchange(other.library, nullptr)),
      entry(std::exchange(other.entry, nullptr)),
      host(std::move(other.host)),
      plugin(std::exchange(other.plugin, nullptr)) {}

// The plug-in's code lives in the library, so the library closes last. host is a member and goes
// only after this body, so it is still there while destroy runs. The null checks let a handle
// filled only part way release just what it got.
ClapPluginHandle::~ClapPluginHandle() {
  if (plugin != nullptr) plugin->destroy(plugin);
  if (entry != nullptr) entry->deinit();
  if (library != nullptr) closeLibrary(library);
}

ClapBackend::ClapBackend(ClapPluginHandle&& opened) : handle_(std::move(opened)) {
  params_ = extension<clap::PluginParams>(clap::kExtParams);
  state_ = extension<clap::PluginState>(clap::kExtState);
  readLayout();
}

// CLAP wants processing stopped before deactivate, and both before destroy, which handle_ calls
// once this body has run.
ClapBackend::~ClapBackend() {
  stop();
  if (active_) handle_.plugin->deactivate(handle_.plugin);
}

void ClapBackend::readLayout() {
  const clap::Plugin* plugin = handle_.plugin;
  if (const auto* ports = extension<clap::PluginAudioPorts>(clap::kExtAudioPorts)) {
    const uint32_t count = std::min(ports->count(plugin, false), kMostPorts);
    for (uint32_t k = 0; k < count; ++k) {
      clap::AudioPortInfo info{};
      if (ports->get(plugin, k, false, &info))
        outputChannels_.push_back(std::min(info.channelCount, kMostPorts));
    }
  }
  // The true asks for input ports. Without one both dialects stay false, and ClapEventList::fill
  // then drops every event.
  if (const auto* notes = extension<clap::PluginNotePorts>(clap::kExtNotePorts)) {
    clap::NotePortInfo info{};
    if (notes->count(plugin, true) > 0 && notes->get(plugin, 0, true, &info)) {
      dialects_.clapNotes = (info.supportedDialects & clap::kNoteDialectClap) != 0;
      dialects_.midi = (info.supportedDialects & clap::kNoteDialectMidi) != 0;
    }
  }
  if (params_ != nullptr) {
    const uint32_t count = params_->count(plugin);
    for (uint32_t k = 0; k < count; ++k) {
      clap::ParamInfo info{};
      if (!params_->getInfo(plugin, k, &info)) continue;
      info.name[sizeof info.name - 1] = '\0';
      // The first selector found becomes program_ and stays out of parameters_, so the indexes
      // setParameter takes do not count it.
      if (!hasProgram_ && isProgramSelector(info)) {
        hasProgram_ = true;
        program_ = info;
      } else if (hostSettable(info)) {
        parameters_.push_back(info);
      }
    }
  }
}

// Also the number of channel pointers process needs in outputs: ports of 2 and 1 channels make 3.
int ClapBackend::outputCount() const {
  int total = 0;
  for (uint32_t channels : outputChannels_) total += static_cast<int>(channels);
  return total;
}

std::string ClapBackend::valueText(const clap::ParamInfo& info, double value) const {
  char text[256] = {};
  if (params_ == nullptr ||
      !params_->valueToText(handle_.plugin, info.id, value, text, sizeof text))
    return {};
  text[sizeof text - 1] = '\0';
  return text;
}

std::string ClapBackend::describe() {
  const clap::PluginDescriptor& d = *handle_.plugin->desc;
  std::string out;
  out += formatText("file: %s\n", handle_.path.c_str());
  out += formatText("format: CLAP %u.%u.%u\n", d.clapVersion.major, d.clapVersion.minor,
                    d.clapVersion.revision);
  out += formatText("id: %s\n", orEmpty(d.id));
  out += formatText("name: %s\n", orEmpty(d.name));
  out += formatText("vendor: %s\n", orEmpty(d.vendor));
  out += formatText("version: %s\n", orEmpty(d.version));
  out += formatText("description: %s\n", orEmpty(d.description));
  out += formatText("features: %s\n", featureList(d.features).c_str());
  out += formatText("outputs: %d channels in %zu ports\n", outputCount(), outputChannels_.size());
  out += formatText("notes: %s\n", dialects_.clapNotes && dialects_.midi ? "CLAP and MIDI"
                                   : dialects_.clapNotes                 ? "CLAP"
                                   : dialects_.midi                      ? "MIDI"
                                                                         : "none");
  out += formatText("programs: %zu\n", hasProgram_ ? programNames().size() : size_t{0});
  out += formatText("parameters: %zu\n", parameters_.size());
  for (size_t k = 0; k < parameters_.size(); ++k) {
    const clap::ParamInfo& info = parameters_[k];
    double value = info.defaultValue;
    if (params_ != nullptr) params_->getValue(handle_.plugin, info.id, &value);
    const std::string text = valueText(info, value);
    out += formatText("  %zu: %s (id %u, %g to %g) = %g%s%s\n", k, info.name, info.id,
                      info.minValue, info.maxValue, value, text.empty() ? "" : ", ", text.c_str());
  }
  return out;
}

// Entry k is the text of minValue + k, the value selectProgram(k) sends; a value without text
// keeps its place as an empty name. A range of 0 to 127 gives 128 names, and the size limit ends
// the loop on huge ranges.
std::vector<std::string> ClapBackend::programNames() {
  std::vector<std::string> names;
  if (!hasProgram_) return names;
  for (double v = program_.minValue; v <= program_.maxValue && names.size() < 100000; v += 1.0)
    names.push_back(valueText(program_, v));
  return names;
}

// Outside process a host changes parameters through a flush.
void ClapBackend::flushValue(clap::Id id, double value) {
  if (params_ == nullptr) return;
  events_.fillParamValue(id, value);
  params_->flush(handle_.plugin, events_.record(), sink_.record());
}

void ClapBackend::selectProgram(int number) {
  if (hasProgram_) flushValue(program_.id, program_.minValue + number);
}

void ClapBackend::setParameter(int index, float value) {
  if (index < 0 || index >= parameterCount()) return;
  const clap::ParamInfo& info = parameters_[static_cast<size_t>(index)];
  // Across -24 to 24, a value of 0.75 gives -24 + 0.75 * 48 = 12.
  double plain = info.minValue + static_cast<double>(value) * (info.maxValue - info.minValue);
  // On a stepped 0 to 4, 0.9 gives 3.6 and so 3; it takes a value of 1 to reach 4.
  if ((info.flags & clap::kParamIsStepped) != 0) plain = std::floor(plain);
  flushValue(info.id, std::clamp(plain, info.minValue, info.maxValue));
}

Status ClapBackend::prepare(int sampleRate, int maxBlockFrames) {
  if (active_) return {};
  if (!handle_.plugin->activate(handle_.plugin, sampleRate, 1,
                                static_cast<uint32_t>(std::max(maxBlockFrames, 1))))
    return failFile(ExitCode::plugin, handle_.path,
                    formatText("the plug-in refused to activate at %d Hz", sampleRate));
  active_ = true;
  return {};
}

Status ClapBackend::start() {
  if (processing_) return {};
  if (!handle_.plugin->startProcessing(handle_.plugin))
    return failFile(ExitCode::plugin, handle_.path, "the plug-in refused to start processing");
  processing_ = true;
  return {};
}

// Leaves the plug-in active, so start may follow again; the flag makes a second stop, such as the
// destructor's, do nothing.
void ClapBackend::stop() {
  if (!processing_) return;
  handle_.plugin->stopProcessing(handle_.plugin);
  processing_ = false;
}

void ClapBackend::process(const ScheduledEvent* events, size_t count, int64_t blockStart,
                          float** outputs, int frames) {
  events_.fill(events, count, blockStart, dialects_);
  buffers_.clear();
  size_t next = 0;
  for (uint32_t channels : outputChannels_) {
    // outputs is one flat array shared out in port order: with ports of 2 and 1 channels, the
    // first starts at outputs[0] and the second at outputs[2]. The null stands where 64-bit
    // buffers would go.
    buffers_.push_back({outputs + next, nullptr, channels, 0, 0});
    next += channels;
  }
  clap::Process call{};
  call.steadyTime = steadyTime_;
  call.framesCount = static_cast<uint32_t>(frames);
  // Taken once the vector is complete, since a push_back may move its storage.
  call.audioOutputs = buffers_.empty() ? nullptr : buffers_.data();
  call.audioOutputsCount = static_cast<uint32_t>(buffers_.size());
  call.inEvents = events_.record();
  call.outEvents = sink_.record();
  handle_.host->inProcess = true;
  const clap::ProcessStatus status = handle_.plugin->process(handle_.plugin, &call);
  handle_.host->inProcess = false;
  // Counts on even after a failed block, so the plug-in's clock keeps pace with the frames asked
  // for.
  steadyTime_ += frames;
  // A plug-in whose processing failed has written nothing the host may keep.
  if (status == clap::kProcessError)
    for (int c = 0; c < outputCount(); ++c) std::fill(outputs[c], outputs[c] + frames, 0.0f);
}

Status ClapBackend::loadStateFile(const std::string& path, ChunkKind kind) {
  if (kind == ChunkKind::program)
    return failFile(ExitCode::state, path,
                    "a CLAP plug-in keeps one whole state: load it with --load-bank");
  if (state_ == nullptr) return failFile(ExitCode::state, path, "the plug-in keeps no state");
  std::vector<uint8_t> bytes;
  Status s = readFile(path, kMostStateBytes, ExitCode::state, bytes);
  if (!s.ok()) return s;
  MemoryIn stream(bytes);
  if (!state_->load(handle_.plugin, &stream.record))
    return failFile(ExitCode::state, path, "the plug-in refused this state");
  return {};
}

Status ClapBackend::saveStateFile(const std::string& path) {
  if (state_ == nullptr) return failFile(ExitCode::output, path, "the plug-in keeps no state");
  // Saving goes to memory first: a plug-in that fails halfway leaves the file at path untouched.
  MemoryOut stream;
  if (!state_->save(handle_.plugin, &stream.record))
    return failFile(ExitCode::output, path, "the plug-in could not save its state");
  return writeFile(path, stream.bytes.data(), stream.bytes.size());
}

}  // namespace render
