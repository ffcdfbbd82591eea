// The built tool hosting LV2 plug-ins: a Debian instrument rendered, its
// state saved and restored, and bundles that cannot be hosted refused with
// the plug-in exit code and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "corvane-render/file_io.h"
#include "corvane-render/wav_analysis.h"
#include "tests/tools/tool_run.h"

using namespace render_test;

namespace {

// A bundle of our own in the scratch folder: a manifest naming one plug-in
// whose description is `body` (the plug-in's subject is <urn:corvane-test:p>).
std::string fixtureBundle(const std::string& name, const std::string& body) {
  // The manifest points to a binary that is never written, so a plug-in from here can be described
  // but not loaded. Returns the folder, which the caller removes.
  const std::string folder = scratch(name + ".lv2");
  std::filesystem::create_directories(folder);
  writeBytes(folder + "/manifest.ttl",
             "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
             "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
             "<urn:corvane-test:p> a lv2:Plugin ; lv2:binary <absent.so> ;\n"
             "  rdfs:seeAlso <p.ttl> .\n");
  // The body is placed after a semicolon and closed with a full stop here. It must therefore be a
  // list of properties that does not end in punctuation of its own.
  writeBytes(folder + "/p.ttl",
             "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
             "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
             "<urn:corvane-test:p> a lv2:Plugin , lv2:InstrumentPlugin ;\n"
             "  doap:name \"Fixture\" ;\n" +
                 body + " .\n");
  return folder;
}

// The smallest port list the fixtures use: one audio output. It has no closing semicolon or full
// stop, so it can stand last in a body, with other properties put in front of it.
const char* const kOneOutput =
    "  lv2:port [ a lv2:AudioPort , lv2:OutputPort ; lv2:index 0 ;\n"
    "    lv2:symbol \"out\" ; lv2:name \"Out\" ]";

void removeFolder(const std::string& folder) {
  // With an error code the removal does not throw on a file system error, so cleaning up cannot
  // fail a test.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// The synth's manifest stands for the whole package; the test that uses the delay relies on this
// check too.
bool haveArdourPlugins() {
  return render::fileExists(std::string(kReasonableSynth) + "/manifest.ttl");
}

}  // namespace

TEST(Lv2Host, BundlesThatCannotBeHostedAreRefusedWithTheReason) {
  const std::string missingBinary = fixtureBundle("missing_binary", kOneOutput);
  // The description is complete apart from a required feature with an invented URI, so that the
  // refusal must name this feature.
  const std::string needsMore = fixtureBundle(
      "needs_more", std::string("  lv2:requiredFeature <urn:corvane-test:wish> ;\n") + kOneOutput);
  // The port has a direction and an index but its type is an invented one, neither audio nor
  // control, so the host has nothing to connect to it.
  const std::string oddPort = fixtureBundle(
      "odd_port",
      "  lv2:port [ a lv2:Port , <urn:corvane-test:OddPort> , lv2:InputPort ; lv2:index 0 ;\n"
      "    lv2:symbol \"odd\" ; lv2:name \"Odd\" ]");
  const std::string empty = scratch("empty.lv2");
  std::filesystem::create_directories(empty);
  const std::string broken = scratch("broken.lv2");
  std::filesystem::create_directories(broken);
  // Text that does not parse leaves no plug-in to find, so the message speaks of an empty bundle
  // and not of a syntax error.
  writeBytes(broken + "/manifest.ttl", "this is @ not Turtle <<");
  // This is a plain file with a bundle's name, which must be told apart from a folder without a
  // manifest and from a path that does not exist.
  const std::string notFolder = scratch("file.lv2");
  writeBytes(notFolder, "a file");
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--plugin", missingBinary}, "would not instantiate"},
      {{"--plugin", needsMore},
       "requires features corvane-render does not offer: "
       "urn:corvane-test:wish"},
      {{"--plugin", oddPort}, "port 0 (\"odd\") is of a kind corvane-render cannot connect"},
      {{"--plugin", empty}, "empty.lv2: not an LV2 bundle (no manifest.ttl in it)"},
      {{"--plugin", broken}, "broken.lv2: the bundle describes no plug-in"},
      {{"--plugin", notFolder}, "file.lv2: not an LV2 bundle (not a folder)"},
      {{"--plugin", scratch("absent.lv2")}, "absent.lv2: no such LV2 bundle"},
      {{"--plugin", missingBinary, "--lv2", "urn:corvane-test:other"},
       "has no plug-in <urn:corvane-test:other> (it has urn:corvane-test:p)"},
      {{"--lv2", "urn:corvane-test:nowhere"},
       "no LV2 plug-in <urn:corvane-test:nowhere> is installed"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    // With --info the run needs no MIDI or WAV file, so the plug-in is the one thing that can be
    // refused.
    args.push_back("--info");
    const ToolResult r = runTool(args);
    // Every way of failing to get a plug-in shares exit code 4. The text below tells them apart.
    EXPECT_EQ(r.exitCode, 4) << args[1] << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << args[1] << "\n" << r.output;
  }
  for (const std::string& f : {missingBinary, needsMore, oddPort, empty, broken}) removeFolder(f);
  // This one is a single file, so it is removed apart from the folders. absent.lv2 was never
  // created.
  std::filesystem::remove(notFolder);
}

TEST(Lv2Host, ADebianInstrumentPlaysByBundleAndByUri) {
  if (!haveArdourPlugins()) GTEST_SKIP() << "install Debian's ardour-lv2-plugins";
  const std::string midi = example("brass_stabs.mid");
  // The two ways differ in how the plug-in is found and also in how the blocks are cut, fixed at
  // 512 or random up to 700.
  const std::vector<std::string> ways[] = {
      {"--plugin", kReasonableSynth, "--block", "512"},
      {"--lv2", kReasonableSynthUri, "--random-blocks", "--block", "700"}};
  for (const auto& way : ways) {
    const std::string out = scratch("reasonable.wav");
    std::vector<std::string> args = way;
    args.insert(args.end(), {midi, out});
    const ToolResult r = runTool(args);
    // The second way writes to the same path, so a failed run must stop here before an output is
    // read.
    ASSERT_EQ(r.exitCode, 0) << way[0] << "\n" << r.output;
    const render::WavData wav = readWav(out);
    EXPECT_EQ(wav.format.channels, 2);
    const render::WavSummary s = render::summariseWav(wav);
    // The exact samples belong to another project's plug-in, so the test asks just for sound: not
    // silent, no infinities or NaNs, and a peak well above rounding noise.
    EXPECT_FALSE(s.silent) << way[0];
    EXPECT_TRUE(s.allFinite) << way[0];
    EXPECT_GT(s.peak, 0.01) << way[0];
    std::filesystem::remove(out);
  }
}

TEST(Lv2Host, StateFilesRoundTripAndBelongToTheirPlugin) {
  if (!haveArdourPlugins()) GTEST_SKIP() << "install Debian's ardour-lv2-plugins";
  const std::string delay = "urn:ardour:a-delay";
  const std::string state = scratch("delay_state.ttl");
  // Parameter 7 of the delay is its output gain, -60 to 20 dB.
  ToolResult r = runTool({"--lv2", delay, "--param", "7=0.25", "--save-bank", state});
  // The state file must exist before the next run can load it.
  ASSERT_EQ(r.exitCode, 0) << r.output;
  r = runTool({"--lv2", delay, "--load-bank", state, "--info"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // 0.25 of the way from -60 to 20 is -60 + 0.25 * 80 = -40. This run sets no parameter itself, so
  // the value comes from the state. The line also shows that parameters and ports are numbered
  // separately: parameter 7 is port 10.
  EXPECT_NE(r.output.find("parameter 7: port 10 \"gain\" value -40\n"), std::string::npos)
      << r.output;

  const std::string garbage = scratch("garbage.ttl");
  writeBytes(garbage, "not @ Turtle <<<");
  const std::string zero = scratch("zero.ttl");
  // The length is given because the constructor would otherwise stop at the zero byte. The 19
  // characters before it are well-formed Turtle, so the zero byte is what sets this file apart
  // from the garbage one.
  writeBytes(zero, std::string("<urn:x> a <urn:y> .\0", 20));
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--plugin", kReasonableSynth, "--load-bank", state},
       "the state is for the LV2 plug-in <urn:ardour:a-delay>"},
      {{"--lv2", delay, "--load-bank", garbage}, "garbage.ttl: not an LV2 state"},
      {{"--lv2", delay, "--load-bank", zero}, "zero.ttl: not an LV2 state"},
      {{"--lv2", delay, "--load-program", state}, "no program chunk: load it with --load-bank"},
      {{"--lv2", delay, "--load-preset", example("factory.fxb")},
       "--load-preset works only with VST 2.4 plug-ins (this one is LV2)"},
      {{"--lv2", delay, "--export-sound-design", scratch("never.txt")},
       "--export-sound-design works only with VST 2.4 plug-ins"},
  };
  // These runs find their plug-in and fail on what is loaded or exported, which is why they end
  // with 5 and not with the 4 of a plug-in that cannot be hosted.
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--info");
    r = runTool(args);
    EXPECT_EQ(r.exitCode, 5) << c.says << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  for (const std::string& f : {state, garbage, zero}) std::filesystem::remove(f);
}
