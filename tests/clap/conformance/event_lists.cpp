/*
 * Keeps events as fixed 128-byte copies and exposes them through C-style records of function
 * pointers that a plug-in reads from and pushes to. The input builders each fill one typed event
 * and pass it to add(), and slice() cuts a long list into blocks with times made relative to the
 * block. A plug-in's calls come back through the record's ctx pointer, which has to name the
 * living list object, so copies are rebound and output lists cannot be copied. Pushed events in
 * the core space are checked against coreEventSize() before they are stored.
 */
#include "tests/clap/conformance/event_lists.h"

#include <algorithm>
#include <string>

#include "tests/clap/conformance/check.h"

namespace conformance {

// The size depends on the type alone, since several types share one record. The 0 for unknown
// types can never equal a size that got past the minimum in tryPush(), so such events are rejected
// there as malformed.
uint32_t coreEventSize(uint16_t type) {
  switch (type) {
    case clap::kEventNoteOn:
    case clap::kEventNoteOff:
    case clap::kEventNoteChoke:
    case clap::kEventNoteEnd:
      return sizeof(clap::EventNote);
    case clap::kEventNoteExpression:
      return sizeof(clap::EventNoteExpression);
    case clap::kEventParamValue:
    case clap::kEventParamMod:
      return sizeof(clap::EventParamValue);
    case clap::kEventParamGestureBegin:
    case clap::kEventParamGestureEnd:
      return sizeof(clap::EventParamGesture);
    case clap::kEventTransport:
      return sizeof(clap::EventTransport);
    case clap::kEventMidi:
      return sizeof(clap::EventMidi);
    case clap::kEventMidiSysex:
      return sizeof(clap::EventMidiSysex);
    case clap::kEventMidi2:
      return sizeof(clap::EventMidi2);
    default:
      return 0;
  }
}

InputEventList::InputEventList() { bind(); }
// Only the events are copied: a copied record_ would keep a ctx pointing at the other list.
// Returning a list by value, as slice() does, may depend on this too.
InputEventList::InputEventList(const InputEventList& other) : events_(other.events_) { bind(); }
InputEventList& InputEventList::operator=(const InputEventList& other) {
  events_ = other.events_;
  bind();
  return *this;
}

void InputEventList::bind() {
  record_.ctx = this;
  record_.size = &InputEventList::sizeOf;
  record_.get = &InputEventList::get;
}

uint32_t InputEventList::sizeOf(const clap::InputEvents* list) {
  return static_cast<const InputEventList*>(list->ctx)->size();
}

// An index at or past the end gives null. Otherwise the pointer leads into events_, so adding
// another event can invalidate it.
const clap::EventHeader* InputEventList::get(const clap::InputEvents* list, uint32_t index) {
  const auto* self = static_cast<const InputEventList*>(list->ctx);
  if (index >= self->size()) return nullptr;
  return &self->events_[index].header();
}

// The copy is bounded by the 128 bytes of storage, and the tail after a shorter event stays zero.
InputEventList& InputEventList::add(const void* event, uint32_t size) {
  StoredEvent stored{};
  std::memcpy(stored.bytes, event, std::min<size_t>(size, sizeof(stored.bytes)));
  events_.push_back(stored);
  return *this;
}

namespace {

clap::EventHeader header(uint16_t type, uint32_t time, uint32_t size,
                         uint16_t space = clap::kCoreEventSpace) {
  return clap::EventHeader{size, time, space, type, 0};
}

}  // namespace

InputEventList& InputEventList::note(uint16_t type, uint32_t time, int32_t noteId, int16_t port,
                                     int16_t channel, int16_t key, double velocity) {
  clap::EventNote event{};
  event.header = header(type, time, sizeof event);
  event.noteId = noteId;
  event.portIndex = port;
  event.channel = channel;
  event.key = key;
  event.velocity = velocity;
  return add(&event, sizeof event);
}

InputEventList& InputEventList::midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2,
                                     uint16_t port) {
  clap::EventMidi event{};
  event.header = header(clap::kEventMidi, time, sizeof event);
  event.portIndex = port;
  event.data[0] = status;
  event.data[1] = data1;
  event.data[2] = data2;
  return add(&event, sizeof event);
}

