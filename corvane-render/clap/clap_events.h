// A block's MIDI from the file as a CLAP plug-in takes it: notes as CLAP note
// events (each note-on with an id of its own) where the plug-in prefers them,
// everything else as MIDI events where it takes MIDI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "clap/events.h"
#include "corvane-render/event_schedule.h"

namespace render {

// Which encodings the plug-in's first note port takes.
struct NoteDialects {
  bool clapNotes = false;  // notes as CLAP note events
  bool midi = false;       // MIDI 1 events
};

// The events of one process call, and the list record that hands them over.
class ClapEventList {
 public:
  ClapEventList();
  ClapEventList(const ClapEventList&) = delete;
  ClapEventList& operator=(const ClapEventList&) = delete;

  // Replaces the list with `count` scheduled events, at their frame less
  // blockStart; note ids continue from the previous blocks.
  void fill(const ScheduledEvent* events, size_t count, int64_t blockStart,
            const NoteDialects& dialects);
  // One parameter value at frame 0 (for a flush).
  void fillParamValue(clap::Id id, double value);
  const clap::InputEvents* record() const { return &record_; }
  size_t size() const { return events_.size(); }

 private:
  union Event {
    clap::EventHeader header;
    clap::EventNote note;
    clap::EventMidi midi;
    clap::EventParamValue param;
  };
  static uint32_t count(const clap::InputEvents* list);
  static const clap::EventHeader* get(const clap::InputEvents* list, uint32_t index);

  std::vector<Event> events_;
  int32_t nextNoteId_ = 0;
  clap::InputEvents record_{};
};

// An output list that takes every event and keeps none: a render has no use
// for what a plug-in reports back.
class ClapEventSink {
 public:
  ClapEventSink();
  const clap::OutputEvents* record() const { return &record_; }

 private:
  clap::OutputEvents record_{};
};

}  // namespace render
