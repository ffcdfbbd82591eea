// The plug-in object's life and its host surface: construction with every value
// the host sees, suspend and resume, the sample rate, texts and capabilities.
#include "shell/quv_vst.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "editor/editor_hooks.h"
#include "engine/core_construction.h"
#include "engine/render.h"
#include "engine/sample_rate_setup.h"
#include "shell/platform.h"

namespace corvane {

namespace {

constexpr int32_t kHostEventsCapabilities = kCapabilityEvents | kCapabilityMidiEvents;
constexpr uint8_t kHostStringLength = 64;
constexpr uint8_t kParamNameLength = 8;
constexpr float kDefaultSampleRate = 44100.0f;
constexpr int kEffectNameEntry = 0;
constexpr int kVendorEntry = 1;
constexpr int kProductEntry = 2;

// The library's file name, read once when the first instance is made. Every
// core points at this one string: it never changes or moves afterwards, so
// instances made on different threads share it safely.
const std::string& modulePathString() {
  static const std::string path = moduleFileName();
  return path;
}

// Copies entry `entry` of the core's text table, at most `limit` characters,
// always terminated; a missing table or entry gives an empty text.
bool copyHostString(const PluginCore& core, int entry, int limit, char* text) {
  if (!text) return false;
  const char* source = core.strings ? core.strings[entry] : nullptr;
  int length = 0;
  if (source)
    while (length < limit && source[length] != '\0') ++length;
  if (length > 0) std::memcpy(text, source, static_cast<size_t>(length));
  text[length] = '\0';
  return true;
}

}  // namespace

quvVst::quvVst(vst::HostCallback host) : vst::AudioEffectX(host, 0, 0) {
  // Decides whether the editor's changes are reported (shell/host_notes.cpp).
  hostVersion_ = callHost(vst::audioMasterVersion);
  eventQueue = new (std::nothrow) QueuedEvent[kInitialQueueCapacity];
  if (!eventQueue) throw std::bad_alloc();
  eventCount = 0;
  eventCapacity = kInitialQueueCapacity;
  cachedParamIndex = -1;

  pluginReady.store(0);
  suspended.store(1);

  prepareCore();
  bool built = false;
  try {
    built = constructPluginCore(core, platformHasEditor(), &quvVst::loadSoundDesignFile);
  } catch (...) {
    built = false;
  }
  if (!built) abandonConstruction(false);

  publishDescriptor();

  const int32_t paramCount = std::max<int32_t>(core.numParams, 0);
  core.paramCache = new (std::nothrow) float[static_cast<size_t>(paramCount)]();
  if (!core.paramCache) abandonConstruction(true);

  if (core.capabilities & kCapabilityEditor) attachEditor();

  pluginReady.store(1);
  suspended.store(1);
}

// The core record as its construction expects it: zero bytes, then the
// shell's values.
void quvVst::prepareCore() {
  std::memset(static_cast<void*>(&core), 0, sizeof core);
  core.capabilities = kHostEventsCapabilities;
  core.vendorStringLength = kHostStringLength;
  core.productStringLength = kHostStringLength;
  core.paramStringLength = kParamNameLength;
  core.modulePath = modulePathString().c_str();
  core.sampleRate = kDefaultSampleRate;
  core.inverseSampleRate = 1.0f / kDefaultSampleRate;
  core.blockSize = kBlockLimit;
  for (MidiChannelState& channel : core.midiChannels) resetMidiChannel(channel);
  // The sound-design loader and the host notes find this object (and its
  // handshake) through it.
  core.context = &context_;
}

// A constructor that throws gets no destructor: whatever was made so far is
// released here before the out-of-memory exception leaves.
void quvVst::abandonConstruction(bool coreBuilt) {
  // An editor whose construction threw has been released already; forget it.
  setEditor(nullptr);
  if (coreBuilt) teardownPluginCore(core);
  delete[] core.paramCache;
  core.paramCache = nullptr;
  delete[] eventQueue;
  eventQueue = nullptr;
  throw std::bad_alloc();
}

void quvVst::attachEditor() {
  vst::AEffEditor* editor = nullptr;
  try {
    editor = createEditor(*this, core, editorState, *this);
  } catch (...) {
    abandonConstruction(true);
  }
  // The editor registers itself with the base, which sets effFlagsHasEditor;
  // registering again is harmless and covers an editor that does not.
  if (editor) setEditor(editor);
}

quvVst::~quvVst() {
  // First, so that a late process call returns without touching the engine.
  suspended.store(1);
  teardownPluginCore(core);
  delete[] eventQueue;
  eventQueue = nullptr;
  eventCount = 0;
  eventCapacity = 0;
  delete[] core.paramCache;
  core.paramCache = nullptr;
  // The base deletes the editor after this.
}

void quvVst::publishDescriptor() {
  core.numInputs = static_cast<uint8_t>(std::min<int32_t>(core.numInputs, kMaxChannels));
  core.numOutputs = static_cast<uint8_t>(std::min<int32_t>(core.numOutputs, kMaxChannels));
  setNumInputs(core.numInputs);
  setNumOutputs(core.numOutputs);
  setFlag(vst::effFlagsIsSynth, core.isSynth != 0);
  setFlag(vst::effFlagsProgramChunks, core.programChunks != 0);
  setFlag(vst::effFlagsCanReplacing, true);
  setUniqueID(core.uniqueId);
  setNumPrograms(core.numPrograms);
  setNumParams(core.numParams);
}

void quvVst::suspend() { suspended.store(1); }

void quvVst::resume() { suspended.store(0); }

void quvVst::setSampleRate(float rate) {
  // A rate the engine cannot serve (not finite, none at all, below the top
  // notes' periods, absurdly high) is refused: the previous one stays in force
  // everywhere, so later filter designs keep using it.
  if (!isServedSampleRate(rate)) return;
  // The set-up reallocates and rebuilds in place what the audio thread reads:
  // an edit, during which the audio thread skips (hosts send it only while
  // not processing anyway).
  ChangeScope change(gate);
  EditScope edit(gate);
  core.inverseSampleRate = 1.0f / rate;
  // The set-up still sees the previous rate in core.sampleRate.
  setupSampleRate(core, rate);
  vst::AudioEffectX::setSampleRate(rate);
  core.sampleRate = rate;
}

bool quvVst::getEffectName(char* text) {
  return copyHostString(core, kEffectNameEntry, vst::kVstMaxEffectNameLen, text);
}

bool quvVst::getVendorString(char* text) {
  return copyHostString(core, kVendorEntry, core.vendorStringLength, text);
}

bool quvVst::getProductString(char* text) {
  return copyHostString(core, kProductEntry, core.productStringLength, text);
}

int32_t quvVst::getVendorVersion() { return core.vendorVersion; }

int32_t quvVst::canDo(const char* text) {
  if (!text) return -1;
  if (std::strcmp(text, "receiveVstEvents") == 0)
    return (core.capabilities & kCapabilityEvents) ? 1 : -1;
  if (std::strcmp(text, "receiveVstMidiEvent") == 0)
    return (core.capabilities & kCapabilityMidiEvents) ? 1 : -1;
  return -1;
}

}  // namespace corvane
