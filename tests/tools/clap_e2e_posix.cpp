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

// Runs the built tool through runTool and judges it by exit code, printed text and the bytes of
// the WAV and state files it writes. The first tests use the probe plug-in, where the number picks
// the library file and 0 is the one used here. The later ones use Corvane's CLAP build, and two of
// them hold its renders to those of the VST 2.4 build. The render helpers put options before the
// MIDI input and the WAV output, and expect exit code 0.
std::string clapProbe(int fault = 0) {
  return std::string(CLAP_PROBE_DIR) + "/probe_" + std::to_string(fault) + ".clap";
}

// The WAV stays at the given path after the summary is taken, so a test can compare its bytes
// later and then remove it.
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
  // Each text is searched for on its own, so the order of the output is not checked. The format
  // text stops after "1." and accepts any minor version, while a closing newline pins the end of a
  // line: "parameters: 2\n" would not match 20.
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
  // Parameter 0 is the probe's gain, so silence here shows that the value reached the sound.
  EXPECT_TRUE(renderSummary({"--param", "0=0"}, quiet).silent);
  // A state saved after parameters were set gives their sound in a new run.
  renderSummary({"--param", "0=0.25", "--param", "1=1", "--save-bank", state}, set);
  // No --param is given in this run, so the gain of 0.25 and wave 1 can only come from the state
  // file.
  renderSummary({"--load-bank", state}, restored);
  EXPECT_EQ(readBytes(restored), readBytes(set));
  // Without this the test would also pass if both the parameters and the state were ignored, since
  // all the renders would then be alike.
  EXPECT_NE(readBytes(set), readBytes(plain));
  for (const std::string& f : {plain, quiet, set, restored, state}) std::remove(f.c_str());
}

TEST(ClapHost, WhatIsNoClapPluginOrStateIsRefusedWithTheReason) {
  const std::string text = scratch("text.clap");
  writeBytes(text, "not a library\n");
  const std::string noEntry = scratch("no_entry.clap");
  // This is a real library, so it gets past loading and is refused for the missing clap_entry
  // instead.
  writeBytes(noEntry, readBytes(probePath("entry")));  // a VST 2.4 library
  const std::string badState = scratch("bad.state");
  writeBytes(badState, "CvCs but nothing a plug-in keeps");
  // Exit code 4 goes with a plug-in that cannot be used, 5 with a state, program or preset file
  // that is not accepted. With --info the rows need no MIDI or WAV path.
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
    // The checks in this loop do not end the test, so one wrong row still lets the others run and
    // the files be removed.
    const ToolResult r = runTool(c.args);
    EXPECT_EQ(r.exitCode, c.exit) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.says << "\n" << r.output;
  }
  for (const std::string& f : {text, noEntry, badState}) std::remove(f.c_str());
}

// Corvane.clap against Corvane.so: the same sound, sample for sample.
namespace {

struct Rendered {
  std::string wav;
  ToolResult result;
};

// The name becomes the WAV's file name, so two renders that are to be compared need different
// names.
Rendered renderWith(const std::string& plugin, const std::vector<std::string>& options,
                    const std::string& midi, const std::string& name) {
  std::vector<std::string> args = {"--quiet", "--plugin", plugin};
  args.insert(args.end(), options.begin(), options.end());
  const std::string out = scratch(name + ".wav");
  args.push_back(midi);
  args.push_back(out);
  Rendered r{out, runTool(args)};
  EXPECT_EQ(r.result.exitCode, 0) << r.result.output;
  return r;
}

// Renders with both builds and expects the same WAV bytes.
void expectSameAsVst(const std::vector<std::string>& vstOptions,
                     const std::vector<std::string>& clapOptions, const std::string& midi,
                     const std::string& name) {
  // The two option lists are separate so that one build can take settings while the other loads a
  // state.
  const Rendered vst = renderWith(CORVANE_PLUGIN_PATH, vstOptions, midi, name + "_vst");
  const Rendered clap = renderWith(CORVANE_CLAP_PATH, clapOptions, midi, name + "_clap");
  const std::string a = readBytes(vst.wav), b = readBytes(clap.wav);
  // Two empty files would compare equal. A plain WAV header takes 44 bytes, so a larger file holds
  // more than that.
  EXPECT_GT(a.size(), 44u);
  // Comparing inside EXPECT_TRUE keeps gtest from printing both whole files when they differ.
  EXPECT_TRUE(a == b) << name << ": the CLAP render differs from the VST 2.4 one";
  std::remove(vst.wav.c_str());
  std::remove(clap.wav.c_str());
}

}  // namespace

