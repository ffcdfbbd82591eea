// Builds the VstEvents block a host hands to effProcessEvents: a header with
// numEvents pointers, each to a 32-byte event it owns.
#pragma once

#include <cstdint>
#include <vector>

#include "vst/aeffect.h"

namespace corvane::testing {

class EventList {
 public:
  // A three-byte MIDI message at a sample position.
  EventList& midi(int32_t deltaFrames, int status, int data1, int data2) {
    vst::VstMidiEvent event{};
    event.type = vst::kVstMidiType;
    event.byteSize = sizeof(vst::VstMidiEvent);
    event.deltaFrames = deltaFrames;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    return add(event);
  }
  // Any other event type (system exclusive for instance), same 32 bytes.
  EventList& other(int32_t type, int32_t deltaFrames) {
    vst::VstMidiEvent event{};
    event.type = type;
    event.byteSize = sizeof(vst::VstMidiEvent);
    event.deltaFrames = deltaFrames;
    return add(event);
  }
  // A null entry in the pointer array.
  EventList& hole() {
    holes_.push_back(entries_.size());
    entries_.push_back(vst::VstMidiEvent{});
    return *this;
  }

  vst::VstEvents* get() {
    const size_t n = entries_.size();
    storage_.assign(sizeof(vst::VstEvents) + n * sizeof(vst::VstEvent*), 0);
    auto* events = reinterpret_cast<vst::VstEvents*>(storage_.data());
    events->numEvents = static_cast<int32_t>(n);
    // The record declares two entries; the pointers run on past them into the
    // storage allocated here, so they are written through a plain pointer.
    vst::VstEvent** list = events->events;
    for (size_t k = 0; k < n; ++k) {
      bool isHole = false;
      for (size_t h : holes_) isHole = isHole || h == k;
      list[k] = isHole ? nullptr : reinterpret_cast<vst::VstEvent*>(&entries_[k]);
    }
    return events;
  }
  size_t size() const { return entries_.size(); }

 private:
  EventList& add(const vst::VstMidiEvent& event) {
    entries_.push_back(event);
    return *this;
  }
  std::vector<vst::VstMidiEvent> entries_;
  std::vector<size_t> holes_;
  std::vector<uint8_t> storage_;  // operator new's alignment suits the header
};

}  // namespace corvane::testing
