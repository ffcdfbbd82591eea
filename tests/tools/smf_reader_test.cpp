/*
 * Feeds byte sequences built in memory to parseSmf and checks either the events and times it
 * returns or the reason it gives for refusing. parse wraps the call and returns the result, the
 * file and the error together, so a test looks at ok first and then at the part that applies. The
 * accepted files cover tempo, merging of tracks, running status and chunks to skip; the refused
 * ones cover damaged bytes and the limits on length and event count.
 */
#include "corvane-render/smf_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/tools/smf_builder.h"

using namespace render_test;
using render::parseSmf;
using render::SmfFile;

namespace {

struct Parsed {
  bool ok;
  SmfFile file;
  std::string error;
};

Parsed parse(const Bytes& bytes, const render::SmfLimits& limits = {}) {
  Parsed p;
  p.ok = parseSmf(bytes.data(), bytes.size(), p.file, p.error, limits);
  return p;
}

}  // namespace

TEST(SmfReader, Format0TimesEventsAtTheDefaultTempo) {
  // 480 ticks per quarter at 120 bpm: a quarter note is 0.5 s.
  const Parsed p = parse(
      concat({header(0, 1, 480), track(concat({event(0, {0x90, 60, 100}), event(480, {0x80, 60, 0}),
                                               event(960, {0xC3, 5}), endOfTrack(240)}))}));
  ASSERT_TRUE(p.ok) << p.error;
  ASSERT_EQ(p.file.events.size(), 3u);
  EXPECT_DOUBLE_EQ(p.file.events[0].seconds, 0.0);
  EXPECT_DOUBLE_EQ(p.file.events[1].seconds, 0.5);
  EXPECT_DOUBLE_EQ(p.file.events[2].seconds, 1.5);
  EXPECT_EQ(p.file.events[2].size, 2);  // program change has one data byte
  EXPECT_EQ(p.file.events[2].bytes[0], 0xC3);
  // 480 + 960 + 240 ticks, so the time after the last event is kept; at 0.5 s per 480 ticks that
  // makes 1.75 s.
  EXPECT_EQ(p.file.lengthTicks, 1680u);  // the end of track counts
  EXPECT_DOUBLE_EQ(p.file.lengthSeconds, 1.75);
}

TEST(SmfReader, Format1TempoChangesInOneTrackTimeEveryTrack) {
  // Conductor track: 120 bpm, then 60 bpm from tick 960 (1.0 s).
  const Bytes conductor = track(concat({tempo(0, 500000), tempo(960, 1000000), endOfTrack()}));
  const Bytes melody = track(concat({event(480, {0x91, 64, 90}),  // 0.5 s
                                     event(960, {0x81, 64, 0}),   // tick 1440: 1.0 + 0.5*2 = 2.0 s
                                     event(480, {0x92, 67, 90}),  // tick 1920: 3.0 s
                                     endOfTrack()}));
  const Parsed p = parse(concat({header(1, 2, 480), conductor, melody}));
  ASSERT_TRUE(p.ok) << p.error;
  ASSERT_EQ(p.file.events.size(), 3u);
  EXPECT_DOUBLE_EQ(p.file.events[0].seconds, 0.5);
  EXPECT_DOUBLE_EQ(p.file.events[1].seconds, 2.0);
  EXPECT_DOUBLE_EQ(p.file.events[2].seconds, 3.0);
  EXPECT_EQ(p.file.events[1].track, 1);
  ASSERT_EQ(p.file.tempoMap.size(), 2u);
  // 960 ticks at 120 bpm take 1.0 s and the other 1440 at 60 bpm take 3.0 s. Tick 2400 lies past
  // the last event, so the last tempo carries on.
  EXPECT_DOUBLE_EQ(render::ticksToSeconds(p.file.tempoMap, 480, 2400), 4.0);
  EXPECT_DOUBLE_EQ(p.file.lengthSeconds, 3.0);
}

TEST(SmfReader, TracksMergeInTimeOrderAndTiesKeepTrackOrder) {
  const Bytes a = track(concat({event(100, {0x90, 1, 1}), event(100, {0x90, 3, 1}), endOfTrack()}));
  const Bytes b = track(concat({event(100, {0x91, 2, 1}), event(50, {0x91, 4, 1}), endOfTrack()}));
  const Parsed p = parse(concat({header(1, 2, 96), a, b}));
  ASSERT_TRUE(p.ok) << p.error;
  std::vector<int> notes;
  for (const auto& e : p.file.events) notes.push_back(e.bytes[1]);
  // Track a has events at ticks 100 and 200, track b at 100 and 150. At 100 track a goes first;
  // b's 150 then comes before a's 200.
  EXPECT_EQ(notes, (std::vector<int>{1, 2, 4, 3}));
}