TEST(CorvaneClap, EveryExampleSoundsAsTheVstBuild) {
  for (const char* midi : {"sax_phrase.mid", "brass_stabs.mid", "eight_voices.mid"})
    for (const char* program : {"0", "3", "12", "18"}) {
      // Names the phrase and program in failures reported from inside the helpers too.
      SCOPED_TRACE(std::string(midi) + " program " + program);
      const std::vector<std::string> options = {"--program", program};
      // Phrase and program make the file names distinct, for example
      // same_sax_phrase.mid_0_vst.wav.
      expectSameAsVst(options, options, example(midi), std::string("same_") + midi + "_" + program);
    }
}

TEST(CorvaneClap, ParametersProgramsAndStateGiveTheVstSamples) {
  // The program is chosen by name here, then three of its parameters are changed.
  const std::vector<std::string> settings = {"--program", "Trumpet 1", "--param", "0=0.3",
                                             "--param",   "4=0.7",     "--param", "5=0.4"};
  expectSameAsVst(settings, settings, example("brass_stabs.mid"), "settings");
  // A state saved after the settings, loaded into a new instance: the
  // settings' sound, and inside it the VST 2.4 build's own bank chunk.
  const std::string clapState = scratch("settings.clapstate");
  const std::string vstBank = scratch("settings.bank");
  std::vector<std::string> save = settings;
  save.insert(save.end(), {"--save-bank", clapState});
  // Only the saved state matters from this run; its WAV is not compared.
  renderWith(CORVANE_CLAP_PATH, save, oneNoteFile(), "saving_clap");
  std::vector<std::string> saveVst = settings;
  saveVst.insert(saveVst.end(), {"--save-bank", vstBank});
  renderWith(CORVANE_PLUGIN_PATH, saveVst, oneNoteFile(), "saving_vst");
  const std::string state = readBytes(clapState);
  // This must stop the test, because substr(16) throws on a string shorter than 16 bytes.
  ASSERT_GT(state.size(), 16u);
  // The first 16 bytes are left out of the comparison; everything after them must be the VST bank,
  // byte for byte.
  EXPECT_EQ(state.substr(16), readBytes(vstBank));
  // The VST build gets the settings as options and the CLAP build only the state file, so equal
  // bytes mean the state carried the program and all three parameters.
  expectSameAsVst(settings, {"--load-bank", clapState}, example("sax_phrase.mid"), "restored");
  for (const std::string& f : {clapState, vstBank}) std::remove(f.c_str());
}

TEST(CorvaneClap, InfoListsItsProgramsAndParameters) {
  const ToolResult r = runTool({"--plugin", CORVANE_CLAP_PATH, "--info", "--list-programs"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The parameter texts end before the value, which is therefore not checked. Program numbers are
  // padded to three characters, so program 18, whose name is "18 (empty)", reads " 18 18 (empty)".
  for (const char* line :
       {"id: org.quv.corvane\n", "name: Corvane\n", "features: instrument, synthesizer, stereo\n",
        "outputs: 2 channels in 1 ports\n", "programs: 20\n", "parameters: 6\n",
        "0: Window (id 0, 0 to 1)", "5: LPF (id 5, 0 to 1)", "  0 Alto Sax\n",
        " 18 18 (empty)\n"}) {
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
  }
}
