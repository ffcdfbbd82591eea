/*
 * Keeps started notes packed in the first count slots, the only ones read.
 */
#include "clap-plugin/note_tracker.h"

namespace corvane {

void clearNotes(NoteTracker& tracker) { tracker.count = 0; }

bool trackNote(NoteTracker& tracker, const TrackedNote& note) {
  if (tracker.count >= kTrackedNotes) return false;
  tracker.notes[tracker.count++] = note;
  return true;
}

bool noteMatches(const TrackedNote& note, int16_t port, int16_t channel, int16_t key,
                 int32_t noteId) {
  // Any negative field matches everything: key 60 with the rest -1 finds each tracked 60, whatever
  // its channel or id.
  return (port < 0 || port == note.port) && (channel < 0 || channel == note.channel) &&
         (key < 0 || key == note.key) && (noteId < 0 || noteId == note.noteId);
}

}  // namespace corvane
