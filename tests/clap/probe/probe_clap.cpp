// A small CLAP instrument of the tests' own making (eight sine voices, a
// gain and a waveform parameter, state of 24 bytes) that keeps every rule
// the conformance suite checks, so the suite can be shown to pass on it;
// PROBE_FAULT builds it with one rule broken, so each check can be shown to
// catch its fault:
//   0 none                 1 accepts ids with trailing characters
//   2 leaves an output sample unwritten
//   3 applies events at the start of their block
//   4 loads only what one read call gives
//   5 saves a counter byte      6 calls the host inside create_plugin
//   7 cannot read its own texts 8 ends notes without their ids
//   9 reset keeps the voices    10 a refused load half-applies
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "clap/entry.h"
#include "clap/params.h"
#include "clap/plugin.h"
#include "clap/ports.h"
#include "clap/process.h"
#include "clap/state.h"

#ifndef PROBE_FAULT
// Without a definition the build is the good one. The faults are ordinary comparisons with this
// constant, so the code of each fault is compiled in every build.
#define PROBE_FAULT 0
#endif

namespace {

constexpr const char* kId = "org.corvane.tests.probe";
// The null pointer ends the list; CLAP gives no count for features.
constexpr const char* const kFeatures[] = {clap::kFeatureInstrument, clap::kFeatureSynthesizer,
                                           clap::kFeatureStereo, nullptr};
const clap::PluginDescriptor kDescriptor = {
    clap::kVersion,      kId,      "Probe", "Corvane tests", "", "", "", "1.0",
    "a test instrument", kFeatures};

constexpr clap::Id kGainId = 10;
constexpr clap::Id kWaveId = 20;
constexpr const char* const kWaveNames[] = {"Sine", "Square", "Saw"};
constexpr int kVoices = 8;
constexpr uint32_t kStateMagic = 0x50524F42;  // "PROB"
constexpr double kPi = 3.14159265358979323846;

// A default-made Voice is a free slot. `on` stays true through the fade after a release, `level`
// is the envelope from 0 to 1, and `phase` counts cycles in [0, 1). A noteId of -1 means the note
// came without an id.
struct Voice {
  bool on = false;
  bool released = false;
  int16_t port = 0, channel = 0, key = 0;
  int32_t noteId = -1;
  double phase = 0.0, level = 0.0, velocity = 0.0;
};

// One instance, with the plug-in record inside it; pluginData points back here, which is how the
// callbacks reach their state.
struct Probe {
  clap::Plugin plugin{};
  const clap::Host* host = nullptr;
  double rate = 44100.0;
  // Read by get_value on the main thread while the audio thread sets them.
  std::atomic<double> gain{0.5};
  std::atomic<double> wave{0.0};
  Voice voices[kVoices];
  // Ends to report at the next process (voices dropped by reset or steal).
  clap::EventNote pendingEnds[kVoices * 2]{};
  // The number of entries of pendingEnds in use, from the front.
  int pending = 0;
  int saveCount = 0;
};

Probe& of(const clap::Plugin* plugin) { return *static_cast<Probe*>(plugin->pluginData); }

// Copies the note's address out of the voice, so it has to run before the voice is cleared or
// reused. The time is left at 0 here and set by pushEnds. When the queue is full the end is not
// recorded.
void queueEnd(Probe& probe, const Voice& voice) {
  if (probe.pending >= kVoices * 2) return;
  clap::EventNote& end = probe.pendingEnds[probe.pending++];
  end = {};
  end.header = {sizeof end, 0, clap::kCoreEventSpace, clap::kEventNoteEnd, 0};
  end.noteId = PROBE_FAULT == 8 ? -1 : voice.noteId;
  end.portIndex = voice.port;
  end.channel = voice.channel;
  end.key = voice.key;
}

// Silences the voices at once. Reset has no output event list, so the ends wait in the queue for
// the next process call.
void dropVoices(Probe& probe) {
  for (Voice& voice : probe.voices)
    if (voice.on) {
      queueEnd(probe, voice);
      voice = Voice{};
    }
}

void startNote(Probe& probe, int16_t port, int16_t channel, int16_t key, int32_t id,
               double velocity) {
  // Notes outside the single port, the 16 channels or the 128 keys are ignored.
  if (port != 0 || channel < 0 || channel > 15 || key < 0 || key > 127) return;
  // Written as a negation so that NaN, which fails every comparison, also becomes 0.
  if (!(velocity >= 0.0)) velocity = 0.0;
  velocity = std::min(velocity, 1.0);
  Voice* chosen = nullptr;
  for (Voice& voice : probe.voices)
    if (!voice.on) {
      chosen = &voice;
      break;
    }
  // With all eight voices busy, the one with the lowest envelope level gives way, and the earliest
  // in the array wins a tie. Levels of 1.0, 0.4 and 0.4 pick the second.
  if (!chosen) {
    chosen = &probe.voices[0];
    for (Voice& voice : probe.voices)
      if (voice.level < chosen->level) chosen = &voice;
    queueEnd(probe, *chosen);
  }
  *chosen = Voice{true, false, port, channel, key, id, 0.0, 0.0, velocity};
}

// A negative field in the request matches anything. A voice started without an id holds -1, so a
// request that names an id does not match it.
bool matches(const Voice& voice, int16_t port, int16_t channel, int16_t key, int32_t id) {
  return voice.on && (port < 0 || port == voice.port) &&
         (channel < 0 || channel == voice.channel) && (key < 0 || key == voice.key) &&
         (id < 0 || id == voice.noteId);
}

// Only marks the voices, and may mark several. renderSpan fades them and queues their ends once
// they are silent.
void releaseNotes(Probe& probe, int16_t port, int16_t channel, int16_t key, int32_t id) {
  for (Voice& voice : probe.voices)
    if (matches(voice, port, channel, key, id)) voice.released = true;
}

void setParam(Probe& probe, clap::Id id, double value) {
  if (!std::isfinite(value)) return;
  if (id == kGainId) probe.gain = std::clamp(value, 0.0, 1.0);
  // Storing a whole number matters, because voiceSample and load compare the waveform with exact
  // values. 1.7 becomes 1.0, and 5 becomes 2.0.
  if (id == kWaveId) probe.wave = std::clamp(std::floor(value), 0.0, 2.0);
}

void handleEvent(Probe& probe, const clap::EventHeader* header) {
  // Type numbers have their meaning only within an event space, so events from other spaces must
  // not reach the switch.
  if (!header || header->spaceId != clap::kCoreEventSpace) return;
  switch (header->type) {
    case clap::kEventNoteOn: {
      const auto* note = reinterpret_cast<const clap::EventNote*>(header);
      startNote(probe, note->portIndex, note->channel, note->key, note->noteId, note->velocity);
      break;
    }
    case clap::kEventNoteOff:
    case clap::kEventNoteChoke: {
      const auto* note = reinterpret_cast<const clap::EventNote*>(header);
      releaseNotes(probe, note->portIndex, note->channel, note->key, note->noteId);
      break;
    }
    case clap::kEventParamValue: {
      const auto* param = reinterpret_cast<const clap::EventParamValue*>(header);
      setParam(probe, param->paramId, param->value);
      break;
    }
    case clap::kEventMidi: {
      const auto* midi = reinterpret_cast<const clap::EventMidi*>(header);
      const int kind = midi->data[0] & 0xF0;
      const auto channel = static_cast<int16_t>(midi->data[0] & 0x0F);
      const auto key = static_cast<int16_t>(midi->data[1] & 0x7F);
      // A note-on with velocity 0 is a note-off in MIDI and falls to the second branch. MIDI notes
      // carry no id, so both branches pass -1, which as a release matches by channel and key
      // alone.
      if (kind == 0x90 && midi->data[2] > 0)
        startNote(probe, static_cast<int16_t>(midi->portIndex), channel, key, -1,
                  midi->data[2] / 127.0);
      else if (kind == 0x80 || kind == 0x90)
        releaseNotes(probe, static_cast<int16_t>(midi->portIndex), channel, key, -1);
      break;
    }
    default:
      break;
  }
}

float voiceSample(const Probe& probe, const Voice& voice) {
  const double s = std::sin(2.0 * kPi * voice.phase);
  const double wave = probe.wave;
  // The saw runs from -1 to 1 as the phase goes from 0 to 1; the square is held at 0.3 either way.
  const double shaped = wave == 1.0   ? (s >= 0.0 ? 0.3 : -0.3)
                        : wave == 2.0 ? 2.0 * voice.phase - 1.0
                                      : s;
  return static_cast<float>(shaped * voice.level * voice.velocity * 0.2);
}

// Renders [from, to) of the block, every voice added into both outputs.
void renderSpan(Probe& probe, float* left, float* right, uint32_t from, uint32_t to) {
  // A voice reaches full level after 64 samples whatever the rate, while the release is timed in
  // seconds: at 44100 Hz it takes about 2205 samples from full level.
  const double attack = 1.0 / 64.0;
  const double release = 1.0 / (0.05 * probe.rate);
  for (uint32_t f = from; f < to; ++f) {
    float sum = 0.0f;
    for (Voice& voice : probe.voices) {
      if (!voice.on) continue;
      voice.level = voice.released ? voice.level - release : std::min(voice.level + attack, 1.0);
      // A note released before its first sample falls below 0 here at once, so it ends without
      // sounding but is still reported. The end is queued before the slot is cleared.
      if (voice.level <= 0.0) {
        queueEnd(probe, voice);
        voice = Voice{};
        continue;
      }
      sum += voiceSample(probe, voice);
      // Equal temperament around key 69 at 440 Hz: key 81 gives 880 Hz.
      const double frequency = 440.0 * std::pow(2.0, (voice.key - 69) / 12.0);
      voice.phase += frequency / probe.rate;
      // Keeps the phase in [0, 1) even if it advanced by more than one cycle.
      voice.phase -= std::floor(voice.phase);
    }
    sum *= static_cast<float>(probe.gain);
    left[f] = sum;
    right[f] = sum;
  }
}

// Gives all queued ends the same time, then empties the queue. Callers pass times that do not go
// backwards within a block, which keeps these output events in time order.
void pushEnds(Probe& probe, const clap::OutputEvents* out, uint32_t time) {
  for (int k = 0; k < probe.pending; ++k) {
    probe.pendingEnds[k].header.time = time;
    out->tryPush(out, &probe.pendingEnds[k].header);
  }
  probe.pending = 0;
}

clap::ProcessStatus process(const clap::Plugin* plugin, const clap::Process* call) {
  Probe& probe = of(plugin);
  // The code below writes two channels of the first output, so anything less is refused before a
  // pointer is read.
  if (call->audioOutputsCount < 1 || call->audioOutputs[0].channelCount < 2)
    return clap::kProcessError;
  float* left = call->audioOutputs[0].data32[0];
  float* right = call->audioOutputs[0].data32[1];
  const uint32_t frames = call->framesCount;
  const uint32_t count = call->inEvents->size(call->inEvents);
  uint32_t position = 0;
  // What the host left in the last sample, put back to leave it unwritten.
  const float hostFill = right[frames - 1];
  // Ends left over from a reset go out first, at the start of the block.
  pushEnds(probe, call->outEvents, 0);
  for (uint32_t k = 0; k < count; ++k) {
    const clap::EventHeader* header = call->inEvents->get(call->inEvents, k);
    // Clamping keeps a late event from rendering past the buffers; a null header counts as time 0.
    // Under fault 3, every event is applied before any sound is rendered.
    const uint32_t at = PROBE_FAULT == 3 ? 0 : std::min(header ? header->time : 0, frames);
    // Sound up to the event is rendered before the event is applied, which makes changes exact to
    // the sample. With one event at 100 in 256 frames, frames 0 to 99 use the old state and their
    // ends are stamped 99; the event is then applied and frames 100 to 255 follow. Events at the
    // same time share one split.
    if (at > position) {
      renderSpan(probe, left, right, position, at);
      pushEnds(probe, call->outEvents, at - 1);
      position = at;
    }
    handleEvent(probe, header);
  }
  renderSpan(probe, left, right, position, frames);
  pushEnds(probe, call->outEvents, frames - 1);
  if (PROBE_FAULT == 2 && frames > 1) right[frames - 1] = hostFill;
  for (const Voice& voice : probe.voices)
    if (voice.on) return clap::kProcessContinue;
  // No voice is left, but one may have ended within this block, so sleep is reported only if the
  // whole block is silent. Both channels hold the same samples, so the left one is enough.
  bool silent = true;
  for (uint32_t f = 0; f < frames; ++f) silent = silent && left[f] == 0.0f;
  return silent ? clap::kProcessSleep : clap::kProcessContinue;
}

// Parameters.
bool paramInfo(const clap::Plugin*, uint32_t index, clap::ParamInfo* info) {
  // Two parameters, as the count in kParams says. The ranges given below have to agree with the
  // clamps in setParam and the tests in load.
  if (index > 1) return false;
  *info = {};
  if (index == 0) {
    info->id = kGainId;
    info->flags = clap::kParamIsAutomatable;
    std::snprintf(info->name, sizeof info->name, "Gain");
    info->maxValue = 1.0;
    info->defaultValue = 0.5;
  } else {
    info->id = kWaveId;
    info->flags = clap::kParamIsAutomatable | clap::kParamIsStepped | clap::kParamIsEnum;
    std::snprintf(info->name, sizeof info->name, "Wave");
    info->maxValue = 2.0;
  }
  return true;
}

bool paramValue(const clap::Plugin* plugin, clap::Id id, double* value) {
  if (id == kGainId)
    *value = of(plugin).gain;
  else if (id == kWaveId)
    *value = of(plugin).wave;
  else
    return false;
  return true;
}

bool valueToText(const clap::Plugin*, clap::Id id, double value, char* out, uint32_t capacity) {
  if (capacity == 0) return false;
  if (id == kGainId) {
    // 0.5 becomes "0.500 x"; textToValue has to accept the suffix for the text to read back.
    std::snprintf(out, capacity, "%.3f x", value);
    return true;
  }
  if (id == kWaveId) {
    // Clamped because it indexes kWaveNames: 2.9 gives 2 and -1 gives 0.
    const int k = static_cast<int>(std::clamp(std::floor(value), 0.0, 2.0));
    std::snprintf(out, capacity, "%s", kWaveNames[k]);
    return true;
  }
  return false;
}

bool textToValue(const clap::Plugin*, clap::Id id, const char* text, double* value) {
  if (id == kGainId) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // strtod stops at the suffix, so "0.500 x" reads as 0.5. `end == text` means no number was
    // found at all.
    if (end == text || !std::isfinite(v) || v < 0.0 || v > 1.0) return false;
    // This fault accepts only a bare number, so the " x" that valueToText adds makes it refuse its
    // own text.
    if (PROBE_FAULT == 7 && *end != '\0') return false;
    *value = v;
    return true;
  }
  if (id == kWaveId) {
    for (int k = 0; k < 3; ++k)
      if (std::strcmp(text, kWaveNames[k]) == 0) {
        *value = k;
        return true;
      }
  }
  return false;
}

