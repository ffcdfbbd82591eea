// How corvane-render hands a CLAP plug-in the file's MIDI: notes as CLAP
// notes with ids of their own where the plug-in takes them, MIDI otherwise.
#include <gtest/gtest.h>

#include <vector>

#include "corvane-render/clap/clap_events.h"

namespace {

struct Seen {
  uint16_t type;
  uint32_t time;
  int32_t noteId;
  int16_t channel, key;
  double velocity;
  uint8_t status;
};

std::vector<Seen> seen(const render::ClapEventList& list) {
  std::vector<Seen> out;
  const clap::InputEvents* record = list.record();
  for (uint32_t k = 0; k < record->size(record); ++k) {
    const clap::EventHeader* h = record->get(record, k);
    Seen s{h->type, h->time, 0, 0, 0, 0.0, 0};
    if (h->type == clap::kEventMidi) {
      s.status = reinterpret_cast<const clap::EventMidi*>(h)->data[0];
    } else {
      const auto* note = reinterpret_cast<const clap::EventNote*>(h);
      s = {h->type, h->time, note->noteId, note->channel, note->key, note->velocity, 0};
    }
    out.push_back(s);
  }
  EXPECT_EQ(record->get(record, record->size(record)), nullptr);
  return out;
}

const render::ScheduledEvent kEvents[] = {
    {100, {0x91, 60, 127}}, {110, {0xB0, 7, 64}}, {120, {0x81, 60, 0}},
    {130, {0x92, 62, 64}},  {140, {0x92, 62, 0}}, {150, {0x92, 64, 1}},
};

}  // namespace

TEST(ClapEvents, NotesBecomeClapNotesWithTheirOwnIdsBesideMidi) {
  render::ClapEventList list;
  list.fill(kEvents, std::size(kEvents), 100, {true, true});
  const std::vector<Seen> s = seen(list);
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s[0].type, clap::kEventNoteOn);
  EXPECT_EQ(s[0].time, 0u);
  EXPECT_EQ(s[0].noteId, 0);
  EXPECT_EQ(s[0].channel, 1);
  EXPECT_EQ(s[0].key, 60);
  EXPECT_EQ(s[0].velocity, 1.0);
  EXPECT_EQ(s[1].type, clap::kEventMidi);
  EXPECT_EQ(s[1].status, 0xB0);
  // Note-offs (a velocity-0 note-on too) reach every note of their key.
  EXPECT_EQ(s[2].type, clap::kEventNoteOff);
  EXPECT_EQ(s[2].noteId, clap::kWildcard);
  EXPECT_EQ(s[3].noteId, 1);
  EXPECT_EQ(s[4].type, clap::kEventNoteOff);
  EXPECT_EQ(s[4].time, 40u);
  EXPECT_EQ(s[5].velocity, 1.0 / 127.0);
  // Ids go on from block to block.
  list.fill(kEvents, 1, 100, {true, true});
  EXPECT_EQ(seen(list)[0].noteId, 3);
}

TEST(ClapEvents, EachDialectGetsWhatItTakes) {
  render::ClapEventList list;
  list.fill(kEvents, std::size(kEvents), 0, {false, true});
  for (const Seen& s : seen(list)) EXPECT_EQ(s.type, clap::kEventMidi);
  list.fill(kEvents, std::size(kEvents), 0, {true, false});
  const std::vector<Seen> notesOnly = seen(list);
  EXPECT_EQ(notesOnly.size(), 5u);  // the controller has no CLAP note form
  list.fill(kEvents, std::size(kEvents), 0, {false, false});
  EXPECT_TRUE(seen(list).empty());
}
