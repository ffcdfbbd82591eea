// Host call orders that real hosts produce and the specification of the
// interface does not forbid: audio before resume or before the first sample
// rate, state restored before the sample rate, blocks of 0 or negative length,
// block sizes that change every call, rate changes while resumed, odd rates,
// and closing without suspending. After each order the plug-in must still be
// healthy: a rate, a program and a note give finite, audible sound and the
// bank still carries its headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/chunk_trailer.h"
#include "engine/program_record.h"
#include "plugin_harness.h"

namespace corvane {
namespace {

using corvane_fuzz::FuzzHost;

// Peaks must exceed this strictly. A NaN from peakOf fails the same comparison, so a non-finite
// block never counts as audible.
constexpr float kAudible = 1e-3f;

// Index 0 asks for the whole bank, where 1 would ask for the current program only. The bytes are
// copied out so that the result doesn't depend on the plug-in's buffer. A null pointer or a size
// of 0 or less gives an empty vector, which the size check in expectHealthy then reports.
std::vector<unsigned char> bankOf(FuzzHost& host) {
  void* data = nullptr;
  const intptr_t size = host.dispatch(vst::effGetChunk, 0, 0, &data);
  const auto* bytes = static_cast<const unsigned char*>(data);
  return size > 0 && bytes != nullptr ? std::vector<unsigned char>(bytes, bytes + size)
                                      : std::vector<unsigned char>{};
}

// Peak of `blocks` blocks of `frames`, or NaN as soon as a sample is not finite.
float peakOf(FuzzHost& host, int blocks, int32_t frames) {
  float peak = 0.0f;
  for (int b = 0; b < blocks; ++b) {
    host.render(frames);
    // This has to come before the maximum: comparisons with NaN are false, so std::max would keep
    // the old peak and drop the bad sample.
    if (!host.lastRenderFinite(frames)) return std::numeric_limits<float>::quiet_NaN();
    for (int32_t i = 0; i < frames; ++i) {
      peak = std::max({peak, std::fabs(host.left[i]), std::fabs(host.right[i])});
    }
  }
  return peak;
}

// What a host does once it behaves: rate, another program then the first one
// (so program 0 is applied afresh at this rate), resume, one note.
void expectHealthy(FuzzHost& host) {
  // The steps may have left the plug-in resumed or suspended, so suspending first gives every case
  // the same starting point for the rate change.
  host.dispatch(vst::effMainsChanged, 0, 0);
  host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  host.dispatch(vst::effSetProgram, 0, 1);
  host.dispatch(vst::effSetProgram, 0, 0);
  host.dispatch(vst::effMainsChanged, 0, 1);
  EXPECT_EQ(host.dispatch(vst::effGetProgram), 0);
  host.sendMidi(0x90, 60, 100);
  // 8 x 1024 frames is about 186 ms at 44.1 kHz, which leaves a slow attack some time to become
  // audible.
  const float peak = peakOf(host, 8, 1024);
  EXPECT_TRUE(std::isfinite(peak));
  EXPECT_GT(peak, kAudible);
  host.sendMidi(0x80, 60, 0);

  const std::vector<unsigned char> bank = bankOf(host);
  // Fatal on purpose: with a short or empty bank the copies in the loop below would read past its
  // end.
  ASSERT_EQ(bank.size(), static_cast<size_t>(kBankChunkBytes));
  for (int p = 0; p < kNumPrograms; ++p) {
    ProgramRecord record;
    std::memcpy(&record, bank.data() + p * kRecordSize, sizeof record);
    EXPECT_EQ(record.recordFormat, kRecordFormat) << "program " << p;
    EXPECT_EQ(record.recordSize, kRecordSize) << "program " << p;
    // The check field is the bitwise complement of the size, so a header filled with one repeated
    // value, such as zeros, can't satisfy both expectations.
    EXPECT_EQ(record.recordSizeCheck, ~kRecordSize) << "program " << p;
    EXPECT_EQ(std::strncmp(record.magic, "quv417(Corvane)", kMagicLength), 0) << "program " << p;
  }
}

// Each case gets a new host, so its steps must set any rate or resume they rely on. They may leave
// the host in any state, since expectHealthy sets it up again. Names must stay distinct once other
// characters become underscores.
struct OrderCase {
  const char* name;
  std::function<void(FuzzHost&)> steps;
};

// Taken from a separate, untouched instance, and returned as a copy that outlives it.
std::vector<unsigned char> factoryBank() {
  FuzzHost other;
  return bankOf(other);
}

const OrderCase kOrders[] = {
    {"audio before resume and before any rate",
     [](FuzzHost& h) {
       h.sendMidi(0x90, 64, 90);
       h.render(512);
       h.render(1);
     }},
    {"resumed audio before any rate",
     [](FuzzHost& h) {
       h.dispatch(vst::effMainsChanged, 0, 1);
       h.sendMidi(0x90, 64, 90);
       h.render(512);
       h.sendMidi(0x80, 64, 0);
       h.render(4096);
     }},
    {"state restored before the first rate",
     [](FuzzHost& h) {
       std::vector<unsigned char> bank = factoryBank();
       EXPECT_EQ(h.dispatch(vst::effSetChunk, 0, static_cast<intptr_t>(bank.size()), bank.data()),
                 static_cast<intptr_t>(bank.size()));
       // Selected before the writes, so they are made with program 5 current and not program 0,
       // which expectHealthy plays.
       h.dispatch(vst::effSetProgram, 0, 5);
       for (int32_t i = 0; i < 6; ++i) h.effect->setParameter(h.effect, i, 0.3f);
       char text[vst::kVstMaxParamStrLen + 1];
       h.dispatch(vst::effGetParamDisplay, 4, 0, text);
     }},
    {"blocks of zero and negative length keep their events",
     [](FuzzHost& h) {
       h.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
       h.dispatch(vst::effMainsChanged, 0, 1);
       // The event sits at frame 3, which an empty block never reaches, so it has to stay queued
       // until a block with frames arrives.
       h.sendMidi(0x90, 60, 100, 3);
       h.render(0);
       h.render(-1);
       // The smallest int32_t has no positive counterpart, so code that negates the length would
       // overflow here.
       h.render(std::numeric_limits<int32_t>::min());
       EXPECT_GT(peakOf(h, 2, 1024), kAudible) << "the note queued before the empty blocks";
     }},
    {"block size changes every call",
     [](FuzzHost& h) {
       h.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
       h.dispatch(vst::effMainsChanged, 0, 1);
       // Jumps between extremes and lands on both sides of 1024 and 4096, the places where an
       // off-by-one in splitting a block would show.
       const int32_t sizes[] = {1, 4096, 7, 1024, 1025, 2, 4095, 64, 3000, 1};
       for (int32_t frames : sizes) {
         h.dispatch(vst::effSetBlockSize, 0, frames);
         // Half the block is always inside it: 4096 frames give note 56 at frame 2048, and 1 frame
         // gives note 41 at frame 0.
         h.sendMidi(0x90, static_cast<uint8_t>(40 + frames % 40), 80, frames / 2);
         h.render(frames);
         EXPECT_TRUE(h.lastRenderFinite(frames)) << frames << " frames";
       }
     }},
    {"rate changed while resumed and playing",
     [](FuzzHost& h) {
       h.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
       h.dispatch(vst::effMainsChanged, 0, 1);
       h.sendMidi(0x90, 60, 100);
       h.render(1024);
       // No suspend and no note-off come first, so the held note has to carry on across the new
       // rate.
       h.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 96000.0f);
       h.render(1024);
       EXPECT_TRUE(h.lastRenderFinite(1024));
       h.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 22050.0f);
       h.render(1024);
       EXPECT_TRUE(h.lastRenderFinite(1024));
     }},
    {"rates no host should send",
     [](FuzzHost& h) {
       h.dispatch(vst::effMainsChanged, 0, 1);
       // Nothing is checked inside this loop; expectHealthy judges whether a rate left damage. The
       // notes run from 20 to 110, within the MIDI range.
       for (uint8_t choice = 0; choice < 11; ++choice) {
         h.dispatch(vst::effSetSampleRate, 0, 0, nullptr, corvane_fuzz::pickOddSampleRate(choice));
         h.sendMidi(0x90, static_cast<uint8_t>(20 + 9 * choice), 127);
         h.render(700);
       }
     }},
    {"suspend between the events and the block",
     [](FuzzHost& h) {
       h.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
       h.dispatch(vst::effMainsChanged, 0, 1);
       h.sendMidi(0x90, 60, 100);
       h.dispatch(vst::effMainsChanged, 0, 0);
       // Rendering while suspended must not use up the queued note 60. Note 62 is refused below,
       // so the sound after resuming can only come from note 60.
       h.render(256);
       EXPECT_EQ(h.sendMidi(0x90, 62, 100), 0) << "no events are taken while suspended";
       h.dispatch(vst::effMainsChanged, 0, 1);
       EXPECT_GT(peakOf(h, 2, 1024), kAudible) << "the note queued before the suspend";
     }},
    {"program and parameter changes between blocks on the audio thread",
     [](FuzzHost& h) {
       h.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
       h.dispatch(vst::effMainsChanged, 0, 1);
       for (int b = 0; b < 40; ++b) {
         if (b % 4 == 0) h.sendMidi(0x90, static_cast<uint8_t>(50 + b), 100);
         // Forty blocks go through programs 0 to 19 twice. The parameter and value cycles have
         // other lengths, so the second pass differs: program 0 gets parameter 0 at 0.0 in block
         // 0, then parameter 2 at 0.9 in block 20.
         h.dispatch(vst::effSetProgram, 0, b % 20);
         h.effect->setParameter(h.effect, b % 6, static_cast<float>(b % 11) / 10.0f);
         h.render(97);
         EXPECT_TRUE(h.lastRenderFinite(97)) << "block " << b;
       }
     }},
};

class HostOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(HostOrder, LeavesThePluginHealthy) {
  FuzzHost host;  // closed without a suspend when the test ends
  // A failed EXPECT in the steps doesn't end the test, so the health check still runs.
  GetParam().steps(host);
  expectHealthy(host);
}

INSTANTIATE_TEST_SUITE_P(Orders, HostOrder, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                           // GoogleTest needs unique names without spaces, so "block size changes
                           // every call" becomes "block_size_changes_every_call".
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(*c) ? *c : '_';
                           return name;
                         });

}  // namespace
}  // namespace corvane
