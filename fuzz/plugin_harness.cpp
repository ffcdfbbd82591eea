#include "plugin_harness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "shell/quv_vst.h"

namespace corvane_fuzz {
namespace {

intptr_t hostCallback(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst::audioMasterVersion ? vst::kVstVersion : 0;
}

}  // namespace

FuzzHost::FuzzHost()
    : left(kMaxFrames), right(kMaxFrames), silentInput(kMaxFrames, 0.0f) {
  auto* plugin = new corvane::quvVst(hostCallback);
  effect = plugin->getAeffect();
  outputs[0] = left.data();
  outputs[1] = right.data();
  inputs[0] = silentInput.data();
  inputs[1] = silentInput.data();
}

FuzzHost::~FuzzHost() {
  if (effect) dispatch(vst::effClose);
}

intptr_t FuzzHost::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void FuzzHost::render(int32_t frames) {
  const int32_t n = std::min(frames, kMaxFrames);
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
  auto** slot = reinterpret_cast<vst::VstEvent**>(storage.data() + offsetof(vst::VstEvents, events));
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
  for (vst::VstMidiEvent& event : events) pointers.push_back(reinterpret_cast<vst::VstEvent*>(&event));
  return sendEvents(pointers, static_cast<int32_t>(pointers.size()));
}

void FuzzHost::changeRate(float rate) {
  dispatch(vst::effMainsChanged, 0, 0);
  dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
  dispatch(vst::effMainsChanged, 0, 1);
}

bool FuzzHost::lastRenderFinite(int32_t frames) const {
  const int32_t n = std::clamp(frames, 0, kMaxFrames);
  for (int32_t i = 0; i < n; ++i) {
    if (!std::isfinite(left[i]) || !std::isfinite(right[i])) return false;
  }
  return true;
}

bool recoversWithGoodState(FuzzHost& host) {
  static const std::vector<unsigned char> factoryBank = [] {
    FuzzHost fresh;
    void* data = nullptr;
    const intptr_t size = fresh.dispatch(vst::effGetChunk, 0, 0, &data);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
  }();
  constexpr int kSettleBlocks = 8;  // the factory releases end within 100 ms

  const auto& plugin = *static_cast<const corvane::quvVst*>(host.object());
  host.dispatch(vst::effMainsChanged, 0, 0);
  if (plugin.core.sampleRate != 44100.0f) host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  std::vector<unsigned char> bank = factoryBank;
  host.dispatch(vst::effSetChunk, 0, static_cast<intptr_t>(bank.size()), bank.data());
  host.dispatch(vst::effMainsChanged, 0, 1);
  std::vector<vst::VstMidiEvent> offs;
  for (int note = 0; note < 128; ++note) offs.push_back(midiEvent(0, 0x80, static_cast<uint8_t>(note), 0));
  for (int channel = 0; channel < 16; ++channel) offs.push_back(midiEvent(0, static_cast<uint8_t>(0xB0 | channel), 123, 0));
  host.sendMidiEvents(offs);
  auto sounding = [&] {
    for (const corvane::Voice& voice : plugin.core.engine->voices) {
      if (voice.state != corvane::kVoiceIdle) return true;
    }
    return false;
  };
  for (int b = 0; b < kSettleBlocks && sounding(); ++b) host.render(1024);
  if (sounding()) return true;

  // Selecting another program first makes program 0 apply afresh.
  if (plugin.core.currentProgramNumber == 0) host.dispatch(vst::effSetProgram, 0, 1);
  host.dispatch(vst::effSetProgram, 0, 0);
  host.sendMidi(0x90, 60, 100);
  host.render(512);
  return host.lastRenderFinite(512);
}

float pickSampleRate(uint8_t choice) {
  static constexpr float kRates[] = {44100.0f, 48000.0f, 96000.0f, 88200.0f, 22050.0f,
                                     192000.0f, 8000.0f, 11025.0f};
  return kRates[choice % (sizeof(kRates) / sizeof(kRates[0]))];
}

float pickOddSampleRate(uint8_t choice) {
  // What a broken host might send: nothing, nonsense, too low for the
  // highest notes, too low for any table, far too high.
  static constexpr float kRates[] = {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(), 1.0f, 99.0f, 100.0f,
                                     5000.0f, 6300.0f, 44100.5f, 400000.0f};
  return kRates[choice % (sizeof(kRates) / sizeof(kRates[0]))];
}

}  // namespace corvane_fuzz
