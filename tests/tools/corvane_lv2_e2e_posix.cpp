// Corvane's LV2 bundle through corvane-render against its VST 2.4 library:
// the same MIDI, rate, blocks, program, parameters and state must give the
// same samples, every one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/tool_run.h"

using namespace render_test;

namespace {

// Renders `midi` through the VST 2.4 library and through the LV2 bundle with
// the same options; a failure names the first difference.
void expectSameSamples(const std::vector<std::string>& options, const std::string& midi,
                       const std::string& name) {
  const std::string vst = scratch(name + "_vst.wav");
  const std::string lv2 = scratch(name + "_lv2.wav");
  for (const auto& [plugin, out] : {std::pair{std::string(CORVANE_PLUGIN_PATH), vst},
                                    std::pair{std::string(CORVANE_LV2_BUNDLE), lv2}}) {
    std::vector<std::string> args{"--quiet", "--plugin", plugin};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {midi, out});
    const ToolResult r = runTool(args);
    ASSERT_EQ(r.exitCode, 0) << plugin << "\n" << r.output;
  }
  const ToolResult r = runTool({"--compare", vst, lv2, "--tolerance", "0"});
  EXPECT_EQ(r.exitCode, 0) << name << ": " << r.output;
  std::filesystem::remove(vst);
  std::filesystem::remove(lv2);
}

const char* const kExamples[] = {"sax_phrase.mid", "brass_stabs.mid", "eight_voices.mid"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(CorvaneLv2, EveryExampleAndProgramSoundsAsTheVstBuild) {
  for (const char* midi : kExamples) {
    for (const char* program : {"0", "3", "12", "18"}) {
      SCOPED_TRACE(std::string(midi) + " program " + program);
      expectSameSamples({"--program", program}, example(midi), std::string(midi) + "_" + program);
    }
  }
}

TEST(CorvaneLv2, BlocksRatesAndParametersSoundAsTheVstBuild) {
  const std::vector<std::string> parameters = {"--param", "0=0.3",  "--param", "1=0.85",
                                               "--param", "2=0.1",  "--param", "3=0.9",
                                               "--param", "4=0.45", "--param", "5=0.2"};
  // Values where the host value's rounding decides the setting: just under
  // the top, a hair above the bottom, between two settings.
  const std::vector<std::string> edges = {"--param",   "0=0.999", "--param", "4=0.9995", "--param",
                                          "5=0.00001", "--param", "2=0.5",   "--param",  "3=0.013"};
  const struct {
    const char* name;
    std::vector<std::string> options;
  } layouts[] = {
      {"blocks_of_17", {"--block", "17"}},
      {"random_blocks", {"--random-blocks", "--block", "700", "--seed", "9"}},
      {"parameters", parameters},
      {"parameter_edges", edges},
      {"rate_48000_random", {"--rate", "48000", "--random-blocks", "--block", "300"}},
      {"rate_96000_parameters", joined({"--rate", "96000"}, parameters)},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    expectSameSamples(joined({"--program", "Synth Brass 1"}, layout.options),
                      example("eight_voices.mid"), layout.name);
  }
}

TEST(CorvaneLv2, StateInAFreshInstanceSoundsAsTheVstBuildsBank) {
  // The VST 2.4 build keeps its state in a bank preset with the current
  // program; the LV2 build in its own state. Each is saved after a program
  // and parameters were set, and loaded into a fresh instance.
  const std::vector<std::string> set = {"--program", "9",       "--param", "0=0.3",   "--param",
                                        "1=0.85",    "--param", "4=0.45",  "--param", "5=0.2"};
  const std::string midi = example("brass_stabs.mid");
  const std::string bank = scratch("state.fxb");
  const std::string state = scratch("state.ttl");
  const std::string first = scratch("state_first.wav");
  ASSERT_EQ(runTool(joined(joined({"--quiet", "--plugin", CORVANE_PLUGIN_PATH}, set),
                           {"--save-preset", bank, midi, first}))
                .exitCode,
            0);
  ASSERT_EQ(runTool(joined(joined({"--quiet", "--plugin", CORVANE_LV2_BUNDLE}, set),
                           {"--save-bank", state, "--info"}))
                .exitCode,
            0);

  const std::string vst = scratch("state_vst.wav");
  const std::string lv2 = scratch("state_lv2.wav");
  ASSERT_EQ(runTool({"--quiet", "--plugin", CORVANE_PLUGIN_PATH, "--load-preset", bank, midi, vst})
                .exitCode,
            0);
  ASSERT_EQ(runTool({"--quiet", "--plugin", CORVANE_LV2_BUNDLE, "--load-bank", state, midi, lv2})
                .exitCode,
            0);
  for (const std::string& reloaded : {vst, lv2}) {
    const ToolResult r = runTool({"--compare", first, reloaded, "--tolerance", "0"});
    EXPECT_EQ(r.exitCode, 0) << reloaded << ": " << r.output;
  }
  for (const std::string& f : {bank, state, first, vst, lv2}) std::filesystem::remove(f);
}
