#include "plugin_harness.h"
#include "engine/engine.h"
#include "engine/program_apply.h"
#include "engine/sample_rate_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "dsp/level_delay.h"
#include "shell/quv_vst.h"

namespace corvane_fuzz {
namespace {

intptr_t hostCallback(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst::audioMasterVersion ? vst::kVstVersion : 0;
}

}  // namespace

FuzzHost::FuzzHost() {
  auto* plugin = new corvane::quvVst(hostCallback);
  effect = plugin->getAeffect();
}

void FuzzHost::reopen() {
  dispatch(vst::effClose);
  effect = nullptr;
  auto* plugin = new corvane::quvVst(hostCallback);
  effect = plugin->getAeffect();
}

FuzzHost::~FuzzHost() {
  if (effect) dispatch(vst::effClose);
}

intptr_t FuzzHost::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void FuzzHost::render(int32_t frames) {
  const int32_t n = std::min(frames, kMaxFrames);
  // The buffers grow to the longest block asked for: most inputs render short
  // blocks, and fresh storage for the longest possible one cost more than the
  // plug-in's own construction.
  if (n > 0 && left.size() < static_cast<size_t>(n)) {
    left.resize(static_cast<size_t>(n));
    right.resize(static_cast<size_t>(n));
    silentInput.resize(static_cast<size_t>(n), 0.0f);
  }
  outputs[0] = left.data();
  outputs[1] = right.data();
  inputs[0] = silentInput.data();
  inputs[1] = silentInput.data();
  // Skipped stretches are left unwritten by design; clearing keeps the last
  // block's samples out of the finiteness checks.
  if (n > 0) {
    std::fill(left.begin(), left.begin() + n, 0.0f);
    std::fill(right.begin(), right.begin() + n, 0.0f);
  }
  effect->processReplacing(effect, inputs, outputs, n);
}

intptr_t FuzzHost::sendEvents(const std::vector<vst::VstEvent*>& events, int32_t numEvents) {
  // VstEvents declares two pointers; hosts allocate room for all of them.
  const size_t slots = std::max<size_t>(events.size(), 2);
  std::vector<unsigned char> storage(offsetof(vst::VstEvents, events) + slots * sizeof(void*));
  auto* list = reinterpret_cast<vst::VstEvents*>(storage.data());
  list->numEvents = numEvents;
  list->reserved = 0;
  auto** slot =
      reinterpret_cast<vst::VstEvent**>(storage.data() + offsetof(vst::VstEvents, events));
  for (size_t i = 0; i < slots; ++i) slot[i] = i < events.size() ? events[i] : nullptr;
  return dispatch(vst::effProcessEvents, 0, 0, list);
}

vst::VstMidiEvent midiEvent(int32_t deltaFrames, uint8_t status, uint8_t data1, uint8_t data2) {
  vst::VstMidiEvent event{};
  event.type = vst::kVstMidiType;
  event.byteSize = sizeof(vst::VstMidiEvent);
  event.deltaFrames = deltaFrames;
  event.midiData[0] = static_cast<char>(status);
  event.midiData[1] = static_cast<char>(data1);
  event.midiData[2] = static_cast<char>(data2);
  return event;
}

intptr_t FuzzHost::sendMidi(uint8_t status, uint8_t data1, uint8_t data2, int32_t deltaFrames) {
  vst::VstMidiEvent event = midiEvent(deltaFrames, status, data1, data2);
  return sendEvents({reinterpret_cast<vst::VstEvent*>(&event)}, 1);
}

intptr_t FuzzHost::sendMidiEvents(std::vector<vst::VstMidiEvent>& events) {
  if (events.empty()) return 1;
  std::vector<vst::VstEvent*> pointers;
  pointers.reserve(events.size());
  for (vst::VstMidiEvent& event : events)
    pointers.push_back(reinterpret_cast<vst::VstEvent*>(&event));
  return sendEvents(pointers, static_cast<int32_t>(pointers.size()));
}

void FuzzHost::changeRate(float rate) {
  dispatch(vst::effMainsChanged, 0, 0);
  dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
  dispatch(vst::effMainsChanged, 0, 1);
}

bool FuzzHost::lastRenderFinite(int32_t frames) const {
  const int32_t n = std::clamp(frames, 0, static_cast<int32_t>(left.size()));
  for (int32_t i = 0; i < n; ++i) {
    if (!std::isfinite(left[i]) || !std::isfinite(right[i])) return false;
  }
  return true;
}

const std::vector<unsigned char>& factoryBank() {
  static const std::vector<unsigned char> bank = [] {
    FuzzHost fresh;
    void* data = nullptr;
    const intptr_t size = fresh.dispatch(vst::effGetChunk, 0, 0, &data);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
  }();
  return bank;
}

namespace {

corvane::quvVst& pluginOf(FuzzHost& host) { return *static_cast<corvane::quvVst*>(host.object()); }

// Every voice ends the way the engine ends one once its amplitude reaches 0.
// Waiting their releases out (up to a tenth of a second of audio, far longer
// for a damaged record) took most of each input's time; what a release would
// still feed the filters is more of what the input already fed them.
void endVoices(corvane::Engine& engine) {
  for (corvane::Voice& voice : engine.voices) {
    voice.state = corvane::kVoiceIdle;
    voice.note = 0;
    voice.elapsed = 0;
  }
}

void restoreFactoryBank(FuzzHost& host) {
  std::vector<unsigned char> bank = factoryBank();
  host.dispatch(vst::effSetChunk, 0, static_cast<intptr_t>(bank.size()), bank.data());
}

// The factory bank replaces the current record and so applies it afresh; an
// empty program (18 or 19) would sound nothing, so then program 0 is selected.
void selectASoundingProgram(FuzzHost& host) {
  constexpr int32_t kFirstEmptyProgram = 18;
  if (pluginOf(host).core.currentProgramNumber >= kFirstEmptyProgram) {
    host.dispatch(vst::effSetProgram, 0, 0);
  }
}

}  // namespace

bool recoversWithGoodState(FuzzHost& host) {
  corvane::quvVst& plugin = pluginOf(host);
  // No rate is set up here: an engine that never had one has no wavetables,
  // its voices sounded nothing, nothing of a record reached its filters, and
  // the check passes on silence.
  host.dispatch(vst::effMainsChanged, 0, 0);
  endVoices(*plugin.core.engine);
  restoreFactoryBank(host);
  selectASoundingProgram(host);
  host.dispatch(vst::effMainsChanged, 0, 1);
  host.sendMidi(0x90, 60, 100);
  constexpr int32_t kCheckFrames = 32;
  host.render(kCheckFrames);
  return host.lastRenderFinite(kCheckFrames);
}

void requireRecovery(FuzzHost& host) {
  if (recoversWithGoodState(host)) return;
  std::fprintf(stderr,
               "damage outlives ending every voice and restoring the factory bank: a note on a "
               "sounding factory program is not finite\n");
  std::abort();
}

float pickSampleRate(uint8_t choice) {
  // Weighted towards the rates whose set-up and program applications cost
  // least (both grow with the rate); every usual rate stays within reach.
  static constexpr float kRates[] = {
      8000.0f,  8000.0f,  8000.0f,  8000.0f,  8000.0f,  8000.0f,  8000.0f,  8000.0f,
      8000.0f,  8000.0f,  8000.0f,  8000.0f,  8000.0f,  8000.0f,  8000.0f,  8000.0f,
      8000.0f,  8000.0f,  8000.0f,  8000.0f,  11025.0f, 11025.0f, 11025.0f, 22050.0f,
      22050.0f, 22050.0f, 44100.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f};
  return kRates[choice % (sizeof(kRates) / sizeof(kRates[0]))];
}

float pickOddSampleRate(uint8_t choice) {
  // What a broken host might send: nothing, nonsense, too low for the
  // highest notes, too low for any table, far too high, just past the ends.
  static constexpr float kRates[] = {0.0f,
                                     -44100.0f,
                                     std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(),
                                     1.0f,
                                     99.0f,
                                     100.0f,
                                     5000.0f,
                                     6300.0f,
                                     7999.0f,
                                     44100.5f,
                                     384001.0f,
                                     400000.0f,
                                     1e9f,
                                     corvane::kHighestSampleRate};
  return kRates[choice % (sizeof(kRates) / sizeof(kRates[0]))];
}

ReusedHost::ReusedHost(float rate, int32_t program) : rate_(rate), program_(program) {
  pristine_.dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
  host_.dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
  host_.dispatch(vst::effSetProgram, 0, program);
  host_.dispatch(vst::effMainsChanged, 0, 1);
}

FuzzHost& ReusedHost::fresh() {
  corvane::quvVst& plugin = pluginOf(host_);
  const corvane::quvVst& pristine = *static_cast<const corvane::quvVst*>(pristine_.object());
  if (plugin.queuedEventCount() != 0) host_.render(1);  // a block hands them over
  host_.dispatch(vst::effMainsChanged, 0, 0);

  // The factory records (controllers 20 and 21 write the current one, a
  // sound-design file all of it). The tables, filter designs and effect
  // settings applying the program made are its record's alone, so they stand
  // as long as it stays selected and its record was not rewritten; the level
  // delay, which sound fills, is set up again as an application does.
  corvane::Engine& engine = *plugin.core.engine;
  const std::vector<unsigned char>& bank = factoryBank();
  const size_t current =
      static_cast<size_t>(plugin.core.currentProgramNumber) * corvane::kRecordSize;
  const bool rewritten = std::memcmp(&engine.programs[plugin.core.currentProgramNumber],
                                     bank.data() + current, corvane::kRecordSize) != 0;
  std::memcpy(static_cast<void*>(engine.programs), bank.data(),
              std::min(bank.size(), sizeof engine.programs));
  if (plugin.core.currentProgramNumber != program_) {
    host_.dispatch(vst::effSetProgram, 0, program_);
  } else if (rewritten) {
    corvane::applyProgram(plugin.core, -1);
  } else {
    corvane::setupLevelDelay(engine.levelDelayLine, engine.sampleRate,
                             engine.currentProgram->delayTime);
  }

  // The sound state a fresh instance has at this rate, copied from one that
  // never played. Tables, coefficients and settings came from the program
  // application above; the stores that only sound writes are copied here.
  const corvane::Engine& clean = *pristine.core.engine;
  for (int v = 0; v < corvane::kNumVoices; ++v) {
    corvane::Voice& voice = engine.voices[v];
    const corvane::Voice& quiet = clean.voices[v];
    voice.state = quiet.state;
    voice.note = quiet.note;
    voice.velocity = quiet.velocity;
    voice.elapsed = quiet.elapsed;
    voice.pmPhase = quiet.pmPhase;
    voice.carrierPhase = quiet.carrierPhase;
    for (int e = 0; e < corvane::kNumEnvelopes; ++e) {
      voice.levels[e] = quiet.levels[e];
      voice.heldLevels[e] = quiet.heldLevels[e];
    }
  }
  std::copy(std::begin(clean.voiceLfo), std::end(clean.voiceLfo), std::begin(engine.voiceLfo));
  engine.gainRamp = clean.gainRamp;
  engine.bendRamp = clean.bendRamp;
  for (auto [filter, quiet] :
       {std::pair{&engine.highPass, &clean.highPass}, std::pair{&engine.lowPass, &clean.lowPass},
        std::pair{&engine.bandFilter, &clean.bandFilter}}) {
    filter->x1 = quiet->x1;
    filter->x2 = quiet->x2;
    filter->y1 = quiet->y1;
    filter->y2 = quiet->y2;
  }
  // A ring that never played holds silence.
  corvane::Ensemble& ensemble = engine.ensemble;
  if (ensemble.buffer != nullptr)
    std::fill(ensemble.buffer, ensemble.buffer + ensemble.bufferLength, 0.0f);
  ensemble.writePos = clean.ensemble.writePos;
  ensemble.phase = clean.ensemble.phase;
  std::copy(std::begin(pristine.core.midiChannels), std::end(pristine.core.midiChannels),
            std::begin(plugin.core.midiChannels));
  host_.dispatch(vst::effMainsChanged, 0, 1);
  return host_;
}

FuzzHost& reusedHost(float rate, int32_t program) {
  static std::vector<std::unique_ptr<ReusedHost>> pool;
  for (auto& entry : pool) {
    if (entry->rate() == rate && entry->program() == program) return entry->fresh();
  }
  pool.push_back(std::make_unique<ReusedHost>(rate, program));
  return pool.back()->fresh();
}

}  // namespace corvane_fuzz
