// The built tool hosting CLAP plug-ins, on the tests' own CLAP instrument:
// what --info tells, parameters reaching the sound, a saved state restoring
// it, and files that are no CLAP plug-in refused with the reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "corvane-render/wav_analysis.h"
#include "tests/tools/tool_run.h"

using namespace render_test;

namespace {

std::string clapProbe(int fault = 0) {
  return std::string(CLAP_PROBE_DIR) + "/probe_" + std::to_string(fault) + ".clap";
}

render::WavSummary renderSummary(const std::vector<std::string>& options, const std::string& out) {
  std::vector<std::string> args = {"--plugin", clapProbe()};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(oneNoteFile());
  args.push_back(out);
  const ToolResult r = runTool(args);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  return render::summariseWav(readWav(out));
}

}  // namespace

TEST(ClapHost, InfoTellsWhatThePluginSaysOfItself) {
  const ToolResult r = runTool({"--plugin", clapProbe(), "--info"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (const char* line :
       {"format: CLAP 1.", "id: org.corvane.tests.probe\n", "features: instrument, synthesizer",
        "outputs: 2 channels in 1 ports\n", "notes: CLAP and MIDI\n", "parameters: 2\n",
        "0: Gain (id 10, 0 to 1) = 0.5, 0.500 x\n", "1: Wave (id 20, 0 to 2) = 0, Sine\n"}) {
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
  }
}

TEST(ClapHost, ParametersAndStateReachTheSound) {
  const std::string plain = scratch("clap_plain.wav");
  const std::string quiet = scratch("clap_quiet.wav");
  const std::string set = scratch("clap_set.wav");
  const std::string restored = scratch("clap_restored.wav");
  const std::string state = scratch("clap.state");
  const render::WavSummary sounding = renderSummary({}, plain);
  EXPECT_FALSE(sounding.silent);
  EXPECT_TRUE(renderSummary({"--param", "0=0"}, quiet).silent);
  // A state saved after parameters were set gives their sound in a new run.
  renderSummary({"--param", "0=0.25", "--param", "1=1", "--save-bank", state}, set);
  renderSummary({"--load-bank", state}, restored);
  EXPECT_EQ(readBytes(restored), readBytes(set));
  EXPECT_NE(readBytes(set), readBytes(plain));
  for (const std::string& f : {plain, quiet, set, restored, state}) std::remove(f.c_str());
}

TEST(ClapHost, WhatIsNoClapPluginOrStateIsRefusedWithTheReason) {
  const std::string text = scratch("text.clap");
  writeBytes(text, "not a library\n");
  const std::string noEntry = scratch("no_entry.clap");
  writeBytes(noEntry, readBytes(probePath("entry")));  // a VST 2.4 library
  const std::string badState = scratch("bad.state");
  writeBytes(badState, "CvCs but nothing a plug-in keeps");
  const struct {
    std::vector<std::string> args;
    int exit;
    const char* says;
  } cases[] = {
      {{"--plugin", text, "--info"}, 4, "cannot load the plug-in"},
      {{"--plugin", noEntry, "--info"}, 4, "exports no clap_entry"},
      {{"--plugin", scratch("absent.clap"), "--info"}, 4, "cannot load the plug-in"},
      {{"--plugin", clapProbe(), "--load-bank", badState, "--info"}, 5, "refused this state"},
      {{"--plugin", clapProbe(), "--load-program", badState, "--info"}, 5, "--load-bank"},
      {{"--plugin", clapProbe(), "--load-preset", example("factory.fxb"), "--info"},
       5,
       "works only with VST 2.4 plug-ins (this one is CLAP)"},
  };
  for (const auto& c : cases) {
    const ToolResult r = runTool(c.args);
    EXPECT_EQ(r.exitCode, c.exit) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.says << "\n" << r.output;
  }
  for (const std::string& f : {text, noEntry, badState}) std::remove(f.c_str());
}
