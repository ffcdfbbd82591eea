// Processing: sound for notes, notes in odd and inconsistent forms, every
// sample rate and block size a host may choose, output that does not depend
// on how the host slices time, events of other spaces ignored, transport.
#include <algorithm>
#include <cmath>
#include <limits>

#include "clap/ports.h"
#include "tests/clap/conformance/check.h"
#include "tests/clap/conformance/instance.h"
#include "tests/clap/conformance/scores.h"

namespace conformance {

namespace {

// In frames, half a second at 44100 Hz; the checks at 48000 Hz play the same count in less time.
constexpr uint64_t kHalfSecond = 22050;

// Dialects are bits in one mask, so a plug-in can answer yes both here and in takesMidi.
bool speaksClap(const Instance& instance) {
  return (instance.supportedDialects() & clap::kNoteDialectClap) != 0;
}
bool takesMidi(const Instance& instance) {
  return (instance.supportedDialects() & clap::kNoteDialectMidi) != 0;
}

void basicNotes(CheckContext& context) {
  Instance instance(context);
  if (!instance.start(44100.0, 512)) return;
  InputEventList score;
  addRandomNotes(score, instance, context.random, kHalfSecond, 6);
  const Audio audio = instance.render(score, kHalfSecond, {512});
  context.expect(!audio.silent(), "notes at the default settings give no sound");
}

void randomNotes(CheckContext& context) {
  Instance instance(context);
  if (!instance.start(48000.0, 1024)) return;
  // 88200 frames at 48000 Hz are about 1.8 seconds for the 80 notes and 60 controls.
  InputEventList score;
  // Dense enough to take every voice and steal some.
  addRandomNotes(score, instance, context.random, 4 * kHalfSecond, 80);
  addRandomControls(score, instance, context.random, 4 * kHalfSecond, 60);
  if (speaksClap(instance) && takesMidi(instance)) {
    // A host keeps to one dialect per note, but controllers and bends come
    // as MIDI beside CLAP notes.
    std::uniform_int_distribution<uint32_t> at(0, 4 * kHalfSecond - 1);
    // Controller 11 on the first MIDI channel, set to 40 at random places.
    for (int k = 0; k < 20; ++k) score.midi(at(context.random), 0xB0, 11, 40);
    // The messages were added in no order of time, so the score has to be finished again before it
    // is played.
    finish(score);
  }
  // The upper end equals the maximum given to start; a longer block would break what the
  // activation promised.
  std::uniform_int_distribution<uint32_t> block(1, 1024);
  std::vector<uint32_t> blocks(64);
  for (uint32_t& b : blocks) b = block(context.random);
  instance.render(score, 4 * kHalfSecond, blocks);
}

// Note-offs and chokes of notes never started, note-ons twice, addresses out
// of range, velocities no host should send: ignored or survived.
void inconsistentNotes(CheckContext& context) {
  // The sound is not judged in this check: what counts is that the plug-in gets through the score.
  Instance instance(context);
  if (!instance.start(44100.0, 512)) return;
  InputEventList score;
  // The arguments run type, time, note id, port, channel, key, velocity. The first two events end
  // notes 7 and 8, which have not been started.
  if (speaksClap(instance)) {
    score.note(clap::kEventNoteOff, 0, 7, 0, 0, 60, 0.5);
    score.note(clap::kEventNoteChoke, 10, 8, 0, 3, 61, 0.0);
    score.note(clap::kEventNoteOn, 20, 1, 0, 0, 62, 0.7);
    score.note(clap::kEventNoteOn, 21, 1, 0, 0, 62, 0.7);  // the same id and key again
    // Keys -5 and 128 lie outside 0 to 127, and the channels 16 and -1 that follow lie outside 0
    // to 15. A plug-in using them as table indices unchecked would read out of bounds.
    score.note(clap::kEventNoteOn, 30, 2, 0, 0, -5, 0.7);
    score.note(clap::kEventNoteOn, 31, 3, 0, 0, 128, 0.7);
    score.note(clap::kEventNoteOn, 32, 4, 0, 16, 64, 0.7);
    score.note(clap::kEventNoteOn, 33, 5, 0, -1, 64, 0.7);
    score.note(clap::kEventNoteOn, 34, 6, 7, 0, 64, 0.7);  // a port the plug-in lacks
    // From here the velocities leave the range 0 to 1. NaN is the awkward one: it compares false
    // with both bounds, so a clamp made of comparisons can let it through.
    score.note(clap::kEventNoteOn, 40, 9, 0, 1, 65, std::nan(""));
    score.note(clap::kEventNoteOn, 41, 10, 0, 1, 66, -1.0);
    score.note(clap::kEventNoteOn, 42, 11, 0, 1, 67, 1e300);
    score.note(clap::kEventNoteOn, 43, 12, 0, 1, 68, std::numeric_limits<double>::infinity());
    score.note(clap::kEventNoteOn, 44, 13, 0, 1, 69, 0.0);  // a real note-on
    // Key 62 is sounding on this channel, but under id 1 and not 99. The next event drops the id
    // and so matches both notes on key 62, and the last one addresses whatever key sounds on
    // channel 1.
    score.note(clap::kEventNoteOff, 5000, 99, 0, 0, 62, 0.5);
    score.note(clap::kEventNoteOff, 6000, clap::kWildcard, 0, 0, 62, 0.5);
    score.note(clap::kEventNoteOff, 7000, clap::kWildcard, 0, 1, -1, 0.5);
  }
  if (takesMidi(instance)) {
    score.midi(100, 0x80, 50, 0);
    // Key 51 is started twice and ended once.
    score.midi(101, 0x90, 51, 100);
    score.midi(102, 0x90, 51, 100);
    score.midi(103, 0x90, 51, 0);  // velocity 0: a note-off
    // A one-byte timing clock message, followed by data bytes above 127 and a message whose first
    // byte is no status byte.
    score.midi(104, 0xF8, 0, 0);
    score.midi(105, 0x90, 200, 200);
    score.midi(106, 0x00, 0, 0);
    // Controllers 120 and 123 are all sound off and all notes off.
    score.midi(107, 0xB0, 120, 0);
    score.midi(108, 0xB0, 123, 0);
  }
  // Sent whichever dialects the plug-in names, so it has to pass over kinds of event it did not
  // ask for.
  static const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  score.sysex(200, sysex, sizeof sysex);
  score.sysex(201, nullptr, 0);
  score.midi2(202, 0x40903C00u);  // a MIDI 2 note-on
  score.midi2(203, 0xFFFFFFFFu);
  finish(score);
  instance.render(score, kHalfSecond, {512});
}

// Note-offs and chokes with -1 in every address field reach every note.
void wildcardNotes(CheckContext& context) {
  Instance instance(context);
  if (!instance.start(44100.0, 512) || !speaksClap(instance)) return;
  InputEventList score;
  // Each note has its own id, channel and key, so a note-off that honours one of these fields
  // instead of treating -1 as a wildcard misses some of them.
  for (int k = 0; k < 4; ++k)
    score.note(clap::kEventNoteOn, static_cast<uint32_t>(k), k, 0, static_cast<int16_t>(k),
               static_cast<int16_t>(60 + k), 0.8);
  score.note(clap::kEventNoteOff, 4000, clap::kWildcard, -1, -1, -1, 0.5);
  // A second group starts 2000 frames after the note-off, so that the choke at 9000 finds notes
  // still held.
  for (int k = 0; k < 4; ++k)
    score.note(clap::kEventNoteOn, static_cast<uint32_t>(6000 + k), 10 + k, 0, 0,
               static_cast<int16_t>(70 + k), 0.8);
  score.note(clap::kEventNoteChoke, 9000, clap::kWildcard, -1, -1, -1, 0.0);
  // 88200 frames leave nearly two seconds after the choke for the ends to arrive. The events were
  // added in time order.
  instance.render(score, 4 * kHalfSecond, {512});
  // With no end reported at all, the count of playing notes says nothing about the wildcards, so
  // it is not judged.
  if (instance.noteEnds() > 0)
    context.expect(
        instance.notesPlaying() == 0,
        cat(instance.notesPlaying(), " notes never ended after wildcard note-off ", "and choke"));
}

// Every note that starts must end with a NOTE_END once its sound is over,
// stolen voices included, when the plug-in tells its notes' ends at all.
void noteEndsComplete(CheckContext& context) {
  Instance instance(context);
  if (!instance.start(44100.0, 1024) || !speaksClap(instance)) return;
  InputEventList score;
  addRandomNotes(score, instance, context.random, kHalfSecond, 24);
  instance.render(score, kHalfSecond, {1024});
  // Renders silence on the input in steps of one second, up to 30, and stops as soon as no note is
  // left.
  for (int second = 0; second < 30 && instance.notesPlaying() > 0; ++second)
    instance.render(InputEventList(), 44100, {1024});
  // Asked after the wait, so that ends arriving late still count. A plug-in that reports none gets
  // a warning, not a failure.
  if (instance.noteEnds() == 0) {
    context.warn("the plug-in pushes no NOTE_END: hosts with polyphonic modulation rely on it");
    return;
  }
  context.expect(instance.notesPlaying() == 0,
                 cat(instance.notesPlaying(), " notes got no NOTE_END within 30 s of release"));
}

void sampleRates(CheckContext& context) {
  for (double rate : {1000.0, 8000.0, 11025.0, 22050.0, 44100.0, 44100.5, 48000.0, 88200.0, 96000.0,
                      176400.0, 192000.0, 384000.0, 768000.0, 12345.678}) {
    // A new instance for each rate, so a refused activation does not touch the next one.
    Instance instance(context);
    if (!instance.ready()) return;
    // Activates directly rather than through start, so that a refusal can be weighed: it is a
    // failure at 44100, 48000 and 96000 Hz and a warning at the other rates.
    if (!instance.activate(rate, 1, 2048)) {
      if (rate == 44100.0 || rate == 48000.0 || rate == 96000.0)
        context.fail(cat("activate at ", rate, " Hz failed"));
      else
        context.warn(cat("activate at ", rate, " Hz refused"));
      continue;
    }
    if (!context.expect(instance.startProcessing(), cat("start_processing at ", rate, " failed")))
      continue;
    // A fifth of a second, but at least 256 frames: 8820 at 44100 Hz, while 1000 Hz would give 200
    // and gets 256.
    const auto frames = static_cast<uint64_t>(std::max(rate / 5, 256.0));
    InputEventList score;
    addRandomNotes(score, instance, context.random, frames, 8);
    addRandomParams(score, instance, context.random, frames, 4);
    instance.render(score, frames, {2048, 333});
  }
}

void blockSizes(CheckContext& context) {
  for (uint32_t most :
       {1u, 2u, 3u, 17u, 64u, 100u, 512u, 1000u, 1024u, 1025u, 2048u, 4096u, 4097u, 16384u}) {
    Instance instance(context);
    if (!instance.start(44100.0, most)) return;
    // Four blocks of the maximum size, or 2000 frames if that is more: 2000 for a maximum of 1,
    // 2048 for 512 and 65536 for 16384.
    const uint64_t frames = std::max<uint64_t>(4 * most, 2000);
    InputEventList score;
    addRandomNotes(score, instance, context.random, frames, 6);
    addRandomParams(score, instance, context.random, frames, 4);
    // A one-frame block between two full ones catches buffers or counters that assume the length
    // stays the same.
    instance.render(score, frames, {most, 1, most});
  }
}

void randomBlockSizes(CheckContext& context) {
  Instance instance(context);
  if (!instance.start(44100.0, 2048)) return;
  // 2048 is the maximum the instance was started with, so each length drawn is legal.
  std::uniform_int_distribution<uint32_t> size(1, 2048);
  std::vector<uint32_t> blocks(200);
  for (uint32_t& b : blocks) b = size(context.random);
  InputEventList score;
  addRandomNotes(score, instance, context.random, 4 * kHalfSecond, 30);
  addRandomControls(score, instance, context.random, 4 * kHalfSecond, 30);
  addRandomParams(score, instance, context.random, 4 * kHalfSecond, 30);
  instance.render(score, 4 * kHalfSecond, blocks);
}

// The interface asks that events act at their sample positions whatever the
// block size: the same score in other slices gives the same samples.
void slicingIndependence(CheckContext& context) {
  const uint64_t frames = 2 * kHalfSecond;
  Instance reference(context);
  // The instances compared below also start with a maximum of 4096, so the slicing is all that
  // differs.
  if (!reference.start(44100.0, 4096)) return;
  InputEventList score;
  addRandomNotes(score, reference, context.random, frames, 16);
  addRandomControls(score, reference, context.random, frames, 20);
  addRandomParams(score, reference, context.random, frames, 20);
  // 44100 frames make ten full blocks and one of 3140.
  const Audio expected = reference.render(score, frames, {4096});
  std::uniform_int_distribution<uint32_t> size(1, 700);
  std::vector<uint32_t> randomBlocks(100);
  for (uint32_t& b : randomBlocks) b = size(context.random);
  // Blocks of 17 cut the score at offsets that fit no power of two, 1024 is a common host size,
  // and the random list mixes lengths from 1 to 700.
  const std::pair<const char*, std::vector<uint32_t>> layouts[] = {
      {"blocks of 17", {17}}, {"blocks of 1024", {1024}}, {"random blocks", randomBlocks}};
  for (const auto& [name, blocks] : layouts) {
    // Each layout gets a new instance, as voices and tails of the previous run would spoil the
    // comparison.
    Instance instance(context);
    if (!instance.start(44100.0, 4096)) return;
    const Audio audio = instance.render(score, frames, blocks);
    context.expect(audio == expected, cat("in ", name, " the score sounds otherwise than in ",
                                          "blocks of 4096: ", audio.firstDifference(expected)));
  }
}

void deterministic(CheckContext& context) {
  InputEventList score;
  Audio first;
  for (int round = 0; round < 2; ++round) {
    Instance instance(context);
    if (!instance.start(48000.0, 512)) return;
    // The score needs an instance to be made for, so it is written in the first round and reused
    // in the second. Writing it again would draw other random notes.
    if (round == 0) {
      addRandomNotes(score, instance, context.random, kHalfSecond, 10);
      addRandomParams(score, instance, context.random, kHalfSecond, 10);
    }
    const Audio audio = instance.render(score, kHalfSecond, {512});
    // The first round's sound is the reference. Its instance is gone when the second is made, so a
    // random seed or state shared between instances would show as a difference.
    if (round == 0)
      first = audio;
    else
      context.expect(audio == first, cat("two new instances play the same score otherwise: ",
                                         audio.firstDifference(first)));
  }
}

// Events of a space the plug-in never registered, unknown core types and
// host gestures must not change the sound.
void foreignEvents(CheckContext& context) {
  Instance clean(context);
  Instance noisy(context);
  if (!clean.start(44100.0, 512) || !noisy.start(44100.0, 512)) return;
  InputEventList score;
  addRandomNotes(score, clean, context.random, kHalfSecond, 6);
  InputEventList extra = score;
  clap::EventNote foreign{};
  // The fields are size, time, space, type and flags. The type is that of a core note-on but the
  // space is 1, so a plug-in that looks at the type alone plays key 50 at full velocity.
  foreign.header = {sizeof foreign, 0, 1, clap::kEventNoteOn, 0};
  foreign.portIndex = 0;
  foreign.key = 50;
  foreign.velocity = 1.0;
  for (uint32_t at : {0u, 1000u, 5000u}) {
    foreign.header.time = at;
    foreign.noteId = static_cast<int32_t>(at);
    extra.add(&foreign, sizeof foreign);
    // This one is in the core space with a type the plug-in should not know, one sample after the
    // foreign note.
    clap::EventHeader unknown{sizeof(clap::EventHeader), at + 1, clap::kCoreEventSpace, 200, 0};
    extra.add(&unknown, sizeof unknown);
  }
  if (!clean.params().empty()) {
    const clap::ParamInfo& info = clean.params().front();
    // A parameter event in space 1 that would move the first parameter to its maximum if obeyed.
    // The gestures after it are core events, but they mark a touch and carry no value.
    extra.param(700, info.id, info.maxValue, nullptr, 1);
    extra.gesture(clap::kEventParamGestureBegin, 800, info.id);
    extra.gesture(clap::kEventParamGestureEnd, 801, info.id);
  }
  finish(extra);
  const Audio expected = clean.render(score, kHalfSecond, {512});
  const Audio audio = noisy.render(extra, kHalfSecond, {512});
  context.expect(audio == expected, cat("events of other spaces or unknown kinds changed the ",
                                        "sound: ", audio.firstDifference(expected)));
}

clap::EventTransport randomTransport(std::mt19937& random) {
  clap::EventTransport transport{};
  std::uniform_int_distribution<uint32_t> flags(0, 255);
  std::uniform_real_distribution<double> tempo(1.0, 999.0);
  // Any mix of the eight lowest flags, so fields may be declared valid in combinations no real
  // host would send.
  transport.flags = flags(random);
  const double nan = std::nan("");
  // Without the tempo flag the field is NaN, so a plug-in that uses it without asking carries NaN
  // into its sound.
  transport.tempo = (transport.flags & clap::kTransportHasTempo) ? tempo(random) : nan;
  transport.tempoInc = (transport.flags & clap::kTransportHasTempo) ? 0.0 : nan;
  transport.songPosBeats = static_cast<int64_t>(random()) << 8;
  transport.songPosSeconds = -static_cast<int64_t>(random());
  // Cut to 16 bits, so numerator and denominator can be anything, zero included, which a plug-in
  // dividing by them has to survive. The bar number can be negative.
  transport.tsigNum = static_cast<uint16_t>(random());
  transport.tsigDenom = static_cast<uint16_t>(random());
  transport.barNumber = static_cast<int32_t>(random());
  return transport;
}

void transportFuzz(CheckContext& context) {
  Instance instance(context);
  if (!instance.start(44100.0, 512)) return;
  InputEventList score;
  addRandomNotes(score, instance, context.random, 4 * kHalfSecond, 20);
  // Positions run from 0 to 88199, the last frame of the score.
  std::uniform_int_distribution<uint32_t> at(0, 4 * kHalfSecond - 1);
  for (int k = 0; k < 40; ++k) score.transport(at(context.random), randomTransport(context.random));
  finish(score);
  // Calls process itself instead of render, to hand a different transport to each block. The
  // blocks are full ones, 173 in all, so the last runs on past the score's end.
  for (uint64_t position = 0; position < 4 * kHalfSecond; position += 512) {
    const clap::EventTransport transport = randomTransport(context.random);
    // Blocks 0, 3, 6 and so on get a null transport, as from a host without a timeline.
    const bool none = (position / 512) % 3 == 0;
    instance.process(512, score.slice(position, 512), nullptr, none ? nullptr : &transport);
  }
}

}  // namespace

// Gives the checks above their names and descriptions. They are local to this file, so a check
// missing from the list does not run.
void addProcessChecks(std::vector<Check>& checks) {
  checks.insert(
      checks.end(),
      {
          {"process-audio-basic", "notes at the default settings: sound, every sample written",
           basicNotes},
          {"process-note-random", "dense random notes, controllers and bends", randomNotes},
          {"process-note-inconsistent", "unpaired, repeated and out-of-range notes",
           inconsistentNotes},
          {"process-note-wildcard", "note-off and choke with wildcards reach every note",
           wildcardNotes},
          {"process-note-end", "every note ends with a NOTE_END", noteEndsComplete},
          {"process-sample-rates", "1 kHz to 768 kHz, fractional rates too", sampleRates},
          {"process-block-sizes", "maximum blocks of 1 to 16384 frames", blockSizes},
          {"process-random-block-sizes", "random frames per call up to 2048", randomBlockSizes},
          {"process-slicing-independence", "the same score in other blocks, the same samples",
           slicingIndependence},
          {"process-deterministic", "two new instances, one score, the same samples",
           deterministic},
          {"process-foreign-events", "events of other spaces and unknown types change nothing",
           foreignEvents},
          {"process-transport", "null and random transports, transport events", transportFuzz},
      });
}

}  // namespace conformance