TEST(SmfReader, RunningStatusAcrossMetaAndSysExIsKept) {
  // Note on, running-status note on, a text meta event and a sysex, then more
  // running status: every data pair belongs to the last channel status.
  const Bytes events =
      concat({event(0, {0x95, 60, 100}), event(10, {62, 101}),
              event(0, {0xFF, 0x01, 0x02, 'h', 'i'}), event(0, {0xF0, 0x03, 0x7E, 0x00, 0xF7}),
              event(0, {0xF7, 0x01, 0x00}), event(10, {64, 0}), endOfTrack()});
  const Parsed p = parse(concat({header(0, 1, 480), track(events)}));
  ASSERT_TRUE(p.ok) << p.error;
  ASSERT_EQ(p.file.events.size(), 3u);
  // The status is filled in even for events whose bytes leave it out.
  for (const auto& e : p.file.events) EXPECT_EQ(e.bytes[0], 0x95);
  EXPECT_EQ(p.file.events[1].bytes[1], 62);
  EXPECT_EQ(p.file.events[2].bytes[1], 64);
  // The meta and sysex events have delta 0, so only the two deltas of 10 add up.
  EXPECT_EQ(p.file.events[2].tick, 20u);
}

TEST(SmfReader, NothingAfterTheEndOfTrackIsRead) {
  // The last note on is still inside the chunk's stated length, so it is the end-of-track event
  // that stops the reading.
  const Bytes events = concat({event(0, {0x90, 60, 1}), endOfTrack(10), event(0, {0x90, 61, 1})});
  const Parsed p = parse(concat({header(0, 1, 480), track(events)}));
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.file.events.size(), 1u);
}

TEST(SmfReader, UnknownChunksAreSkipped) {
  Bytes alien{'X', 'F', 'I', 'H'};
  // An odd length with no padding byte: the next chunk follows straight after these 3 bytes. The
  // chunk also doesn't count towards the one track the header promises.
  put32(alien, 3);
  append(alien, {1, 2, 3});
  const Parsed p = parse(
      concat({header(0, 1, 480), alien, track(concat({event(0, {0x90, 60, 1}), endOfTrack()}))}));
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.file.events.size(), 1u);
}

TEST(SmfReader, RefusesBadFilesWithAReason) {
  const Bytes goodTrack = track(concat({event(0, {0x90, 60, 1}), endOfTrack()}));
  // Eight bytes follow the stated length of 4, so the refusal comes from that length and not from
  // a lack of data.
  Bytes shortHeader{'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0};
  Bytes lyingTrack = concat({header(0, 1, 480), {'M', 'T', 'r', 'k', 0, 0, 0, 50}, {0x00, 0x90}});
  // Here the chunk length is true, but the note on lacks its second data byte.
  Bytes eventPastTrackEnd = concat({header(0, 1, 480), track({0x00, 0x90, 60})});
  Bytes metaPastTrackEnd = concat({header(0, 1, 480), track({0x00, 0xFF, 0x01, 0x7F, 'a'})});
  // Four bytes with the top bit set make the delta time run into a fifth.
  Bytes longVlq = concat({header(0, 1, 480), track({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 1, 1})});
  const struct {
    const char* name;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a MIDI file"},
      {"RIFF", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0}, "not a MIDI file"},
      {"header cut short", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}, "truncated MIDI header"},
      {"header length 4", shortHeader, "bad MIDI header"},
      {"format 2", concat({header(2, 1, 480), goodTrack}), "format 2"},
      {"format 7", concat({header(7, 1, 480), goodTrack}), "unknown MIDI file format 7"},
      {"SMPTE", concat({header(0, 1, 0xE728), goodTrack}), "SMPTE"},
      {"zero division", concat({header(0, 1, 0), goodTrack}), "0 ticks per quarter"},
      {"missing track", concat({header(1, 2, 480), goodTrack}), "ends after 1 of the 2 tracks"},
      {"track longer than file", lyingTrack, "track 0 is truncated"},
      {"event past track end", eventPastTrackEnd, "track 0 is truncated"},
      {"meta past track end", metaPastTrackEnd, "track 0 is truncated"},
      {"five-byte number", longVlq, "longer than 4 bytes"},
      {"data without status", concat({header(0, 1, 480), track({0x00, 0x40, 0x40})}),
       "no status byte"},
      {"system common status", concat({header(0, 1, 480), track({0x00, 0xF2, 0, 0})}),
       "not allowed"},
      {"status inside a message", concat({header(0, 1, 480), track({0x00, 0x90, 60, 0x80})}),
       "should be a data byte"},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.bytes);
    EXPECT_FALSE(p.ok) << c.name;
    // Only a part of the message is compared, so the wording around it may change, but a refusal
    // for another reason still fails the test.
    EXPECT_NE(p.error.find(c.reason), std::string::npos) << c.name << ": " << p.error;
  }
}

