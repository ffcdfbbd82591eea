// Scores the checks play: notes in the dialect the plug-in prefers, MIDI
// controllers and bends where it takes MIDI, parameter changes at sample
// positions; and random parameter values of the right kind.
#pragma once

#include <cstdint>
#include <random>

#include "clap/params.h"
#include "tests/clap/conformance/event_lists.h"
#include "tests/clap/conformance/instance.h"

namespace conformance {

struct NoteSpan {
  uint64_t from;
  uint64_t to;  // the note-off's position
  int16_t key;
  int16_t channel;
  double velocity;
};

// Adds one note (on and off) in the instance's preferred dialect; CLAP notes
// carry `noteId`, and their note-off the id too unless `offWithoutId`.
void addNote(InputEventList& score, const Instance& instance, const NoteSpan& note, int32_t noteId,
             bool offWithoutId = false);

// `count` notes of random keys, velocities, channels and lengths inside
// [0, frames); note ids from `firstId` on.
void addRandomNotes(InputEventList& score, const Instance& instance, std::mt19937& random,
                    uint64_t frames, int count, int32_t firstId = 0);

// Controllers (modulation, volume, pan, expression, sustain) and pitch bends
// at random positions, when the plug-in takes MIDI.
void addRandomControls(InputEventList& score, const Instance& instance, std::mt19937& random,
                       uint64_t frames, int count);

// Parameter values at random positions, each of the parameter's kind.
void addRandomParams(InputEventList& score, const Instance& instance, std::mt19937& random,
                     uint64_t frames, int count);

// A value a host could send: an integer for a stepped parameter, anything
// in range otherwise.
double randomValue(const clap::ParamInfo& info, std::mt19937& random);

// Sorts a score built out of order.
inline void finish(InputEventList& score) { score.sortByTime(); }

}  // namespace conformance
