// The LV2 backend's own pieces, without a plug-in: the MIDI sequence a block
// hands over, the URID map, and how a host value lands on a control.
#include <gtest/gtest.h>

#include <lv2/atom/util.h>

#include <cmath>
#include <vector>

#include "corvane-render/lv2/atom_buffers.h"
#include "corvane-render/lv2/plugin_ports.h"
#include "corvane-render/lv2/urid_map.h"

using namespace render;

namespace {

// The packer takes its URIDs as arguments, so any two different numbers will do and no map is
// needed.
constexpr LV2_URID kSequence = 7, kMidi = 9;

struct Seen {
  int64_t frame;
  std::vector<uint8_t> bytes;
  // The comparison lets whole vectors be checked at once, frame and bytes together.
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> read(const LV2_Atom_Sequence* sequence) {
  std::vector<Seen> out;
  // The macro walks by the size in the sequence's header and steps over the padding between
  // events. The MIDI bytes start right after each event's header, and body.size counts them
  // without padding.
  LV2_ATOM_SEQUENCE_FOREACH(sequence, ev) {
    EXPECT_EQ(ev->body.type, kMidi);
    const auto* data = reinterpret_cast<const uint8_t*>(ev + 1);
    out.push_back({ev->time.frames, std::vector<uint8_t>(data, data + ev->body.size)});
  }
  return out;
}

PluginPort control(float minimum, float maximum) {
  PluginPort p;
  p.kind = PortKind::controlIn;
  p.minimum = minimum;
  p.maximum = maximum;
  // NAN means that the plug-in states no default. Passing NAN as minimum and maximum means no
  // range in the same way.
  p.defaultValue = NAN;
  return p;
}

}  // namespace

TEST(Lv2MidiSequence, EventsAtTheirFramesWithTheirOwnLengths) {
  AtomBuffer buffer;
  // Frames count from the start of the file. With the block starting at 1000 and 256 frames long,
  // 1255 becomes 255, the last frame inside.
  const std::vector<ScheduledEvent> events{
      ScheduledEvent{1000, {0x90, 60, 100}}, ScheduledEvent{1000, {0xC3, 5, 0}},
      ScheduledEvent{1003, {0xD0, 40, 0}}, ScheduledEvent{1255, {0xE1, 0, 64}}};
  const LV2_Atom_Sequence* s =
      packMidiSequence(buffer, kSequence, kMidi, events.data(), events.size(), 1000, 256);
  EXPECT_EQ(s->atom.type, kSequence);
  EXPECT_EQ(s->body.unit, 0u);  // frames
  EXPECT_EQ(read(s), (std::vector<Seen>{{0, {0x90, 60, 100}},
                                        {0, {0xC3, 5}},  // program change: two bytes
                                        {3, {0xD0, 40}},
                                        {255, {0xE1, 0, 64}}}));
  // An empty block gives an empty sequence, in the same buffer.
  EXPECT_TRUE(read(packMidiSequence(buffer, kSequence, kMidi, nullptr, 0, 0, 64)).empty());
}

TEST(Lv2MidiSequence, GrowsForADenseBlockAndKeepsStampsInside) {
  AtomBuffer buffer;
  std::vector<ScheduledEvent> events;
  // The stamps run from 40 to 89, inside the block of 32 to 95. Changing the first to 10 and the
  // last to 200 keeps them in order.
  for (int i = 0; i < 5000; ++i)
    events.push_back({40 + i / 100, {0xB0, 7, static_cast<uint8_t>(i % 128)}});
  // A stamp before the block (an event the host is late with) and one past
  // its end land on its first and last frame, as VST 2.4's delta does.
  events.front().frame = 10;
  events.back().frame = 200;
  const std::vector<Seen> seen =
      read(packMidiSequence(buffer, kSequence, kMidi, events.data(), events.size(), 32, 64));
  // Growing must not drop events, and clamping must not either: 10 becomes 0, and 200 - 32 = 168
  // becomes 63.
  ASSERT_EQ(seen.size(), events.size());
  EXPECT_EQ(seen.front().frame, 0);
  EXPECT_EQ(seen.back().frame, 63);
  // An event deep in the list, with data byte 97, shows that the contents survive the growth too.
  EXPECT_EQ(seen[4321].bytes, (std::vector<uint8_t>{0xB0, 7, 4321 % 128}));
}

TEST(Lv2MidiSequence, MessageLengthsByStatus) {
  const struct {
    uint8_t status;
    uint32_t size;
  } cases[] = {{0x80, 3}, {0x9F, 3}, {0xA0, 3}, {0xB5, 3}, {0xC0, 2}, {0xCF, 2}, {0xD7, 2},
               {0xE0, 3}, {0xF0, 1}, {0xF1, 2}, {0xF2, 3}, {0xF3, 2}, {0xF8, 1}, {0x40, 1}};
  // The status is printed as a number, since a uint8_t would come out as a character. The last
  // case, 0x40, is no status byte and counts as one byte.
  for (const auto& c : cases) EXPECT_EQ(midiMessageSize(c.status), c.size) << int(c.status);
}

TEST(Lv2OutputAtom, OffersTheWholeBufferAsAChunk) {
  AtomBuffer buffer;
  // The space is reserved first, because clearing offers the capacity that the buffer has at that
  // moment.
  reserveAtomBuffer(buffer, 100);
  clearOutputAtom(buffer, 3);
  EXPECT_EQ(buffer.sequence()->atom.type, 3u);
  // An atom's size leaves out its own header, so the two together must fill the buffer exactly.
  EXPECT_EQ(buffer.sequence()->atom.size + sizeof(LV2_Atom), buffer.capacity());
  EXPECT_GE(buffer.capacity(), 100u);
}

TEST(Lv2UridMap, OneNumberPerUriBothWays) {
  UridMap urids;
  initUridMap(urids);
  const LV2_URID a = urids.map.map(urids.map.handle, "urn:a");
  const LV2_URID b = urids.map.map(urids.map.handle, "urn:b");
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(urids.map.map(urids.map.handle, "urn:a"), a);
  // The pointer is taken before a thousand more URIs are added, so the map must not move its
  // strings when it grows.
  const char* text = urids.unmap.unmap(urids.unmap.handle, a);
  for (int i = 0; i < 1000; ++i) mapUri(urids, ("urn:more:" + std::to_string(i)).c_str());
  EXPECT_STREQ(text, "urn:a");  // still where it was after many more
  EXPECT_STREQ(unmapUri(urids, b), "urn:b");
  // Null, 0 and a number never handed out have no partner. 0 is the answer for no URID, which is
  // why a real URI must not get it.
  EXPECT_EQ(mapUri(urids, nullptr), 0u);
  EXPECT_EQ(unmapUri(urids, 0), nullptr);
  EXPECT_EQ(unmapUri(urids, 5000), nullptr);
}

TEST(Lv2Controls, HostValuesAcrossTheRange) {
  PluginPort linear = control(-80.0f, 100.0f);
  PluginPort stepped = control(0.0f, 19.0f);
  stepped.integer = true;
  PluginPort toggle = control(0.0f, 1.0f);
  toggle.toggled = true;
  PluginPort rangeless = control(NAN, NAN);
  PluginPort logarithmic = control(10.0f, 1500.0f);
  logarithmic.logarithmic = true;
  // Halfway from -80 to 100 is -80 + 0.5 * 180 = 10. Stepped controls round to the nearest: 0.47 *
  // 19 = 8.93 gives 9. A control without a range takes the host value as it is.
  const struct {
    const PluginPort* port;
    float host, expected;
  } cases[] = {
      {&linear, 0.0f, -80.0f},      {&linear, 0.5f, 10.0f},  {&linear, 1.0f, 100.0f},
      {&stepped, 0.5f, 10.0f},      {&stepped, 0.47f, 9.0f}, {&stepped, 1.0f, 19.0f},
      {&toggle, 0.49f, 0.0f},       {&toggle, 0.51f, 1.0f},  {&rangeless, 0.25f, 0.25f},
      {&logarithmic, 0.5f, 755.0f},  // the range is linear whatever the slider's shape
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(controlValue(*c.port, c.host), c.expected) << c.host;
  }
}

TEST(Lv2Controls, StartFromTheDefaultInsideTheRange) {
  PluginPort p = control(2.0f, 8.0f);
  // The default is used when there is one, held inside the range, so 50 becomes 8. With neither
  // default nor range the start is 0.
  EXPECT_EQ(startValue(p), 2.0f);  // no default: the minimum
  p.defaultValue = 5.0f;
  EXPECT_EQ(startValue(p), 5.0f);
  p.defaultValue = 50.0f;
  EXPECT_EQ(startValue(p), 8.0f);
  EXPECT_EQ(startValue(control(NAN, NAN)), 0.0f);
}
