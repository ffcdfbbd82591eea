// A saved project reloaded the way real hosts reload it, through the entry
// point and in the host's own call order, must sound exactly as it did when
// it was saved: the restored records are re-applied, not merely stored, and
// the live filters the host set travel in the chunk's trailer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/chunk_trailer.h"
#include "corvane-render/event_schedule.h"
#include "corvane-render/file_io.h"
#include "corvane-render/smf_reader.h"
#include "support/plugin_host.h"

namespace corvane::testing {
namespace {

constexpr size_t kWindowOffset = 76;
constexpr size_t kCarrierOffset = 100;       // the first carrier component
constexpr size_t kComponentLevelOffset = 4;  // after kind, repeats and padding
constexpr size_t kBandFreqOffset = 80;
constexpr int kRate = 44100;
constexpr int kHostBlock = 512;

struct SavedProject {
  std::vector<unsigned char> bank;
  std::vector<unsigned char> program;
  std::vector<float> parameters;
  int32_t programNumber = 0;
};

// The example MIDI files, each scheduled at the test's rate.
struct Example {
  std::string name;
  std::vector<render::ScheduledEvent> events;
  int64_t musicFrames = 0;
};

const std::vector<Example>& examples() {
  static const std::vector<Example> all = [] {
    std::vector<Example> found;
    const std::filesystem::path folder = std::filesystem::path(CORVANE_SOURCE_DIR) / "examples";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".mid") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
      std::vector<uint8_t> bytes;
      render::SmfFile file;
      std::string error;
      if (!render::readFile(path.string(), size_t{1} << 20, render::ExitCode::input, bytes).ok() ||
          !render::parseSmf(bytes.data(), bytes.size(), file, error)) {
        ADD_FAILURE() << path << ": " << error;
        continue;
      }
      found.push_back({path.filename().string(), render::scheduleEvents(file, kRate),
                       render::secondsToFrame(file.lengthSeconds, kRate)});
    }
    return found;
  }();
  return all;
}

// The example through the resumed plug-in in the host's blocks, each block's
// events at their offsets, with a second of tail; both outputs, one after
// the other per block.
std::vector<float> play(PluginInstance& plugin, const Example& example) {
  const int64_t frames = example.musicFrames + kRate;
  std::vector<float> out;
  size_t next = 0;
  for (int64_t start = 0; start < frames; start += kHostBlock) {
    const auto length = static_cast<int32_t>(std::min<int64_t>(kHostBlock, frames - start));
    EventList events;
    for (; next < example.events.size() && example.events[next].frame < start + length; ++next) {
      const render::ScheduledEvent& e = example.events[next];
      events.midi(static_cast<int32_t>(std::max<int64_t>(e.frame - start, 0)), e.bytes[0],
                  e.bytes[1], e.bytes[2]);
    }
    plugin.dispatch(vst::effProcessEvents, 0, 0, events.get());
    const PluginInstance::Audio audio = plugin.render(length, length);
    out.insert(out.end(), audio.first.begin(), audio.first.end());
    out.insert(out.end(), audio.second.begin(), audio.second.end());
  }
  return out;
}

