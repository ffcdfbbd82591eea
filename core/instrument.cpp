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
  cachedParamIndex = -1;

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

namespace {

// A live filter's frequency, and whether it differs from what the current
// program designs at the rate in force (a program's frequency clamped at a
// low rate is no move).
struct LiveFilter {
  bool moved;
  float frequency;
};

LiveFilter liveFilter(const Biquad& filter, float programFrequency, float rate) {
  const BiquadDesign design = designFor(filter.type, programFrequency, filter.q, rate);
  return {filter.frequency != design.frequency, filter.frequency};
}

void keepLiveFilter(Biquad& filter, const LiveFilter& kept, float rate) {
  if (kept.moved) installDesign(filter, designFor(filter.type, kept.frequency, filter.q, rate));
}

}  // namespace

bool Instrument::prepare(float rate, bool keepLiveFilters) {
  // A rate the engine cannot serve (not finite, none at all, below the top
  // notes' periods, absurdly high) is refused: the previous one stays in force
  // everywhere, so later filter designs keep using it.
  if (!isServedSampleRate(rate)) return false;
  // The set-up reallocates and rebuilds in place what the audio thread reads:
  // an edit, during which the audio thread skips (hosts send it only while
  // not processing anyway).
  ChangeScope change(gate);
  EditScope edit(gate);
  Engine& engine = *core.engine;
  const ProgramRecord& program = *engine.currentProgram;
  LiveFilter highPass{false, 0.0f}, lowPass{false, 0.0f};
  if (keepLiveFilters) {
    highPass = liveFilter(engine.highPass, program.hpfFreq, engine.sampleRate);
    lowPass = liveFilter(engine.lowPass, program.lpfFreq, engine.sampleRate);
  }
  core.inverseSampleRate = 1.0f / rate;
  // The set-up still sees the previous rate in core.sampleRate.
  setupSampleRate(core, rate);
  core.sampleRate = rate;
  keepLiveFilter(engine.highPass, highPass, rate);
  keepLiveFilter(engine.lowPass, lowPass, rate);
  return true;
}

void Instrument::resetSound() {
  if (core.engine == nullptr) return;
  // An edit: the voices and delay lines are the audio thread's, and a change
  // on another thread must not meet them half cleared.
  EditScope edit(gate);
  clearSound(core);
}

bool Instrument::noteSounding(int32_t key) const {
  if (core.engine == nullptr) return false;
  for (const Voice& voice : core.engine->voices)
    if (voice.state != kVoiceIdle && voice.note == key) return true;
  return false;
}

const char* Instrument::effectName() const { return hostString(core, kEffectNameEntry); }

const char* Instrument::vendorName() const { return hostString(core, kVendorEntry); }

const char* Instrument::productName() const { return hostString(core, kProductEntry); }

}  // namespace corvane
