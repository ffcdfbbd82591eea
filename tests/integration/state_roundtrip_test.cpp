// The whole state through the built plug-in, as a host stores and restores a
// project: bank and program chunks, program number and parameters, and the
// sound that follows from them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/chunk_trailer.h"
#include "support/plugin_host.h"

namespace {

using corvane::testing::builtPlugin;
using corvane::testing::PluginInstance;

// One instance with the state operations a host uses to save and load projects.
class HostedPlugin : public PluginInstance {
 public:
  // On failure the object still exists with a null effect, and the other members use that effect
  // unchecked, so a test has to assert loaded() first. On success the instance is opened and
  // configured but left suspended; play() resumes it.
  HostedPlugin() : PluginInstance(builtPlugin().entry("VSTPluginMain")) {
    if (effect == nullptr) return;
    dispatch(vst::effOpen);
    dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(vst::effSetBlockSize, 0, 512);
  }

  bool loaded() const { return effect != nullptr; }

  void selectProgram(int32_t p) { dispatch(vst::effSetProgram, 0, p); }
  int32_t program() { return static_cast<int32_t>(dispatch(vst::effGetProgram)); }
  void setParameter(int32_t i, float v) { effect->setParameter(effect, i, v); }
  std::string programName(int32_t p) {
    // Zeroed first, so a program the plug-in gives no name for reads as an empty string instead of
    // stray bytes.
    char text[64] = {};
    dispatch(vst::effGetProgramNameIndexed, p, 0, text);
    return text;
  }
  std::vector<float> parameters() {
    std::vector<float> values;
    for (int32_t i = 0; i < effect->numParams; ++i)
      values.push_back(effect->getParameter(effect, i));
    return values;
  }

  // A short phrase: three notes held, then released.
  std::vector<float> play() {
    // Resuming before and suspending after puts the saved and the restored instance through the
    // same cycle, so their outputs can be compared sample by sample.
    dispatch(vst::effMainsChanged, 0, 1);
    std::vector<float> out = playPhrase(12);
    dispatch(vst::effMainsChanged, 0, 0);
    return out;
  }
};

// Sets up a project: edited parameters, a program copied into another slot.
void editProject(HostedPlugin& plugin) {
  // Leaves program 4 current, with program 9 a copy of its record except for parameter 0, which is
  // 0.9 there and set from 0.25 in program 4. The tests rely on both: they expect program 4, and
  // equal names for 4 and 9.
  plugin.selectProgram(4);
  plugin.setParameter(0, 0.25f);
  plugin.setParameter(1, 0.6f);
  plugin.setParameter(2, 0.8f);
  plugin.setParameter(3, 0.1f);
  std::vector<unsigned char> edited = plugin.chunk(true);
  plugin.selectProgram(9);
  // A program chunk lands in whichever program is current, so 9 has to be selected before this.
  ASSERT_EQ(plugin.restore(edited, true), corvane::kProgramChunkBytes);
  plugin.setParameter(0, 0.9f);
  plugin.selectProgram(4);
}

// Changes everything a project holds, without playing.
void scramble(HostedPlugin& plugin) {
  for (int32_t p : {2, 17, 11}) {
    plugin.selectProgram(p);
    // The remainder is taken first: p = 17 gives 2, so its parameters run from 0.26 to 0.91, and p
    // = 11 gives 1, so 0.13 to 0.78. The values stay inside the 0 to 1 range of a VST parameter.
    for (int32_t i = 0; i < 6; ++i) plugin.setParameter(i, 0.13f * static_cast<float>(i + p % 5));
  }
  plugin.selectProgram(3);
  std::vector<unsigned char> third = plugin.chunk(true);
  plugin.selectProgram(0);
  ASSERT_EQ(plugin.restore(third, true), corvane::kProgramChunkBytes);
  // Ends on a program other than the saved one, so the test's later selection has to make a real
  // change.
  plugin.selectProgram(15);
}

TEST(StateRoundTrip, RestoredProjectGivesTheSameChunksAndTheSameSound) {
  HostedPlugin saved;
  ASSERT_TRUE(saved.loaded()) << "cannot load " << builtPlugin().path();
  editProject(saved);
  std::vector<unsigned char> bank = saved.chunk(false);
  std::vector<unsigned char> current = saved.chunk(true);
  int32_t program = saved.program();
  std::vector<float> values = saved.parameters();
  ASSERT_EQ(bank.size(), static_cast<size_t>(corvane::kBankChunkBytes));
  ASSERT_EQ(current.size(), static_cast<size_t>(corvane::kProgramChunkBytes));
  ASSERT_EQ(program, 4);
  EXPECT_EQ(saved.programName(9), saved.programName(4));
  std::vector<float> sound = saved.play();

  HostedPlugin restored;
  ASSERT_TRUE(restored.loaded());
  scramble(restored);
  // If scrambling had left the bank equal, the restore below could do nothing and still pass.
  ASSERT_NE(restored.chunk(false), bank);
  ASSERT_EQ(restored.restore(bank, false), corvane::kBankChunkBytes);
  restored.selectProgram(program);  // applies the restored record

  // Compared after the selection, so this also shows that selecting a program leaves the bank's
  // bytes unchanged.
  EXPECT_EQ(restored.chunk(false), bank);
  EXPECT_EQ(restored.chunk(true), current);
  EXPECT_EQ(restored.program(), program);
  EXPECT_EQ(restored.parameters(), values);
  std::vector<float> replay = restored.play();
  ASSERT_EQ(replay.size(), sound.size());
  // Compares bits, so even a sign change on a zero sample counts as a difference. The size check
  // above keeps the read inside both buffers.
  EXPECT_TRUE(std::memcmp(replay.data(), sound.data(), sound.size() * sizeof(float)) == 0)
      << "the restored project sounds different";
  bool audible = false;
  for (float s : sound) audible = audible || s != 0.0f;
  EXPECT_TRUE(audible) << "the phrase rendered silence; the comparison proves nothing";
}

TEST(StateRoundTrip, RefusedChunkLeavesTheProjectAsItWas) {
  HostedPlugin plugin;
  ASSERT_TRUE(plugin.loaded());
  editProject(plugin);
  std::vector<unsigned char> bank = plugin.chunk(false);
  std::vector<unsigned char> damaged = bank;
  damaged[0] = 2;  // recordFormat of the first record
  EXPECT_EQ(plugin.restore(damaged, false), 0);
  // Cut to 40 bytes, the chunk's beginning is still valid, so the refusal has to come from its
  // length.
  EXPECT_EQ(plugin.restore(std::vector<unsigned char>(bank.begin(), bank.begin() + 40), false), 0);
  EXPECT_EQ(plugin.dispatch(vst::effSetChunk, 0, corvane::kBankChunkBytes, nullptr), 0);
  // A restore that copied records before checking them all would show up here as a changed bank,
  // even though it returned 0.
  EXPECT_EQ(plugin.chunk(false), bank);
  EXPECT_EQ(plugin.program(), 4);
}

}  // namespace
