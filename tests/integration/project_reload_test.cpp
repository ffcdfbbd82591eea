// A saved project reloaded the way real hosts reload it, through the entry
// point and in the host's own call order, must sound exactly as it did when
// it was saved: the restored records are re-applied, not merely stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/plugin_host.h"

namespace corvane::testing {
namespace {

constexpr int32_t kRecordBytes = 328;
constexpr size_t kWindowOffset = 76;
constexpr size_t kCarrierOffset = 100;       // the first carrier component
constexpr size_t kComponentLevelOffset = 4;  // after kind, repeats and padding
constexpr size_t kBandFreqOffset = 80;
constexpr int32_t kHeldBlocks = 16;  // of the phrase, in the host's 512-frame blocks

struct SavedProject {
  std::vector<unsigned char> bank;
  std::vector<unsigned char> program;
  std::vector<float> parameters;
  int32_t programNumber;
  std::vector<float> sound;
};

// A project as a user leaves it: the current program's record changed
// beyond what the parameters reach (another carrier level and band filter,
// as a sound-design file or a preset would), then Window and Modulation moved.
SavedProject editAndSave(int32_t programNumber) {
  PluginInstance plugin(builtPlugin().entry("VSTPluginMain"));
  SavedProject saved{};
  if (plugin.effect == nullptr) return saved;
  plugin.dispatch(vst::effOpen);
  plugin.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  plugin.dispatch(vst::effSetBlockSize, 0, 512);
  plugin.dispatch(vst::effSetProgram, 0, programNumber);
  std::vector<unsigned char> record = plugin.chunk(true);
  float level = 0.0f;
  std::memcpy(&level, &record[kCarrierOffset + kComponentLevelOffset], sizeof level);
  level = level * 0.5f + 0.25f;
  std::memcpy(&record[kCarrierOffset + kComponentLevelOffset], &level, sizeof level);
  const float band = 2400.0f;
  std::memcpy(&record[kBandFreqOffset], &band, sizeof band);
  EXPECT_EQ(plugin.restore(record, true), kRecordBytes);
  plugin.effect->setParameter(plugin.effect, 0, 0.3f);  // Window
  plugin.effect->setParameter(plugin.effect, 1, 0.7f);  // Modulation

  saved.bank = plugin.chunk(false);
  saved.program = plugin.chunk(true);
  for (int32_t i = 0; i < plugin.effect->numParams; ++i) {
    plugin.effect->getParameter(plugin.effect, (i + 1) % plugin.effect->numParams);
    saved.parameters.push_back(plugin.effect->getParameter(plugin.effect, i));
  }
  saved.programNumber = static_cast<int32_t>(plugin.dispatch(vst::effGetProgram));
  EXPECT_EQ(static_cast<int8_t>(saved.program[kWindowOffset]), 30);
  plugin.dispatch(vst::effMainsChanged, 0, 1);
  saved.sound = plugin.playPhrase(kHeldBlocks);
  return saved;
}

enum class Order { ardour, chunkOnly };

// Ardour's reload: parameters first (into whatever program is current), the
// program number, then the chunk, and resumes on either side.
void reloadLikeArdour(PluginInstance& plugin, const SavedProject& saved, bool programChunk) {
  plugin.dispatch(vst::effOpen);
  plugin.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  plugin.dispatch(vst::effSetBlockSize, 0, 512);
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
            programChunk ? kRecordBytes : kRecordBytes * 20);
  plugin.dispatch(vst::effMainsChanged, 0, 1);
  plugin.dispatch(vst::effMainsChanged, 0, 1);
}

// A host that restores nothing but the chunk. A bank does not carry the
// program number, so for a bank whose current program is not 0 the host
// selects it first; a program chunk lands in whatever program is current.
void reloadChunkOnly(PluginInstance& plugin, const SavedProject& saved, bool programChunk) {
  plugin.dispatch(vst::effOpen);
  plugin.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  if (!programChunk && saved.programNumber != 0)
    plugin.dispatch(vst::effSetProgram, 0, saved.programNumber);
  EXPECT_EQ(plugin.restore(programChunk ? saved.program : saved.bank, programChunk),
            programChunk ? kRecordBytes : kRecordBytes * 20);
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

TEST_P(ProjectReload, SoundsExactlyAsSaved) {
  const ReloadCase& c = GetParam();
  ASSERT_TRUE(builtPlugin().loaded()) << builtPlugin().path();
  const SavedProject saved = editAndSave(c.programNumber);
  ASSERT_FALSE(saved.sound.empty());
  bool audible = false;
  for (float s : saved.sound) audible = audible || s != 0.0f;
  ASSERT_TRUE(audible) << "the phrase rendered silence; the comparison would prove nothing";

  PluginInstance fresh(builtPlugin().entry("VSTPluginMain"));
  ASSERT_NE(fresh.effect, nullptr);
  if (c.order == Order::ardour) {
    reloadLikeArdour(fresh, saved, c.programChunk);
  } else {
    reloadChunkOnly(fresh, saved, c.programChunk);
  }
  const std::vector<float> replay = fresh.playPhrase(kHeldBlocks);
  ASSERT_EQ(replay.size(), saved.sound.size());
  size_t differing = 0;
  float largest = 0.0f;
  for (size_t i = 0; i < replay.size(); ++i) {
    if (std::memcmp(&replay[i], &saved.sound[i], sizeof(float)) != 0) ++differing;
    const float d =
        replay[i] > saved.sound[i] ? replay[i] - saved.sound[i] : saved.sound[i] - replay[i];
    if (d > largest) largest = d;
  }
  EXPECT_EQ(differing, 0u) << "largest difference " << largest;
}

INSTANTIATE_TEST_SUITE_P(
    HostOrders, ProjectReload,
    ::testing::Values(ReloadCase{"ardour_bank_program_0", 0, false, Order::ardour},
                      ReloadCase{"ardour_bank_program_12", 12, false, Order::ardour},
                      ReloadCase{"ardour_program_chunk_program_0", 0, true, Order::ardour},
                      ReloadCase{"ardour_program_chunk_program_12", 12, true, Order::ardour},
                      ReloadCase{"chunk_only_bank_program_0", 0, false, Order::chunkOnly},
                      ReloadCase{"chunk_only_bank_program_12", 12, false, Order::chunkOnly},
                      ReloadCase{"chunk_only_program_chunk_program_0", 0, true, Order::chunkOnly},
                      ReloadCase{"chunk_only_program_chunk_program_12", 12, true,
                                 Order::chunkOnly}),
    [](const ::testing::TestParamInfo<ReloadCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing
