// A small in-process LV2 host for the LV2 plug-in's fuzz target and tests:
// the URID map, the ports' memory, blocks of events, and the state as a host
// keeps it, all through the descriptor corvane.so hands hosts.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lv2/lv2_instrument.h"
#include "lv2/plugin_facts.h"
#include "lv2/port_values.h"

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace corvane::lv2::testing {

struct HostUrids {
  std::map<std::string, LV2_URID> ids;
  LV2_URID_Map map{this, &HostUrids::mapUri};
  LV2_Feature feature{LV2_URID__map, &map};

  static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    auto& ids = static_cast<HostUrids*>(handle)->ids;
    const auto found = ids.find(uri);
    if (found != ids.end()) return found->second;
    const auto id = static_cast<LV2_URID>(ids.size() + 1);
    ids.emplace(uri, id);
    return id;
  }
  LV2_URID operator()(const char* uri) { return map.map(map.handle, uri); }
};

// What a host keeps of a saved state: each property's bytes and type.
struct SavedState {
  struct Property {
    std::vector<uint8_t> bytes;
    uint32_t type;
    uint32_t flags;
  };
  std::map<uint32_t, Property> properties;

  static LV2_State_Status store(LV2_State_Handle handle, uint32_t key, const void* value,
                                size_t size, uint32_t type, uint32_t flags) {
    const auto* bytes = static_cast<const uint8_t*>(value);
    static_cast<SavedState*>(handle)->properties[key] = {{bytes, bytes + size}, type, flags};
    return LV2_STATE_SUCCESS;
  }
  static const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                              uint32_t* flags) {
    auto& properties = static_cast<SavedState*>(handle)->properties;
    const auto found = properties.find(key);
    if (found == properties.end()) return nullptr;
    *size = found->second.bytes.size();
    *type = found->second.type;
    *flags = found->second.flags;
    return found->second.bytes.data();
  }
};

struct MidiMessage {
  int64_t frame;
  std::vector<uint8_t> bytes;
};

// The host's worker: what the plug-in asks of it, kept to be run when the
// test says.
struct HostWorker {
  std::vector<std::vector<uint8_t>> requests;
  LV2_Worker_Schedule schedule{this, &HostWorker::scheduleWork};
  LV2_Feature feature{LV2_WORKER__schedule, &schedule};

  static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size,
                                        const void* data) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    static_cast<HostWorker*>(handle)->requests.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
  }
};

class Host {
 public:
  static constexpr uint32_t kMaxBlock = 4096;

  explicit Host(double rate = 44100.0, bool withWorker = false) {
    descriptor = lv2_descriptor(0);
    const LV2_Feature* features[] = {&urids.feature, withWorker ? &worker.feature : nullptr,
                                     nullptr};
    handle = descriptor->instantiate(descriptor, rate, "", features);
    if (handle == nullptr) return;
    for (int32_t i = 0; i < kNumParameters; ++i) controls[static_cast<size_t>(i)] = portDefault(i);
    controls[kNumParameters] = 0.0f;
    for (uint32_t p = 0; p < kControlCount; ++p) {
      descriptor->connect_port(handle, kPortFirstParameter + p, &controls[p]);
    }
    left.assign(kMaxBlock, 0.0f);
    right.assign(kMaxBlock, 0.0f);
    descriptor->connect_port(handle, kPortLeft, left.data());
    descriptor->connect_port(handle, kPortRight, right.data());
    sequence.assign(1024, 0);
    descriptor->connect_port(handle, kPortMidiIn, sequence.data());
    clearSequence();
    descriptor->activate(handle);
  }
  ~Host() {
    if (handle == nullptr) return;
    descriptor->deactivate(handle);
    descriptor->cleanup(handle);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  bool ok() const { return handle != nullptr; }
  Lv2Instrument& instrument() { return *static_cast<Lv2Instrument*>(handle); }

  // The block's events, as the host writes the sequence before a run.
  void clearSequence() {
    auto* s = reinterpret_cast<LV2_Atom_Sequence*>(sequence.data());
    s->atom.type = urids(LV2_ATOM__Sequence);
    s->atom.size = sizeof(LV2_Atom_Sequence_Body);
    s->body.unit = 0;
    s->body.pad = 0;
  }
  // Appends an event (a MIDI event unless `type` says otherwise); one that
  // finds no room is dropped, as a host's full buffer would.
  void add(int64_t frame, const std::vector<uint8_t>& bytes, uint32_t type = 0) {
    auto* s = reinterpret_cast<LV2_Atom_Sequence*>(sequence.data());
    std::vector<uint64_t> event((sizeof(LV2_Atom_Event) + bytes.size() + 7) / 8, 0);
    auto* e = reinterpret_cast<LV2_Atom_Event*>(event.data());
    e->time.frames = frame;
    e->body.type = type != 0 ? type : urids(LV2_MIDI__MidiEvent);
    e->body.size = static_cast<uint32_t>(bytes.size());
    if (!bytes.empty()) std::memcpy(e + 1, bytes.data(), bytes.size());
    // The header's own check misses an end that padding moves past the
    // room (a size a test left unaligned): that event is dropped too.
    const auto capacity = static_cast<uint32_t>(sequence.size() * 8 - sizeof(LV2_Atom));
    const uint64_t end =
        uint64_t{lv2_atom_pad_size(s->atom.size)} + sizeof(LV2_Atom_Event) + bytes.size();
    if (s->atom.size > capacity || end > capacity) return;
    lv2_atom_sequence_append_event(s, capacity, e);
  }
  LV2_Atom_Sequence& rawSequence() {
    return *reinterpret_cast<LV2_Atom_Sequence*>(sequence.data());
  }

  // Runs one block with the events added since the last, then clears them;
  // the block's audio is appended to `heard`.
  void run(uint32_t frames) {
    descriptor->run(handle, frames);
    heard.insert(heard.end(), left.begin(), left.begin() + frames);
    heard.insert(heard.end(), right.begin(), right.begin() + frames);
    clearSequence();
  }
  // Plays the messages in blocks of `block` frames, then `tail` frames more.
  void play(const std::vector<MidiMessage>& messages, uint32_t block, int64_t tail) {
    int64_t start = 0;
    size_t next = 0;
    const int64_t end = (messages.empty() ? 0 : messages.back().frame) + tail;
    while (start < end) {
      while (next < messages.size() && messages[next].frame < start + block) {
        add(messages[next].frame - start, messages[next].bytes);
        ++next;
      }
      run(block);
      start += block;
    }
  }

  // Runs what the plug-in asked of the worker, as the host's worker thread.
  void runWork() {
    const auto* iface =
        static_cast<const LV2_Worker_Interface*>(descriptor->extension_data(LV2_WORKER__interface));
    for (const auto& request : worker.requests) {
      iface->work(handle, nullptr, nullptr, static_cast<uint32_t>(request.size()), request.data());
    }
    worker.requests.clear();
  }

  LV2_State_Status save(SavedState& state) {
    const auto* iface =
        static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
    return iface->save(handle, &SavedState::store, &state, 0, nullptr);
  }
  LV2_State_Status restore(SavedState& state) {
    const auto* iface =
        static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
    return iface->restore(handle, &SavedState::retrieve, &state, 0, nullptr);
  }

  HostUrids urids;
  HostWorker worker;
  const LV2_Descriptor* descriptor = nullptr;
  LV2_Handle handle = nullptr;
  float controls[kControlCount] = {};
  std::vector<float> left, right;
  std::vector<uint64_t> sequence;  // 8-byte words: atoms are aligned to 64 bits
  std::vector<float> heard;        // every block's left then right
};

}  // namespace corvane::lv2::testing
