// The built tool with real instruments: Corvane.so from this build, and two
// third-party plug-ins from Debian (skipped when their package is missing).
#include <gtest/gtest.h>

#include <string>

#include "core/chunk_trailer.h"
#include "corvane-render/file_io.h"
#include "corvane-render/wav_analysis.h"
#include "tests/tools/tool_run.h"

using namespace render_test;

namespace {

const char* const kAmsynth = "/usr/lib/vst/amsynth_vst.so";
const char* const kKars = "/usr/lib/vst/Kars-vst.so";

// amsynth leaks a few objects at unload; in sanitizer builds that is its
// finding, not ours, so leak checking is off for runs of other people's plug-ins.
const char* const kThirdPartyEnvironment = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" ";

// Renders and checks the file holds finite, audible sound.
void expectSound(const std::vector<std::string>& args, const std::string& out, int channels,
                 const std::string& environment = "") {
  std::vector<std::string> all = args;
  all.push_back(out);
  const ToolResult r = runTool(all, environment);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const render::WavData wav = readWav(out);
  EXPECT_EQ(wav.format.channels, channels);
  const render::WavSummary s = render::summariseWav(wav);
  EXPECT_FALSE(s.silent) << out;
  EXPECT_TRUE(s.allFinite) << out;
  EXPECT_GT(s.peak, 0.01) << out;
}

}  // namespace

TEST(CorvanePlugin, InfoShowsAnEightVoiceInstrumentDescriptor) {
  const ToolResult r = runTool({"--plugin", CORVANE_PLUGIN_PATH, "--info", "--list-programs"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (const char* line :
       {"category: 2 (synth)\n", "outputs: 2\n", "programs: 20\n", "parameters: 6\n", "is-synth",
        "program-chunks", "parameter 0: name \"Window\"", "parameter 2: name \"Atack\"",
        "  0 Alto Sax\n", "  1 T.Sax\n", " 17 Synth Brass 6\n"}) {
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
  }
}

TEST(CorvanePlugin, DefaultPluginIsFoundFromTheToolsOwnPath) {
  const ToolResult r = runTool({"--list-programs"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Alto Sax"), std::string::npos) << r.output;
}

TEST(CorvanePlugin, RendersTheExamplesWithSound) {
  const struct {
    const char* midi;
    const char* program;
  } renders[] = {{"sax_phrase.mid", "Alto Sax"},
                 {"brass_stabs.mid", "Trumpet 1"},
                 {"eight_voices.mid", "Horn"}};
  for (const auto& c : renders) {
    SCOPED_TRACE(c.midi);
    expectSound({"--plugin", CORVANE_PLUGIN_PATH, "--program", c.program, example(c.midi)},
                scratch(std::string("corvane_") + c.midi + ".wav"), 2);
  }
}

TEST(CorvanePlugin, OutputDoesNotDependOnTheHostsBlocks) {
  // Events are placed on their sample, so cutting the same music into other
  // blocks must not change a single sample.
  const std::string a = scratch("corvane_blocks_a.wav");
  const std::string b = scratch("corvane_blocks_b.wav");
  const std::string midi = example("brass_stabs.mid");
  ASSERT_EQ(runTool({"--plugin", CORVANE_PLUGIN_PATH, "--block", "512", midi, a}).exitCode, 0);
  ASSERT_EQ(runTool({"--plugin", CORVANE_PLUGIN_PATH, "--random-blocks", "--block", "700", "--seed",
                     "11", midi, b})
                .exitCode,
            0);
  const ToolResult r = runTool({"--compare", a, b, "--tolerance", "0"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(CorvanePlugin, BankSavedAfterAProgramChangeLoadsBack) {
  const std::string bank = scratch("corvane_bank.bin");
  ASSERT_EQ(runTool({"--plugin", CORVANE_PLUGIN_PATH, "--program", "Tuba", "--param", "0=0.9",
                     "--save-bank", bank})
                .exitCode,
            0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(render::readFile(bank, 1 << 20, render::ExitCode::state, bytes).ok());
  EXPECT_EQ(bytes.size(), static_cast<size_t>(corvane::kBankChunkBytes));
  const ToolResult r = runTool({"--plugin", CORVANE_PLUGIN_PATH, "--load-bank", bank, "--info"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(ThirdPartyPlugins, AmsynthRendersAnExample) {
  if (!render::fileExists(kAmsynth))
    GTEST_SKIP() << kAmsynth << " missing: install Debian's amsynth";
  expectSound({"--plugin", kAmsynth, "--program", "0", example("eight_voices.mid")},
              scratch("amsynth.wav"), 2, kThirdPartyEnvironment);
}

TEST(ThirdPartyPlugins, KarsExportingOnlyMainRendersAnExample) {
  if (!render::fileExists(kKars))
    GTEST_SKIP() << kKars << " missing: install Debian's dpf-plugins-vst";
  // Kars has one output, so the file is mono.
  expectSound({"--plugin", kKars, "--random-blocks", example("brass_stabs.mid")},
              scratch("kars.wav"), 1, kThirdPartyEnvironment);
}
