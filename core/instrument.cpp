// The instrument's life: construction with every value a host sees, teardown,
// the sample-rate set-up, and its texts.
#include "core/instrument.h"

#include <cstring>
#include <new>
#include <string>

#include "core/platform.h"
#include "engine/core_construction.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/sample_rate_setup.h"
#include "engine/sound_reset.h"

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

const char* hostString(const PluginCore& core, int entry) {
  const char* text = core.strings ? core.strings[entry] : nullptr;
  return text ? text : "";
}

}  // namespace

Instrument::Instrument(bool withEditor) {
  eventQueue = new (std::nothrow) QueuedEvent[kInitialQueueCapacity];
  if (!eventQueue) throw std::bad_alloc();
  eventCount = 0;
  eventCapacity = kInitialQueueCapacity;

  pluginReady.store(0);
  suspended.store(1);

  prepareCore();
  bool built = false;
  try {
    built = constructPluginCore(core, withEditor, &Instrument::loadSoundDesignFile);
  } catch (...) {
    built = false;
  }
  if (!built) abandonConstruction(false);

  const int32_t paramCount = core.numParams > 0 ? core.numParams : 0;
  core.paramCache = new (std::nothrow) float[static_cast<size_t>(paramCount)]();
  if (!core.paramCache) abandonConstruction(true);
  preparedRate.store(core.sampleRate, std::memory_order_relaxed);
  publishView();
}

// The core record as its construction expects it: zero bytes, then the
// values the host sees before any call.
void Instrument::prepareCore() {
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
  core.context = &coreContext;
}

// A constructor that throws gets no destructor: whatever was made so far is
// released here before the out-of-memory exception leaves.
void Instrument::abandonConstruction(bool coreBuilt) {
  if (coreBuilt) teardownPluginCore(core);
  delete[] core.paramCache;
  core.paramCache = nullptr;
  delete[] eventQueue;
  eventQueue = nullptr;
  throw std::bad_alloc();
}

Instrument::~Instrument() {
  // First, so that a late render returns without touching the engine.
  suspended.store(1);
  teardownPluginCore(core);
  delete[] eventQueue;
  eventQueue = nullptr;
  eventCount = 0;
  eventCapacity = 0;
  delete[] core.paramCache;
  core.paramCache = nullptr;
}

bool Instrument::prepare(float rate, bool keepLiveFilters) {
  // A rate the engine cannot serve (not finite, none at all, below the top
  // notes' periods, absurdly high) is refused: the previous one stays in force
  // everywhere, so later filter designs keep using it.
  if (!isServedSampleRate(rate)) return false;
  // The set-up reallocates and rebuilds in place what the audio thread reads:
  // it claims the engine (core/changes.cpp), and a block that starts
  // meanwhile is skipped (hosts send it only while not processing anyway).
  ChangeRequest request = requestOf(ChangeKind::rate, 0, rate);
  request.remember = keepLiveFilters;
  change(request);
  return true;
}

void Instrument::resetSound() {
  if (core.engine == nullptr) return;
  // A change: the voices and delay lines are the audio thread's, so it clears
  // them itself at a stretch boundary (or whoever owns the engine then).
  change(requestOf(ChangeKind::reset, 0, 0.0f));
}

bool Instrument::noteSounding(int32_t key) const {
  if (core.engine == nullptr) return false;
  for (const Voice& voice : core.engine->voices)
    if (voice.state != kVoiceIdle && voice.note == key) return true;
  return false;
}

// Built from the engine by its owner of the moment, who alone writes the
// scratch copy.
void Instrument::publishView() {
  const Engine& engine = *core.engine;
  std::memcpy(viewScratch.programs, engine.programs, sizeof viewScratch.programs);
  viewScratch.currentProgram = core.currentProgramNumber;
  viewScratch.highPass = engine.highPass.frequency;
  viewScratch.lowPass = engine.lowPass.frequency;
  view.publish(viewScratch);
  viewDirty = false;
}

const char* Instrument::effectName() const { return hostString(core, kEffectNameEntry); }

const char* Instrument::vendorName() const { return hostString(core, kVendorEntry); }

const char* Instrument::productName() const { return hostString(core, kProductEntry); }

}  // namespace corvane
