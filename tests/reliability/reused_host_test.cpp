// The MIDI and sound-design fuzz targets keep one plug-in per rate and
// program and make it fresh for every input. Whatever an earlier input left
// (the current record rewritten and applied, notes sounding or releasing,
// controllers and bends on every channel, the record changed by controllers
// 20 and 21, another program selected, events still queued), a fresh() host
// must sound exactly like a newly made instance.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/chunk_trailer.h"
#include "engine/program_record.h"
#include "plugin_harness.h"

namespace corvane {
namespace {

using corvane_fuzz::FuzzHost;

// An earlier input's worth of everything the MIDI and sound-design targets
// can do, ending on another program or on the same one.
void playHavoc(FuzzHost& host, bool selectsAnother) {
  // The current record rewritten and applied, as a sound-design load does.
  void* data = nullptr;
  ASSERT_EQ(host.dispatch(vst::effGetChunk, 1, 0, &data), kProgramChunkBytes);
  std::vector<unsigned char> record(static_cast<unsigned char*>(data),
                                    static_cast<unsigned char*>(data) + kRecordSize);
  ProgramRecord changed;
  std::memcpy(&changed, record.data(), sizeof changed);
  changed.windowAmount = 17;
  changed.carrierComponents[0].level = -0.7f;
  changed.lpfFreq = 3000.0f;
  changed.delayTime = 120;
  std::memcpy(record.data(), &changed, sizeof changed);
  ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, kRecordSize, record.data()), kRecordSize);

  std::vector<vst::VstMidiEvent> events;
  for (int k = 0; k < 8; ++k)
    events.push_back(corvane_fuzz::midiEvent(k * 3, 0x90, static_cast<uint8_t>(40 + 5 * k), 127));
  for (uint8_t channel : {0, 3}) {
    const auto control = static_cast<uint8_t>(0xB0 | channel);
    events.push_back(corvane_fuzz::midiEvent(5, control, 7, 30));
    events.push_back(corvane_fuzz::midiEvent(5, control, 10, 100));
    events.push_back(corvane_fuzz::midiEvent(5, control, 11, 64));
    events.push_back(corvane_fuzz::midiEvent(6, control, 101, 0));
    events.push_back(corvane_fuzz::midiEvent(6, control, 100, 0));
    events.push_back(corvane_fuzz::midiEvent(6, control, 6, 12));
    events.push_back(corvane_fuzz::midiEvent(7, static_cast<uint8_t>(0xE0 | channel), 0, 127));
  }
  events.push_back(corvane_fuzz::midiEvent(8, 0xB0, 20, 127));
  events.push_back(corvane_fuzz::midiEvent(8, 0xB0, 21, 0));
  host.sendMidiEvents(events);
  for (int b = 0; b < 6; ++b) host.render(256);
  host.sendMidi(0x80, 45, 0);
  host.render(100);
  if (selectsAnother) host.dispatch(vst::effSetProgram, 0, 7);
  host.sendMidi(0x90, 70, 90);
  host.render(300);
  host.sendMidi(0x90, 71, 90, 12);  // left in the queue
  host.render(0);
}

// What the comparison plays: notes, an expression change (the gain reads the
// channel's volume too) and a bend (it reads the bend range); the pan is left
// as the channel has it.
std::vector<float> listen(FuzzHost& host) {
  std::vector<float> heard;
  host.sendMidi(0x90, 60, 100);
  host.sendMidi(0x90, 67, 80, 40);
  host.sendMidi(0xB0, 11, 100, 100);
  host.sendMidi(0xE0, 0, 80, 200);
  for (int b = 0; b < 4; ++b) {
    host.render(256);
    heard.insert(heard.end(), host.left.begin(), host.left.begin() + 256);
    heard.insert(heard.end(), host.right.begin(), host.right.begin() + 256);
  }
  host.sendMidi(0x80, 60, 0);
  host.render(512);
  heard.insert(heard.end(), host.left.begin(), host.left.begin() + 512);
  return heard;
}

TEST(ReusedHost, MatchesAFreshInstanceWhateverCameBefore) {
  struct Case {
    float rate;
    int32_t program;
  };
  for (const Case c : {Case{44100.0f, 0}, Case{8000.0f, 3}, Case{96000.0f, 12}}) {
    FuzzHost fresh;
    fresh.dispatch(vst::effSetSampleRate, 0, 0, nullptr, c.rate);
    fresh.dispatch(vst::effSetProgram, 0, c.program);
    fresh.dispatch(vst::effMainsChanged, 0, 1);
    const std::vector<float> expected = listen(fresh);

    corvane_fuzz::ReusedHost reused(c.rate, c.program);
    for (int round = 0; round < 2; ++round) {
      playHavoc(reused.fresh(), round == 0);
      FuzzHost& host = reused.fresh();
      const std::vector<float> heard = listen(host);
      ASSERT_EQ(heard.size(), expected.size());
      for (size_t i = 0; i < heard.size(); ++i) {
        ASSERT_EQ(heard[i], expected[i]) << "rate " << c.rate << ", program " << c.program
                                         << ", round " << round << ", sample " << i;
      }
    }
  }
}

}  // namespace
}  // namespace corvane
