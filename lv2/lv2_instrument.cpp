#include "lv2/lv2_instrument.h"

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "lv2/port_values.h"

namespace corvane::lv2 {
namespace {

constexpr uint32_t kProgramControl = kPortProgram - kPortFirstParameter;
// What the worker is handed for a reload of the sound-design file.
constexpr uint32_t kReloadWork = 0x52656C64;  // 'Reld'

// Calls visit(frame, bytes, size) for every event of the sequence whose
// header and body lie inside the size the sequence gives; an event that
// would run past it ends the walk, so no byte beyond is ever read.
template <typename Visit>
void forEachEvent(const LV2_Atom_Sequence& sequence, Visit&& visit) {
  const uint32_t total = sequence.atom.size;
  const auto* body = reinterpret_cast<const uint8_t*>(&sequence.body);
  uint32_t at = sizeof(LV2_Atom_Sequence_Body);
  while (total >= at && total - at >= sizeof(LV2_Atom_Event)) {
    const auto* event = reinterpret_cast<const LV2_Atom_Event*>(body + at);
    const uint32_t room = total - at - static_cast<uint32_t>(sizeof(LV2_Atom_Event));
    if (event->body.size > room) return;
    visit(*event, reinterpret_cast<const uint8_t*>(event + 1));
    at += static_cast<uint32_t>(sizeof(LV2_Atom_Event)) + lv2_atom_pad_size(event->body.size);
  }
}

// A frame the core's queue takes: within a block, whatever stamp came.
int32_t frameOf(int64_t stamp) {
  if (stamp < 0) return 0;
  return stamp > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                     : static_cast<int32_t>(stamp);
}

}  // namespace

Lv2Instrument::Lv2Instrument(double sampleRate, LV2_URID_Map& map) : Instrument(false) {
  urids.midiEvent = map.map(map.handle, LV2_MIDI__MidiEvent);
  urids.chunk = map.map(map.handle, LV2_ATOM__Chunk);
  urids.atomInt = map.map(map.handle, LV2_ATOM__Int);
  urids.atomObject = map.map(map.handle, LV2_ATOM__Object);
  urids.reloadSoundDesign = map.map(map.handle, kReloadSoundDesignUri);
  urids.bankState = map.map(map.handle, kBankStateUri);
  urids.programState = map.map(map.handle, kProgramStateUri);
  for (int32_t i = 0; i < kNumParameters; ++i) {
    applied[i] = std::bit_cast<uint32_t>(portDefault(i));
  }
  applied[kProgramControl] = std::bit_cast<uint32_t>(0.0f);
  rateServed = std::isfinite(sampleRate) && prepare(static_cast<float>(sampleRate));
  markReady();
}

void Lv2Instrument::connect(uint32_t port, void* data) {
  if (port == kPortMidiIn) {
    midiIn = static_cast<const LV2_Atom_Sequence*>(data);
  } else if (port == kPortLeft || port == kPortRight) {
    outputs[port - kPortLeft] = static_cast<float*>(data);
  } else if (port >= kPortFirstParameter && port < kPortCount) {
    controls[port - kPortFirstParameter] = static_cast<const float*>(data);
  }
}

void Lv2Instrument::applyControls() {
  // The program first: choosing one sets every parameter from it, and a
  // parameter the host moved in the same block then acts on the new program.
  const auto changed = [&](uint32_t control, float& value) {
    if (controls[control] == nullptr) return false;
    value = *controls[control];
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    if (bits == applied[control]) return false;
    applied[control] = bits;
    return true;
  };
  float value = 0.0f;
  if (changed(kProgramControl, value) && std::isfinite(value)) {
    const double number = std::nearbyint(static_cast<double>(value));
    if (number >= 0.0 && number < programCount()) selectProgram(static_cast<int32_t>(number));
  }
  for (uint32_t control = 0; control < kProgramControl; ++control) {
    const auto index = static_cast<int32_t>(control);
    if (changed(control, value)) setParameter(index, hostValueFromPort(index, value));
  }
}

void Lv2Instrument::queueEvents() {
  if (midiIn == nullptr) return;
  int32_t count = 0;
  forEachEvent(*midiIn, [&](const LV2_Atom_Event&, const uint8_t*) { ++count; });
  reserveEvents(count);
  forEachEvent(*midiIn, [&](const LV2_Atom_Event& event, const uint8_t* data) {
    // A MIDI message of one to three bytes that begins with its status;
    // longer ones (system exclusive) and other atoms are not the
    // instrument's.
    const uint32_t size = event.body.size;
    if (event.body.type == urids.atomObject && size >= sizeof(LV2_Atom_Object_Body)) {
      LV2_Atom_Object_Body object;
      std::memcpy(&object, data, sizeof object);
      reloadAsked = reloadAsked || object.otype == urids.reloadSoundDesign;
      return;
    }
    if (event.body.type != urids.midiEvent || size == 0 || size > 3 || (data[0] & 0x80) == 0) {
      return;
    }
    queueMidi(frameOf(event.time.frames), data[0], size > 1 ? data[1] : 0, size > 2 ? data[2] : 0);
  });
}

void Lv2Instrument::run(uint32_t frames) {
  noteAudioThread();
  applyControls();
  queueEvents();
  if (reloadAsked) {
    reloadAsked = false;
    // Without a worker the request is not heard: reading a file here would
    // keep the audio thread waiting for the disk.
    if (schedule != nullptr)
      schedule->schedule_work(schedule->handle, sizeof kReloadWork, &kReloadWork);
  }
  const auto length = frames > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
                          ? std::numeric_limits<int32_t>::max()
                          : static_cast<int32_t>(frames);
  process(outputs, length);
}

LV2_Worker_Status Lv2Instrument::work(uint32_t size, const void* data) {
  uint32_t request = 0;
  if (size != sizeof request || data == nullptr) return LV2_WORKER_ERR_UNKNOWN;
  std::memcpy(&request, data, sizeof request);
  if (request != kReloadWork) return LV2_WORKER_ERR_UNKNOWN;
  loadSoundDesignFile(&core, kTitleControlIndex, kMessageLeftButtonUp, &core);
  return LV2_WORKER_SUCCESS;
}

}  // namespace corvane::lv2