InputEventList& InputEventList::param(uint32_t time, clap::Id id, double value, void* cookie,
                                      uint16_t space, uint16_t type) {
  clap::EventParamValue event{};
  event.header = header(type, time, sizeof event, space);
  event.paramId = id;
  event.cookie = cookie;
  // The wildcard id and the -1 fields address the value to the whole parameter rather than to one
  // note.
  event.noteId = clap::kWildcard;
  event.portIndex = -1;
  event.channel = -1;
  event.key = -1;
  event.value = value;
  return add(&event, sizeof event);
}

InputEventList& InputEventList::gesture(uint16_t type, uint32_t time, clap::Id id) {
  clap::EventParamGesture event{};
  event.header = header(type, time, sizeof event);
  event.paramId = id;
  return add(&event, sizeof event);
}

InputEventList& InputEventList::transport(uint32_t time, const clap::EventTransport& transport) {
  clap::EventTransport event = transport;
  // The caller's header is replaced, so its time, size and type do not matter.
  event.header = header(clap::kEventTransport, time, sizeof event);
  return add(&event, sizeof event);
}

InputEventList& InputEventList::expression(uint32_t time, int32_t expressionId, int32_t noteId,
                                           int16_t key, double value) {
  clap::EventNoteExpression event{};
  event.header = header(clap::kEventNoteExpression, time, sizeof event);
  event.expressionId = expressionId;
  event.noteId = noteId;
  event.portIndex = 0;
  event.channel = 0;
  event.key = key;
  event.value = value;
  return add(&event, sizeof event);
}

InputEventList& InputEventList::sysex(uint32_t time, const uint8_t* data, uint32_t size) {
  clap::EventMidiSysex event{};
  event.header = header(clap::kEventMidiSysex, time, sizeof event);
  // Only the pointer is stored, so the caller's bytes must outlive this list and each copy or
  // slice of it.
  event.buffer = data;
  event.size = size;
  return add(&event, sizeof event);
}

InputEventList& InputEventList::midi2(uint32_t time, uint32_t word0) {
  clap::EventMidi2 event{};
  event.header = header(clap::kEventMidi2, time, sizeof event);
  event.data[0] = word0;
  return add(&event, sizeof event);
}

void InputEventList::sortByTime() {
  std::stable_sort(events_.begin(), events_.end(), [](const StoredEvent& a, const StoredEvent& b) {
    return a.header().time < b.header().time;
  });
}

// Copies the matching events in list order and does not need a sorted list. With start 100 and 50
// frames, an event at 149 gets time 49, while one at 150 is left for the next block.
InputEventList InputEventList::slice(uint64_t start, uint32_t frames) const {
  InputEventList block;
  for (const StoredEvent& event : events_) {
    const uint64_t at = event.header().time;
    if (at < start || at >= start + frames) continue;
    StoredEvent copy = event;
    copy.header().time = static_cast<uint32_t>(at - start);
    block.events_.push_back(copy);
  }
  return block;
}

OutputEventList::OutputEventList(uint32_t capacity) : capacity_(capacity) {
  record_.ctx = this;
  record_.tryPush = &OutputEventList::tryPush;
}

// Room is tested last, so a malformed push is recorded as malformed even when the list is full,
// and does not count in refused.
bool OutputEventList::tryPush(const clap::OutputEvents* list, const clap::EventHeader* event) {
  auto* self = static_cast<OutputEventList*>(list->ctx);
  if (!event) {
    self->malformed.emplace_back("a null event");
    return false;
  }
  // The lower bound guarantees a whole header; the upper one keeps the memcpy below inside the 128
  // bytes.
  if (event->size < sizeof(clap::EventHeader) || event->size > sizeof(StoredEvent::bytes)) {
    self->malformed.push_back(cat("an event of ", event->size, " bytes"));
    return false;
  }
  // Only core events have a size to compare with; events of other spaces need only pass the bounds
  // above.
  if (event->spaceId == clap::kCoreEventSpace && coreEventSize(event->type) != event->size) {
    self->malformed.push_back(cat("an event of type ", event->type, " with size ", event->size,
                                  " (the type has ", coreEventSize(event->type), ")"));
    return false;
  }
  if (self->events.size() >= self->capacity_) {
    ++self->refused;
    return false;
  }
  StoredEvent stored{};
  std::memcpy(stored.bytes, event, event->size);
  self->events.push_back(stored);
  return true;
}

}  // namespace conformance