void flush(const clap::Plugin* plugin, const clap::InputEvents* in, const clap::OutputEvents*) {
  for (uint32_t k = 0; k < in->size(in); ++k) {
    const clap::EventHeader* header = in->get(in, k);
    // Only parameter changes go through; a note in the list is ignored, as no audio is rendered
    // here.
    if (header && header->spaceId == clap::kCoreEventSpace &&
        header->type == clap::kEventParamValue)
      handleEvent(of(plugin), header);
  }
}

const clap::PluginParams kParams = {[](const clap::Plugin*) -> uint32_t { return 2; },
                                    paramInfo,
                                    paramValue,
                                    valueToText,
                                    textToValue,
                                    flush};

// State: magic, a zero word, gain, wave.
bool save(const clap::Plugin* plugin, const clap::OutputStream* stream) {
  Probe& probe = of(plugin);
  unsigned char bytes[24] = {};
  const uint32_t magic = kStateMagic;
  // Under fault 5 this word grows with each save, so two saves of the same state differ.
  const uint32_t counter = PROBE_FAULT == 5 ? static_cast<uint32_t>(++probe.saveCount) : 0;
  std::memcpy(bytes, &magic, 4);
  std::memcpy(bytes + 4, &counter, 4);
  const double gain = probe.gain, wave = probe.wave;
  std::memcpy(bytes + 8, &gain, 8);
  std::memcpy(bytes + 16, &wave, 8);
  size_t written = 0;
  // A stream may take fewer bytes than offered: at 7 a call, the 24 bytes go out as 7, 7, 7 and 3.
  // An answer of 0 counts as failure, since retrying could loop for ever.
  while (written < sizeof bytes) {
    const int64_t n = stream->write(stream, bytes + written, sizeof bytes - written);
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

bool load(const clap::Plugin* plugin, const clap::InputStream* stream) {
  Probe& probe = of(plugin);
  unsigned char bytes[24];
  size_t got = 0;
  // Collects partial reads until all 24 bytes are there; 0 means the stream ended early and a
  // negative answer is an error. Fault 4 stops after the first read, so it still loads from a
  // stream that gives everything at once.
  while (got < sizeof bytes) {
    const int64_t n = stream->read(stream, bytes + got, sizeof bytes - got);
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
    if (PROBE_FAULT == 4) break;
  }
  double gain, wave;
  std::memcpy(&gain, bytes + 8, 8);
  std::memcpy(&wave, bytes + 16, 8);
  // This fault stores the gain before the magic, the length and the waveform are checked, so a
  // load refused below can still change it. The 16 bytes ensure that the gain itself was read.
  if (PROBE_FAULT == 10 && got >= 16 && std::isfinite(gain))
    probe.gain = std::clamp(gain, 0.0, 1.0);
  uint32_t magic;
  std::memcpy(&magic, bytes, 4);
  // Everything is checked before anything is stored, so a refused load leaves both parameters
  // alone. The negated range test also refuses NaN. The second word is not checked, so saves made
  // under fault 5 still load.
  if (got != sizeof bytes || magic != kStateMagic) return false;
  if (!(gain >= 0.0 && gain <= 1.0) || !(wave == 0.0 || wave == 1.0 || wave == 2.0)) return false;
  probe.gain = gain;
  probe.wave = wave;
  return true;
}

const clap::PluginState kState = {save, load};

uint32_t audioPortCount(const clap::Plugin*, bool isInput) { return isInput ? 0 : 1; }
bool audioPortInfo(const clap::Plugin*, uint32_t index, bool isInput, clap::AudioPortInfo* info) {
  if (isInput || index != 0) return false;
  *info = {};
  std::snprintf(info->name, sizeof info->name, "Out");
  info->flags = clap::kAudioPortIsMain;
  info->channelCount = 2;
  info->portType = clap::kPortStereo;
  // There is no input port that this output could share its buffer with.
  info->inPlacePair = clap::kInvalidId;
  return true;
}
const clap::PluginAudioPorts kAudioPorts = {audioPortCount, audioPortInfo};

uint32_t notePortCount(const clap::Plugin*, bool isInput) { return isInput ? 1 : 0; }
bool notePortInfo(const clap::Plugin*, uint32_t index, bool isInput, clap::NotePortInfo* info) {
  if (!isInput || index != 0) return false;
  *info = {};
  // handleEvent takes notes in both forms, so both dialects are declared.
  info->supportedDialects = clap::kNoteDialectClap | clap::kNoteDialectMidi;
  info->preferredDialect = clap::kNoteDialectClap;
  std::snprintf(info->name, sizeof info->name, "Notes");
  return true;
}
const clap::PluginNotePorts kNotePorts = {notePortCount, notePortInfo};

const void* getExtension(const clap::Plugin*, const char* id) {
  if (!id) return nullptr;
  if (std::strcmp(id, clap::kExtParams) == 0) return &kParams;
  if (std::strcmp(id, clap::kExtState) == 0) return &kState;
  if (std::strcmp(id, clap::kExtAudioPorts) == 0) return &kAudioPorts;
  if (std::strcmp(id, clap::kExtNotePorts) == 0) return &kNotePorts;
  return nullptr;
}

const clap::Plugin* createPlugin(const clap::PluginFactory*, const clap::Host* host,
                                 const char* id) {
  if (!id) return nullptr;
  // Comparing only the length of kId lets fault 1 accept any id that merely begins with it, such
  // as kId followed by "x".
  const bool known =
      PROBE_FAULT == 1 ? std::strncmp(id, kId, std::strlen(kId)) == 0 : std::strcmp(id, kId) == 0;
  if (!known) return nullptr;
  if (PROBE_FAULT == 6) host->getExtension(host, "clap.log");
  // The nothrow form turns a failed allocation into a null result, so no exception crosses into
  // the host.
  auto* probe = new (std::nothrow) Probe;
  if (!probe) return nullptr;
  probe->host = host;
  clap::Plugin& plugin = probe->plugin;
  plugin.desc = &kDescriptor;
  plugin.pluginData = probe;
  plugin.init = [](const clap::Plugin*) { return true; };
  // The record the host holds lies inside the Probe, so its pointer is dead after this call.
  plugin.destroy = [](const clap::Plugin* p) { delete &of(p); };
  plugin.activate = [](const clap::Plugin* p, double rate, uint32_t, uint32_t) {
    // Also refuses NaN. renderSpan divides by the rate, so it must not be zero.
    if (!(rate >= 1.0)) return false;
    of(p).rate = rate;
    return true;
  };
  // Drops voices and queued ends without reporting them, unlike reset, whose ends go out with the
  // next process call.
  plugin.deactivate = [](const clap::Plugin* p) {
    for (Voice& voice : of(p).voices) voice = Voice{};
    of(p).pending = 0;
  };
  plugin.startProcessing = [](const clap::Plugin*) { return true; };
  plugin.stopProcessing = [](const clap::Plugin*) {};
  plugin.reset = [](const clap::Plugin* p) {
    if (PROBE_FAULT != 9) dropVoices(of(p));
  };
  plugin.process = process;
  plugin.getExtension = getExtension;
  plugin.onMainThread = [](const clap::Plugin*) {};
  return &plugin;
}

const clap::PluginFactory kFactory = {
    [](const clap::PluginFactory*) -> uint32_t { return 1; },
    [](const clap::PluginFactory*, uint32_t index) -> const clap::PluginDescriptor* {
      return index == 0 ? &kDescriptor : nullptr;
    },
    createPlugin};

// The init calls not yet matched by a deinit; the factory is handed out only while this is above
// zero.
int initCount = 0;

}  // namespace

#if defined(_WIN32)
#define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The loader finds this record by its plain name, which extern "C" keeps unmangled. It also gives
// the const object external linkage, which a const at namespace scope lacks by default.
PROBE_EXPORT const clap::PluginEntry clap_entry = {
    clap::kVersion,
    [](const char*) {
      ++initCount;
      return true;
    },
    [] {
      // An extra deinit is ignored, so the count cannot go negative and spoil a later init.
      if (initCount > 0) --initCount;
    },
    [](const char* id) -> const void* {
      return id && std::strcmp(id, clap::kPluginFactoryId) == 0 && initCount > 0 ? &kFactory
                                                                                 : nullptr;
    }};
