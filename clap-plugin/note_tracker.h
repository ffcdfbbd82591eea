// The notes a CLAP host started, kept with the ids and addresses it gave them
// so that their ends can be told back as NOTE_END and note-offs can find them
// by any mix of id, channel and key. A fixed table: the audio thread keeps it.
#pragma once

#include <cstdint>

namespace corvane {

struct TrackedNote {
  int16_t port;
  int16_t channel;
  int16_t key;
  int32_t noteId;  // -1 for a note that came without one (MIDI, or a host without ids)
};

// Room for far more notes than the eight voices can sound at once: a note
// stays here while any voice sounds its key.
constexpr int kTrackedNotes = 128;

struct NoteTracker {
  TrackedNote notes[kTrackedNotes];
  int count;
};

void clearNotes(NoteTracker& tracker);
// False when the table is full (the note plays, but its end is not told).
bool trackNote(NoteTracker& tracker, const TrackedNote& note);

// Whether a note matches an address in which -1 stands for any value.
bool noteMatches(const TrackedNote& note, int16_t port, int16_t channel, int16_t key,
                 int32_t noteId);

// Takes out every note whose key no voice sounds any longer, calling
// ended(note) for each, in the order they were started.
template <typename Sounding, typename Ended>
void takeEndedNotes(NoteTracker& tracker, Sounding sounding, Ended ended) {
  int kept = 0;
  for (int k = 0; k < tracker.count; ++k) {
    const TrackedNote note = tracker.notes[k];
    if (sounding(note.key))
      tracker.notes[kept++] = note;
    else
      ended(note);
  }
  tracker.count = kept;
}

}  // namespace corvane