TEST(SmfReader, EveryPrefixOfAValidFileIsHandled) {
  // Cutting a file anywhere must give an error, never a crash or a read past
  // the end (the sanitizer builds watch for that).
  const Bytes full = concat({header(1, 2, 480), track(concat({tempo(0, 400000), endOfTrack()})),
                             track(concat({event(0, {0x90, 60, 100}), event(5, {61, 100}),
                                           event(0, {0xF0, 0x02, 0x01, 0xF7}),
                                           event(100, {0xE0, 0x00, 0x40}), endOfTrack()}))});
  // Makes sure the errors below come from the cut and not from the bytes themselves.
  ASSERT_TRUE(parse(full).ok);
  // The header promises two tracks, so even a cut exactly between the two chunks is an error. n
  // stops before the full size.
  for (size_t n = 0; n < full.size(); ++n) {
    const Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
    EXPECT_FALSE(parse(cut).ok) << "prefix of " << n << " bytes";
  }
}

TEST(SmfReader, RefusesFilesThatLastTooLong) {
  // Two maximal delta times at 1 tick per quarter and the slowest tempo: about
  // 2^28 * 16.7 s each, far beyond any limit.
  const Bytes events = concat({tempo(0, 0xFFFFFF), event(0x0FFFFFFF, {0x90, 60, 1}),
                               event(0x0FFFFFFF, {0x80, 60, 0}), endOfTrack()});
  const Parsed p = parse(concat({header(0, 1, 1), track(events)}));
  EXPECT_FALSE(p.ok);
  EXPECT_NE(p.error.find("hours"), std::string::npos) << p.error;

  // Just under and just over a one-minute limit: 120 bpm, 480 ticks = 0.5 s.
  render::SmfLimits limits;
  limits.maxSeconds = 60.0;
  // 480 * 120 ticks are 120 quarters of 0.5 s, exactly 60 s, which is still allowed; one tick more
  // is refused. The end of track alone sets this length, as there are no events.
  EXPECT_TRUE(parse(concat({header(0, 1, 480), track(endOfTrack(480 * 120))}), limits).ok);
  EXPECT_FALSE(parse(concat({header(0, 1, 480), track(endOfTrack(480 * 120 + 1))}), limits).ok);
}

TEST(SmfReader, RefusesMoreEventsThanTheLimit) {
  Bytes events;
  for (int i = 0; i < 10; ++i) append(events, event(0, {0x90, 60, 1}));
  append(events, endOfTrack());
  const Bytes file = concat({header(0, 1, 480), track(events)});
  render::SmfLimits limits;
  limits.maxEvents = 10;
  // The limit is inclusive and the end-of-track event isn't counted, so ten notes pass with a
  // limit of 10.
  EXPECT_TRUE(parse(file, limits).ok);
  limits.maxEvents = 9;
  const Parsed p = parse(file, limits);
  EXPECT_FALSE(p.ok);
  EXPECT_NE(p.error.find("more than 9 events"), std::string::npos) << p.error;
}

TEST(SmfReader, TrackWithoutEndOfTrackEndsAtItsLastEvent) {
  const Parsed p = parse(concat({header(0, 1, 480), track(concat({event(960, {0x90, 60, 1})}))}));
  ASSERT_TRUE(p.ok) << p.error;
  // With no end-of-track event the last event's tick gives the length: 960 ticks are two quarters,
  // 1.0 s.
  EXPECT_EQ(p.file.lengthTicks, 960u);
  EXPECT_DOUBLE_EQ(p.file.lengthSeconds, 1.0);
}
