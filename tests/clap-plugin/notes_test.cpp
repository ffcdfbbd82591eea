// CLAP notes as the instrument plays them: the same sound as the MIDI they
// stand for, note-offs and chokes reaching exactly the notes they address,
// and every note's end told with the note's own id and address.
#include <algorithm>

#include "tests/clap-plugin/adapter_fixture.h"

using clap_test::Adapter;
using clap_test::Audio;
using clap_test::Events;
using clap_test::Pushed;

namespace {

// Renders blocks of 512 with each block's events; returns the audio and
// every NOTE_END pushed, as (channel, key, id).
struct Played {
  Audio audio;
  std::vector<std::tuple<int, int, int>> ends;
};

Played play(const std::vector<Events>& blocks, int tailBlocks = 0) {
  Adapter adapter;
  adapter.start();
  Played played;
  const auto collect = [&](const Pushed& pushed) {
    for (size_t k = 0; k < pushed.stored.size(); ++k)
      if (pushed.at(k).type == clap::kEventNoteEnd) {
        const auto& end = pushed.as<clap::EventNote>(k);
        EXPECT_EQ(end.portIndex, 0);
        played.ends.emplace_back(end.channel, end.key, end.noteId);
      }
  };
  for (const Events& block : blocks) collect(adapter.process(512, block, &played.audio));
  for (int k = 0; k < tailBlocks; ++k) collect(adapter.process(512, Events(), &played.audio));
  return played;
}

}  // namespace

TEST(ClapNotes, SoundAsTheMidiTheyStandFor) {
  // Velocities as MIDI's steps (0.5 is 64 of 127); a CLAP note-on of
  // velocity 0 is a note (MIDI's quietest), not a note-off.
  Events clapNotes, midiNotes;
  clapNotes.note(clap::kEventNoteOn, 10, 1, 0, 60, 0.5).note(clap::kEventNoteOn, 20, 2, 3, 67, 1.0);
  clapNotes.note(clap::kEventNoteOn, 30, 3, 5, 72, 0.0);
  clapNotes.note(clap::kEventNoteOff, 300, 1, 0, 60).note(clap::kEventNoteChoke, 400, 3, 5, 72);
  midiNotes.midi(10, 0x90, 60, 64).midi(20, 0x93, 67, 127).midi(30, 0x95, 72, 1);
  midiNotes.midi(300, 0x80, 60, 0).midi(400, 0x85, 72, 0);
  EXPECT_TRUE(play({clapNotes}, 20).audio == play({midiNotes}, 20).audio);
}

TEST(ClapNotes, OffsReachExactlyTheNotesTheyAddress) {
  // The voices know keys only, so an off by id must not reach notes of other
  // ids, and one with wildcards reaches every note it matches.
  Events on;
  on.note(clap::kEventNoteOn, 0, 1, 0, 60).note(clap::kEventNoteOn, 0, 2, 1, 64);
  on.note(clap::kEventNoteOn, 0, 3, 1, 67);
  const struct {
    const char* what;
    Events off;
    Events midi;  // what MIDI would have sent
  } cases[] = {
      {"by id", Events().note(clap::kEventNoteOff, 100, 2, -1, -1),
       Events().midi(100, 0x81, 64, 0)},
      {"by channel", Events().note(clap::kEventNoteOff, 100, -1, 1, -1),
       Events().midi(100, 0x81, 64, 0).midi(100, 0x81, 67, 0)},
      {"all", Events().note(clap::kEventNoteChoke, 100, -1, -1, -1),
       Events().midi(100, 0x80, 60, 0).midi(100, 0x81, 64, 0).midi(100, 0x81, 67, 0)},
      {"an id never started", Events().note(clap::kEventNoteOff, 100, 9, 0, 60), Events()},
  };
  Events midiOn;
  midiOn.midi(0, 0x90, 60, 102).midi(0, 0x91, 64, 102).midi(0, 0x91, 67, 102);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(play({on, Events(), c.off}, 8).audio == play({midiOn, Events(), c.midi}, 8).audio);
  }
}

TEST(ClapNotes, EachEndIsToldWithTheNotesOwnIdOnceItsSoundIsOver) {
  Events on;
  on.note(clap::kEventNoteOn, 0, 11, 2, 60).note(clap::kEventNoteOn, 5, 12, 3, 64);
  // Nine more notes than the voices: the last ones start no voice and end at
  // once.
  for (int k = 0; k < 9; ++k)
    on.note(clap::kEventNoteOn, 10, 20 + k, 0, static_cast<int16_t>(40 + k));
  Events off;
  off.note(clap::kEventNoteOff, 0, -1, -1, -1);
  const Played played = play({on, off}, 400);
  std::vector<std::tuple<int, int, int>> expected = {{2, 60, 11}, {3, 64, 12}};
  for (int k = 0; k < 9; ++k) expected.emplace_back(0, 40 + k, 20 + k);
  auto ends = played.ends;
  std::sort(ends.begin(), ends.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ends, expected);
  // The notes that found no voice ended in their own block.
  const Played first = play({on});
  EXPECT_EQ(first.ends.size(), 3u);
}