// A project as a user leaves it: the current program's record changed
// beyond what the parameters reach (another carrier level and band filter,
// as a sound-design file or a preset would), Window and Modulation moved,
// and the live high-pass and low-pass set through the host.
SavedProject editAndSave(PluginInstance& plugin, int32_t programNumber) {
  SavedProject saved;
  plugin.dispatch(vst::effOpen);
  plugin.dispatch(vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
  plugin.dispatch(vst::effSetBlockSize, 0, kHostBlock);
  plugin.dispatch(vst::effSetProgram, 0, programNumber);
  std::vector<unsigned char> record = plugin.chunk(true);
  float level = 0.0f;
  std::memcpy(&level, &record[kCarrierOffset + kComponentLevelOffset], sizeof level);
  level = level * 0.5f + 0.25f;
  std::memcpy(&record[kCarrierOffset + kComponentLevelOffset], &level, sizeof level);
  const float band = 2400.0f;
  std::memcpy(&record[kBandFreqOffset], &band, sizeof band);
  EXPECT_EQ(plugin.restore(record, true), kProgramChunkBytes);
  plugin.effect->setParameter(plugin.effect, 0, 0.3f);   // Window
  plugin.effect->setParameter(plugin.effect, 1, 0.7f);   // Modulation
  plugin.effect->setParameter(plugin.effect, 4, 0.3f);   // HPF, 457 Hz
  plugin.effect->setParameter(plugin.effect, 5, 0.25f);  // LPF, 6500 Hz

  saved.bank = plugin.chunk(false);
  saved.program = plugin.chunk(true);
  for (int32_t i = 0; i < plugin.effect->numParams; ++i) {
    plugin.effect->getParameter(plugin.effect, (i + 1) % plugin.effect->numParams);
    saved.parameters.push_back(plugin.effect->getParameter(plugin.effect, i));
  }
  saved.programNumber = static_cast<int32_t>(plugin.dispatch(vst::effGetProgram));
  EXPECT_EQ(static_cast<int8_t>(saved.program[kWindowOffset]), 30);
  plugin.dispatch(vst::effMainsChanged, 0, 1);
  return saved;
}

enum class Order { ardour, chunkOnly };

// Ardour's reload: parameters first (into whatever program is current), the
// program number, then the chunk, and resumes on either side.
void reloadLikeArdour(PluginInstance& plugin, const SavedProject& saved, bool programChunk) {
  plugin.dispatch(vst::effOpen);
  plugin.dispatch(vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
  plugin.dispatch(vst::effSetBlockSize, 0, kHostBlock);
  char bypass[] = "bypass";
  plugin.dispatch(vst::effCanDo, 0, 0, bypass);
  plugin.dispatch(vst::effSetBypass, 0, 0);
  for (size_t i = 0; i < saved.parameters.size(); ++i)
    plugin.effect->setParameter(plugin.effect, static_cast<int32_t>(i), saved.parameters[i]);
  plugin.dispatch(vst::effMainsChanged, 0, 1);
  plugin.dispatch(vst::effBeginSetProgram);
  plugin.dispatch(vst::effSetProgram, 0, saved.programNumber);
  plugin.dispatch(vst::effEndSetProgram);
  EXPECT_EQ(plugin.restore(programChunk ? saved.program : saved.bank, programChunk),
            programChunk ? kProgramChunkBytes : kBankChunkBytes);
  plugin.dispatch(vst::effMainsChanged, 0, 1);
  plugin.dispatch(vst::effMainsChanged, 0, 1);
}

// A host that restores nothing but the chunk. A bank does not carry the
// program number, so for a bank whose current program is not 0 the host
// selects it first; a program chunk lands in whatever program is current.
void reloadChunkOnly(PluginInstance& plugin, const SavedProject& saved, bool programChunk) {
  plugin.dispatch(vst::effOpen);
  plugin.dispatch(vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
  if (!programChunk && saved.programNumber != 0)
    plugin.dispatch(vst::effSetProgram, 0, saved.programNumber);
  EXPECT_EQ(plugin.restore(programChunk ? saved.program : saved.bank, programChunk),
            programChunk ? kProgramChunkBytes : kBankChunkBytes);
  plugin.dispatch(vst::effMainsChanged, 0, 1);
}

struct ReloadCase {
  const char* name;
  int32_t programNumber;
  bool programChunk;
  Order order;
};

void PrintTo(const ReloadCase& c, std::ostream* out) { *out << c.name; }

class ProjectReload : public ::testing::TestWithParam<ReloadCase> {};

TEST_P(ProjectReload, SoundsExactlyAsSavedOnEveryExample) {
  const ReloadCase& c = GetParam();
  ASSERT_TRUE(builtPlugin().loaded()) << builtPlugin().path();
  ASSERT_FALSE(examples().empty());
  for (const Example& example : examples()) {
    SCOPED_TRACE(example.name);
    // Each example from the saved state: one instance saves and plays on, a
    // fresh one reloads what it saved and plays the same.
    PluginInstance original(builtPlugin().entry("VSTPluginMain"));
    ASSERT_NE(original.effect, nullptr);
    const SavedProject saved = editAndSave(original, c.programNumber);
    const std::vector<float> sound = play(original, example);
    ASSERT_TRUE(std::any_of(sound.begin(), sound.end(), [](float s) { return s != 0.0f; }))
        << "the example rendered silence; the comparison would prove nothing";

    PluginInstance fresh(builtPlugin().entry("VSTPluginMain"));
    ASSERT_NE(fresh.effect, nullptr);
    if (c.order == Order::ardour) {
      reloadLikeArdour(fresh, saved, c.programChunk);
    } else {
      reloadChunkOnly(fresh, saved, c.programChunk);
    }
    const std::vector<float> replay = play(fresh, example);
    ASSERT_EQ(replay.size(), sound.size());
    size_t differing = 0;
    float largest = 0.0f;
    for (size_t i = 0; i < replay.size(); ++i) {
      if (std::memcmp(&replay[i], &sound[i], sizeof(float)) != 0) ++differing;
      largest =
          std::max(largest, replay[i] > sound[i] ? replay[i] - sound[i] : sound[i] - replay[i]);
    }
    EXPECT_EQ(differing, 0u) << "largest difference " << largest;
  }
}

INSTANTIATE_TEST_SUITE_P(
    HostOrders, ProjectReload,
    ::testing::Values(ReloadCase{"ardour_bank_program_0", 0, false, Order::ardour},
                      ReloadCase{"ardour_bank_program_9", 9, false, Order::ardour},
                      ReloadCase{"ardour_bank_program_12", 12, false, Order::ardour},
                      ReloadCase{"ardour_program_chunk_program_0", 0, true, Order::ardour},
                      ReloadCase{"ardour_program_chunk_program_9", 9, true, Order::ardour},
                      ReloadCase{"ardour_program_chunk_program_12", 12, true, Order::ardour},
                      ReloadCase{"chunk_only_bank_program_0", 0, false, Order::chunkOnly},
                      ReloadCase{"chunk_only_bank_program_9", 9, false, Order::chunkOnly},
                      ReloadCase{"chunk_only_bank_program_12", 12, false, Order::chunkOnly},
                      ReloadCase{"chunk_only_program_chunk_program_0", 0, true, Order::chunkOnly},
                      ReloadCase{"chunk_only_program_chunk_program_9", 9, true, Order::chunkOnly},
                      ReloadCase{"chunk_only_program_chunk_program_12", 12, true,
                                 Order::chunkOnly}),
    [](const ::testing::TestParamInfo<ReloadCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing
