/*
 * Turns notes, controllers and parameter changes into timed input events that suit what the
 * instance accepts. The random builders draw from the caller's generator, so its state and the
 * order of the calls decide the score. They append events out of time order and sort once at the
 * end with finish; addNote does not sort, so a caller that uses it directly has to call finish
 * itself.
 */
#include "tests/clap/conformance/scores.h"

#include <algorithm>
#include <cmath>

#include "clap/ports.h"

namespace conformance {

namespace {

// A plug-in that names neither a preferred nor a supported dialect is treated as taking CLAP
// notes.
bool speaksClapNotes(const Instance& instance) {
  return instance.noteDialect() == clap::kNoteDialectClap ||
         (instance.noteDialect() == 0 && instance.supportedDialects() == 0);
}

bool takesMidi(const Instance& instance) {
  return (instance.supportedDialects() & clap::kNoteDialectMidi) != 0;
}

// The floor is 1 because a MIDI note-on with velocity 0 means note-off. 0.5 gives 63.5, rounded to
// 64; 0.003 rounds to 0 and is raised to 1.
uint8_t midiVelocity(double velocity) {
  return static_cast<uint8_t>(std::clamp(std::lround(velocity * 127.0), 1L, 127L));
}

}  // namespace

void addNote(InputEventList& score, const Instance& instance, const NoteSpan& note, int32_t noteId,
             bool offWithoutId) {
  const auto from = static_cast<uint32_t>(note.from);
  const auto to = static_cast<uint32_t>(note.to);
  if (speaksClapNotes(instance)) {
    score.note(clap::kEventNoteOn, from, noteId, 0, note.channel, note.key, note.velocity);
    score.note(clap::kEventNoteOff, to, offWithoutId ? clap::kWildcard : noteId, 0, note.channel,
               note.key, 0.5);
  } else {
    const auto channel = static_cast<uint8_t>(note.channel & 0x0F);
    const auto key = static_cast<uint8_t>(note.key & 0x7F);
    score.midi(from, static_cast<uint8_t>(0x90 | channel), key, midiVelocity(note.velocity));
    score.midi(to, static_cast<uint8_t>(0x80 | channel), key, 64);
  }
}

void addRandomNotes(InputEventList& score, const Instance& instance, std::mt19937& random,
                    uint64_t frames, int count, int32_t firstId) {
  if (frames < 2) return;
  // Starting at frames - 2 at the latest leaves room for a note-off inside the block. With frames
  // = 2 the note must start at 0 and end at 1.
  std::uniform_int_distribution<uint64_t> start(0, frames - 2);
  std::uniform_int_distribution<int> key(36, 96);
  std::uniform_int_distribution<int> channel(0, 15);
  std::uniform_real_distribution<double> velocity(0.05, 1.0);
  std::bernoulli_distribution withoutId(0.5);
  for (int k = 0; k < count; ++k) {
    const uint64_t from = start(random);
    std::uniform_int_distribution<uint64_t> length(1, frames - 1 - from);
    // Braced initialisers are evaluated left to right, so the generator is drawn from in a fixed
    // order.
    const NoteSpan note{from, from + length(random), static_cast<int16_t>(key(random)),
                        static_cast<int16_t>(channel(random)), velocity(random)};
    addNote(score, instance, note, firstId + k, withoutId(random));
  }
  finish(score);
}

void addRandomControls(InputEventList& score, const Instance& instance, std::mt19937& random,
                       uint64_t frames, int count) {
  if (!takesMidi(instance) || frames == 0) return;
  std::uniform_int_distribution<uint64_t> at(0, frames - 1);
  std::uniform_int_distribution<int> byte(0, 127);
  static const uint8_t controllers[] = {1, 7, 10, 11, 64, 20, 21};
  // The upper bound is inclusive, so the draw can be one past the last controller. That extra
  // value, 7 here, stands for a pitch bend, which comes up about once in eight.
  std::uniform_int_distribution<size_t> which(0, std::size(controllers));
  for (int k = 0; k < count; ++k) {
    const auto time = static_cast<uint32_t>(at(random));
    const size_t pick = which(random);
    if (pick == std::size(controllers))
      score.midi(time, 0xE0, static_cast<uint8_t>(byte(random)),
                 static_cast<uint8_t>(byte(random)));
    else
      score.midi(time, 0xB0, controllers[pick], static_cast<uint8_t>(byte(random)));
  }
  finish(score);
}

double randomValue(const clap::ParamInfo& info, std::mt19937& random) {
  if ((info.flags & clap::kParamIsStepped) != 0) {
    // Both bounds are included, so the last step can be drawn too.
    std::uniform_int_distribution<long long> step(std::llround(info.minValue),
                                                  std::llround(info.maxValue));
    return static_cast<double>(step(random));
  }
  std::uniform_real_distribution<double> value(info.minValue, info.maxValue);
  return value(random);
}

void addRandomParams(InputEventList& score, const Instance& instance, std::mt19937& random,
                     uint64_t frames, int count) {
  const auto& params = instance.params();
  if (params.empty() || frames == 0) return;
  std::uniform_int_distribution<uint64_t> at(0, frames - 1);
  std::uniform_int_distribution<size_t> which(0, params.size() - 1);
  for (int k = 0; k < count; ++k) {
    const clap::ParamInfo& info = params[which(random)];
    // Skipped draws are not replaced, so the score may hold fewer than `count` changes.
    if ((info.flags & clap::kParamIsReadonly) != 0) continue;
    score.param(static_cast<uint32_t>(at(random)), info.id, randomValue(info, random));
  }
  finish(score);
}

}  // namespace conformance
