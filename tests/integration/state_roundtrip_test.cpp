// The whole state through the built plug-in, as a host stores and restores a
// project: bank and program chunks, program number and parameters, and the
// sound that follows from them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "vst/aeffect.h"

namespace {

using EntryPoint = vst::AEffect* (*)(vst::HostCallback);

intptr_t versionOnlyHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// The built library, loaded once for every test of this file.
EntryPoint pluginEntry() {
  static EntryPoint entry = [] {
#ifdef _WIN32
    std::string path = CORVANE_PLUGIN_PATH;
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
      if (c == '/') c = '\\';
    HMODULE library = LoadLibraryA(path.c_str());
    if (library == nullptr) return EntryPoint{};
    return reinterpret_cast<EntryPoint>(
        reinterpret_cast<void*>(GetProcAddress(library, "VSTPluginMain")));
#else
    void* library = dlopen(CORVANE_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return EntryPoint{};
    return reinterpret_cast<EntryPoint>(dlsym(library, "VSTPluginMain"));
#endif
  }();
  return entry;
}

// One plug-in instance driven only through its record and dispatcher.
class HostedPlugin {
 public:
  HostedPlugin() {
    EntryPoint entry = pluginEntry();
    if (entry) effect_ = entry(versionOnlyHost);
    if (effect_ == nullptr) return;
    call(vst::effOpen);
    call(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    call(vst::effSetBlockSize, 0, 512);
  }
  ~HostedPlugin() {
    if (effect_ != nullptr) call(vst::effClose);
  }
  HostedPlugin(const HostedPlugin&) = delete;
  HostedPlugin& operator=(const HostedPlugin&) = delete;

  bool loaded() const { return effect_ != nullptr; }

  intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                float opt = 0.0f) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
  }

  std::vector<unsigned char> chunk(bool program) {
    void* data = nullptr;
    auto size = static_cast<int32_t>(call(vst::effGetChunk, program ? 1 : 0, 0, &data));
    if (data == nullptr || size <= 0) return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return {bytes, bytes + size};
  }
  intptr_t restore(std::vector<unsigned char> bytes, bool program) {
    return call(vst::effSetChunk, program ? 1 : 0, static_cast<intptr_t>(bytes.size()),
                bytes.data());
  }

  void selectProgram(int32_t p) { call(vst::effSetProgram, 0, p); }
  int32_t program() { return static_cast<int32_t>(call(vst::effGetProgram)); }
  void setParameter(int32_t i, float v) { effect_->setParameter(effect_, i, v); }
  float parameter(int32_t i) { return effect_->getParameter(effect_, i); }
  std::string programName(int32_t p) {
    char text[64] = {};
    call(vst::effGetProgramNameIndexed, p, 0, text);
    return text;
  }

  std::vector<float> parameters() {
    std::vector<float> values;
    for (int32_t i = 0; i < effect_->numParams; ++i) values.push_back(parameter(i));
    return values;
  }

  // A short phrase: three notes, then a release, rendered in 512-frame blocks.
  std::vector<float> play() {
    call(vst::effMainsChanged, 0, 1);
    std::vector<float> out;
    sendNotes(0x90, 100);
    renderBlocks(12, out);
    sendNotes(0x80, 0);
    renderBlocks(8, out);
    call(vst::effMainsChanged, 0, 0);
    return out;
  }

 private:
  void sendNotes(uint8_t status, uint8_t velocity) {
    const uint8_t notes[3] = {55, 62, 70};
    vst::VstMidiEvent midi[3] = {};
    struct {
      int32_t numEvents;
      intptr_t reserved;
      vst::VstEvent* events[3];
    } list{3, 0, {}};
    for (int k = 0; k < 3; ++k) {
      midi[k].type = vst::kVstMidiType;
      midi[k].byteSize = sizeof midi[k];
      midi[k].deltaFrames = 37 * k;
      midi[k].midiData[0] = static_cast<char>(status);
      midi[k].midiData[1] = static_cast<char>(notes[k]);
      midi[k].midiData[2] = static_cast<char>(velocity);
      list.events[k] = reinterpret_cast<vst::VstEvent*>(&midi[k]);
    }
    call(vst::effProcessEvents, 0, 0, &list);
  }
  void renderBlocks(int blocks, std::vector<float>& out) {
    std::vector<float> left(512), right(512);
    for (int b = 0; b < blocks; ++b) {
      float* outputs[2] = {left.data(), right.data()};
      effect_->processReplacing(effect_, nullptr, outputs, 512);
      out.insert(out.end(), left.begin(), left.end());
      out.insert(out.end(), right.begin(), right.end());
    }
  }

  vst::AEffect* effect_ = nullptr;
};

// Sets up a project: edited parameters, a program copied into another slot.
void editProject(HostedPlugin& plugin) {
  plugin.selectProgram(4);
  plugin.setParameter(0, 0.25f);
  plugin.setParameter(1, 0.6f);
  plugin.setParameter(2, 0.8f);
  plugin.setParameter(3, 0.1f);
  std::vector<unsigned char> edited = plugin.chunk(true);
  plugin.selectProgram(9);
  ASSERT_EQ(plugin.restore(edited, true), 328);
  plugin.setParameter(0, 0.9f);
  plugin.selectProgram(4);
}

// Changes everything a project holds, without playing.
void scramble(HostedPlugin& plugin) {
  for (int32_t p : {2, 17, 11}) {
    plugin.selectProgram(p);
    for (int32_t i = 0; i < 6; ++i) plugin.setParameter(i, 0.13f * static_cast<float>(i + p % 5));
  }
  plugin.selectProgram(3);
  std::vector<unsigned char> third = plugin.chunk(true);
  plugin.selectProgram(0);
  ASSERT_EQ(plugin.restore(third, true), 328);
  plugin.selectProgram(15);
}

TEST(StateRoundTrip, RestoredProjectGivesTheSameChunksAndTheSameSound) {
  HostedPlugin saved;
  ASSERT_TRUE(saved.loaded()) << "cannot load " << CORVANE_PLUGIN_PATH;
  editProject(saved);
  std::vector<unsigned char> bank = saved.chunk(false);
  std::vector<unsigned char> current = saved.chunk(true);
  int32_t program = saved.program();
  std::vector<float> values = saved.parameters();
  ASSERT_EQ(bank.size(), 6560u);
  ASSERT_EQ(current.size(), 328u);
  ASSERT_EQ(program, 4);
  EXPECT_EQ(saved.programName(9), saved.programName(4));
  std::vector<float> sound = saved.play();

  HostedPlugin restored;
  ASSERT_TRUE(restored.loaded());
  scramble(restored);
  ASSERT_NE(restored.chunk(false), bank);
  ASSERT_EQ(restored.restore(bank, false), 6560);
  restored.selectProgram(program);  // applies the restored record

  EXPECT_EQ(restored.chunk(false), bank);
  EXPECT_EQ(restored.chunk(true), current);
  EXPECT_EQ(restored.program(), program);
  EXPECT_EQ(restored.parameters(), values);
  std::vector<float> replay = restored.play();
  ASSERT_EQ(replay.size(), sound.size());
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
  EXPECT_EQ(plugin.restore(std::vector<unsigned char>(bank.begin(), bank.begin() + 40), false), 0);
  EXPECT_EQ(plugin.call(vst::effSetChunk, 0, 6560, nullptr), 0);
  EXPECT_EQ(plugin.chunk(false), bank);
  EXPECT_EQ(plugin.program(), 4);
}

}  // namespace
