/*
 * Turns scheduled MIDI bytes, or a single parameter value, into CLAP event records that a plug-in
 * reads back through the count and get callbacks. Both fill methods replace the whole list, so a
 * pointer from get holds only until the next fill. The sink is the other direction: it accepts
 * what the plug-in pushes and drops it.
 */
#include "corvane-render/clap/clap_events.h"

namespace render {

namespace {

constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr double kVelocityScale = 1.0 / 127.0;

// The size is that of the event's own struct, not of the union that stores it. The fields are set
// in a different order from the arguments.
clap::EventHeader header(uint16_t type, uint32_t size, uint32_t time) {
  return clap::EventHeader{size, time, clap::kCoreEventSpace, type, 0};
}

}  // namespace

ClapEventList::ClapEventList() {
  record_.ctx = this;
  record_.size = &ClapEventList::count;
  record_.get = &ClapEventList::get;
}

uint32_t ClapEventList::count(const clap::InputEvents* list) {
  return static_cast<uint32_t>(static_cast<const ClapEventList*>(list->ctx)->events_.size());
}

const clap::EventHeader* ClapEventList::get(const clap::InputEvents* list, uint32_t index) {
  const auto* self = static_cast<const ClapEventList*>(list->ctx);
  return index < self->events_.size() ? &self->events_[index].header : nullptr;
}

void ClapEventList::fill(const ScheduledEvent* events, size_t count, int64_t blockStart,
                         const NoteDialects& dialects) {
  events_.clear();
  for (size_t k = 0; k < count; ++k) {
    const ScheduledEvent& scheduled = events[k];
    // No event may lie before blockStart, or the unsigned time wraps. Frame 1030 in a block from
    // 1024 gets time 6.
    const auto time = static_cast<uint32_t>(scheduled.frame - blockStart);
    const uint8_t status = scheduled.bytes[0];
    const uint8_t kind = status & 0xF0;
    const bool isNote = kind == kNoteOn || kind == kNoteOff;
    Event event{};
    if (isNote && dialects.clapNotes) {
      // MIDI's note-on of velocity 0 is its note-off; a CLAP note-off without
      // an id reaches every note of that channel and key, as MIDI's does.
      const bool on = kind == kNoteOn && scheduled.bytes[2] != 0;
      event.note.header =
          header(on ? clap::kEventNoteOn : clap::kEventNoteOff, sizeof(clap::EventNote), time);
      event.note.noteId = on ? nextNoteId_++ : clap::kWildcard;
      event.note.portIndex = 0;
      event.note.channel = static_cast<int16_t>(status & 0x0F);
      event.note.key = static_cast<int16_t>(scheduled.bytes[1] & 0x7F);
      // Scales 0 to 127 onto 0 to 1: a velocity byte of 100 becomes about 0.787.
      event.note.velocity = (scheduled.bytes[2] & 0x7F) * kVelocityScale;
      if (nextNoteId_ < 0) nextNoteId_ = 0;
    } else if (dialects.midi) {
      event.midi.header = header(clap::kEventMidi, sizeof(clap::EventMidi), time);
      event.midi.portIndex = 0;
      for (int b = 0; b < 3; ++b) event.midi.data[b] = scheduled.bytes[b];
    } else {
      // With no dialect to carry it the event is left out, so the list may be shorter than count.
      continue;
    }
    events_.push_back(event);
  }
}

void ClapEventList::fillParamValue(clap::Id id, double value) {
  events_.clear();
  Event event{};
  event.param.header = header(clap::kEventParamValue, sizeof(clap::EventParamValue), 0);
  event.param.paramId = id;
  event.param.cookie = nullptr;
  event.param.noteId = clap::kWildcard;
  // In CLAP -1 matches any port, channel or key, so the value applies to the whole plug-in.
  event.param.portIndex = event.param.channel = event.param.key = -1;
  event.param.value = value;
  events_.push_back(event);
}

ClapEventSink::ClapEventSink() {
  record_.ctx = this;
  record_.tryPush = [](const clap::OutputEvents*, const clap::EventHeader*) { return true; };
}

}  // namespace render
