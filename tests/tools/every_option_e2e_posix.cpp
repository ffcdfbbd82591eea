// Every option the built tool's --help lists, run as listed, each checked by
// what it should change. An option that --help names without a case here, or
// a case for an option --help no longer names, fails the test.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/chunk_trailer.h"
#include "core/sound_design_text.h"
#include "corvane-render/preset_file.h"
#include "tests/tools/probe/probe_effect.h"
#include "tests/tools/tool_run.h"

using namespace render_test;

namespace {

// The spellings in the left column of --help ("  --quiet, -q   no ...").
std::set<std::string> spellingsInHelp() {
  // Help is read from the built tool itself, so the set reflects the real text. An option line
  // starts with exactly two spaces and a dash, and everything else is skipped.
  const ToolResult r = runTool({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  std::set<std::string> found;
  std::istringstream lines(r.output);
  std::string line;
  while (std::getline(lines, line)) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // starts-with test. Continuation lines, which are indented further, fail it.
    if (line.rfind("  -", 0) != 0) continue;
    // The left column ends at the first double space after the indent. In "  --quiet, -q   no ..."
    // that is position 13, which leaves the 11 characters "--quiet, -q". Without a double space
    // the length becomes huge and substr stops at the end of the line.
    const std::string left = line.substr(2, line.find("  ", 2) - 2);
    std::istringstream words(left);
    std::string word;
    while (words >> word) {
      // "--quiet," must lose its comma, or it would not equal the key in optionChecks().
      if (!word.empty() && word.back() == ',') word.pop_back();
      // Words without a leading dash, such as the name of an option's value, are not spellings.
      if (word.size() > 1 && word[0] == '-') found.insert(word);
    }
  }
  return found;
}

// Frames of the right channel that carry the probe's block mark.
std::vector<size_t> blockStarts(const render::WavData& wav) {
  std::vector<size_t> starts;
  // Samples are interleaved, so frame f starts at f * channels and the right channel is one
  // further on. The file needs at least two channels.
  for (size_t f = 0; f < wav.frames; ++f) {
    if (wav.samples[f * wav.format.channels + 1] >= probe::kBlockMark) starts.push_back(f);
  }
  return starts;
}

// Renders the one-note file through the probe with block marks on.
render::WavData markedRender(const std::string& name, const std::vector<std::string>& more) {
  // Setting parameter 1 to 1 turns the marks on, and a zero tail ends the file with the music. The
  // caller's options go before the two file names, which come last.
  std::vector<std::string> args{"--plugin", probePath("entry"), "--param", "1=1", "--tail", "0"};
  args.insert(args.end(), more.begin(), more.end());
  args.push_back(oneNoteFile());
  args.push_back(scratch(name));
  const ToolResult r = runTool(args);
  // A function that returns a value cannot use the ASSERT macros, so a failed run is reported here
  // and the reading still goes on.
  EXPECT_EQ(r.exitCode, 0) << r.output;
  return readWav(scratch(name));
}

// Checks the exit code and looks for the text anywhere in the output. Callers that expect a
// refusal or a difference pass their own exit code.
void expectSays(const std::vector<std::string>& args, const std::string& text, int exitCode = 0) {
  const ToolResult r = runTool(args);
  EXPECT_EQ(r.exitCode, exitCode) << r.output;
  EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
}

// Unlike markedRender() this leaves the marks and the tail at their defaults and returns the path,
// so a caller can read the file or pass it to another run.
std::string probeRender(const std::string& name, const std::vector<std::string>& more = {}) {
  std::vector<std::string> args{"--plugin", probePath("entry")};
  args.insert(args.end(), more.begin(), more.end());
  args.push_back(oneNoteFile());
  args.push_back(scratch(name));
  const ToolResult r = runTool(args);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  return scratch(name);
}

// The progress line is looked for on a terminal. The first run proves that it appears there
// without the option; otherwise its absence in the second run would prove nothing.
void expectQuietOption(const std::string& spelling) {
  const std::vector<std::string> render{"--plugin", probePath("entry"), oneNoteFile(),
                                        scratch("terminal.wav")};
  const ToolResult shown = runToolOnTerminal(render);
  ASSERT_EQ(shown.exitCode, 0) << shown.output;
  EXPECT_NE(shown.output.find("rendering "), std::string::npos) << shown.output;
  // The option goes in front and the rest stays the same, so it is the one difference between the
  // two runs.
  std::vector<std::string> quiet{spelling};
  quiet.insert(quiet.end(), render.begin(), render.end());
  const ToolResult hidden = runToolOnTerminal(quiet);
  ASSERT_EQ(hidden.exitCode, 0) << hidden.output;
  EXPECT_EQ(hidden.output.find("rendering "), std::string::npos) << hidden.output;
}

// One table serves both tests: its keys are compared with --help and its functions are run. Each
// spelling needs its own entry, short forms included, because spellingsInHelp() collects them
// separately. The table is built once, on first use.
const std::map<std::string, std::function<void()>>& optionChecks() {
  static const std::map<std::string, std::function<void()>> checks{
      {"--plugin",
       [] {
         expectSays({"--plugin", probePath("entry"), "--info"}, "effect name: Probe\n");
         expectSays({"--plugin", CORVANE_PLUGIN_PATH, "--info"}, "programs: 20\n");
       }},
      {"--lv2",
       [] {
         // Here the URI picks the plug-in inside a bundle given by path. The next run gives no
         // bundle, so the URI has to be found through the LV2 search path in the environment.
         expectSays({"--plugin", CORVANE_LV2_BUNDLE, "--lv2", kCorvaneLv2Uri, "--info"},
                    "name: Corvane\n");
         const ToolResult r =
             runTool({"--lv2", kCorvaneLv2Uri, "--list-programs"}, buildLv2PathEnvironment());
         EXPECT_EQ(r.exitCode, 0) << r.output;
         EXPECT_NE(r.output.find(" 12 Synth Brass 1\n"), std::string::npos) << r.output;
       }},
      {"--rate",
       [] {
         EXPECT_EQ(readWav(probeRender("rate.wav", {"--rate", "22050"})).format.sampleRate, 22050u);
       }},
      {"--block",
       [] {
         const render::WavData wav = markedRender("block.wav", {"--block", "100"});
         const std::vector<size_t> starts = blockStarts(wav);
         // The division rounds up because the last block may be short: 250 frames would give 349 /
         // 100 = 3 blocks, starting at 0, 100 and 200.
         ASSERT_EQ(starts.size(), (wav.frames + 99) / 100);
         for (size_t k = 0; k < starts.size(); ++k) EXPECT_EQ(starts[k], 100 * k);
       }},
      {"--random-blocks",
       [] {
         const std::vector<size_t> starts =
             blockStarts(markedRender("random.wav", {"--random-blocks", "--block", "100"}));
         std::set<size_t> lengths;
         // A length is the distance between neighbouring starts, so the last block, which has no
         // start after it, is not measured.
         for (size_t k = 1; k < starts.size(); ++k) lengths.insert(starts[k] - starts[k - 1]);
         // Fixed blocks would give a single length here. The set is sorted, so its first and last
         // elements are the shortest and the longest block.
         EXPECT_GT(lengths.size(), 20u);
         EXPECT_GE(*lengths.begin(), 1u);
         EXPECT_LE(*lengths.rbegin(), 100u);
       }},
      {"--floor-event-times",
       [] {
         // A note one tick in, at 480 ticks a quarter and 120 bpm: 45.9375
         // samples at 44.1 kHz.
         const Bytes file = concat(
             {header(0, 1, 480),
              track(concat({event(1, {0x90, 60, 127}), event(480, {0x80, 60, 0}), endOfTrack()}))});
         const std::string midi = scratch("one_tick.mid");
         writeBytes(midi, std::string(file.begin(), file.end()));
         // Gives the first frame whose left sample is not zero, or the frame count if the file is
         // silent. That frame shows where the note-on landed.
         const auto firstSound = [&](const std::vector<std::string>& more) {
           std::vector<std::string> args{"--plugin", probePath("entry"), "--tail", "0"};
           args.insert(args.end(), more.begin(), more.end());
           args.insert(args.end(), {midi, scratch("tick.wav")});
           EXPECT_EQ(runTool(args).exitCode, 0);
           const render::WavData wav = readWav(scratch("tick.wav"));
           size_t f = 0;
           while (f < wav.frames && wav.samples[f * wav.format.channels] == 0.0f) ++f;
           return f;
         };
         // 45.9375 rounds to 46 by default, while the option cuts it down to 45. The note was
         // placed at a fraction above one half so that the two differ.
         EXPECT_EQ(firstSound({}), 46u);
         EXPECT_EQ(firstSound({"--floor-event-times"}), 45u);
       }},
      {"--seed",
       [] {
         // The same seed must repeat the layout exactly and another seed must change it. Without
         // the second comparison, an ignored seed would pass.
         const std::vector<std::string> seed5{"--random-blocks", "--seed", "5"};
         const auto a = blockStarts(markedRender("seed_a.wav", seed5));
         const auto b = blockStarts(markedRender("seed_b.wav", seed5));
         const auto c = blockStarts(markedRender("seed_c.wav", {"--random-blocks", "--seed", "6"}));
         EXPECT_EQ(a, b);
         EXPECT_NE(a, c);
       }},
      {"--load-bank",
       [] {
         writeBytes(scratch("bank_in.bin"), "loaded bank");
         // Loading and saving in one run shows that the bank goes in before it is read back. No
         // MIDI or WAV file is needed for this.
         ASSERT_EQ(runTool({"--plugin", probePath("entry"), "--load-bank", scratch("bank_in.bin"),
                            "--save-bank", scratch("bank_back.bin")})
                       .exitCode,
                   0);
         EXPECT_EQ(readBytes(scratch("bank_back.bin")), "loaded bank");
       }},
      {"--load-preset",
       [] {
         // A bank chunk for the probe, as a host would write it.
         render::PresetFile bank;
         bank.kind = render::PresetKind::bank;
         // The preset carries the probe's own ID, as it is meant for that plug-in.
         bank.pluginId = probe::kUniqueId;
         bank.numPrograms = 3;
         bank.chunk = {'f', 'r', 'o', 'm', ' ', 'f', 'x', 'b'};
         const std::vector<uint8_t> bytes = render::serializePreset(bank);
         writeBytes(scratch("in.fxb"), std::string(bytes.begin(), bytes.end()));
         ASSERT_EQ(runTool({"--plugin", probePath("entry"), "--load-preset", scratch("in.fxb"),
                            "--save-bank", scratch("from_fxb.bin")})
                       .exitCode,
                   0);
         // Just the eight bytes of the chunk come back, without the preset's header around them.
         EXPECT_EQ(readBytes(scratch("from_fxb.bin")), "from fxb");
       }},
      {"--save-preset",
       [] {
         ASSERT_EQ(runTool({"--plugin", probePath("entry"), "--save-preset", scratch("out.fxp")})
                       .exitCode,
                   0);
         const std::string bytes = readBytes(scratch("out.fxp"));
         render::PresetFile program;
         std::string error;
         // Parsing has to succeed before the chunk is looked at, so this one stops the check.
         ASSERT_TRUE(render::parsePreset(reinterpret_cast<const uint8_t*>(bytes.data()),
                                         bytes.size(), program, error))
             << error;
         // The probe answers "probe program" here and "probe bank" under --save-bank, so the text
         // tells which of the two chunks was saved.
         EXPECT_EQ(std::string(program.chunk.begin(), program.chunk.end()), "probe program");
       }},
      {"--program",
       [] {
         // Programs 1 and 2 differ only in case. The exact spelling must win over the earlier near
         // match, and a number selects by index.
         expectSays({"--plugin", probePath("entry"), "--program", "Alto Sax", "--info"},
                    "current program: 2 Alto Sax\n");
         expectSays({"--plugin", probePath("entry"), "--program", "1", "--info"},
                    "current program: 1 alto sax\n");
       }},
      {"--load-program",
       [] {
         // Corvane's record of "Tuba" (program 8) loaded over program 0.
         ASSERT_EQ(runTool({"--save-bank", scratch("corvane_bank.bin")}).exitCode, 0);
         const std::string bank = readBytes(scratch("corvane_bank.bin"));
         ASSERT_EQ(bank.size(), static_cast<size_t>(corvane::kBankChunkBytes));
         // A record is 328 bytes, so program 8 starts at byte 2624 of the bank.
         writeBytes(scratch("tuba.bin"), bank.substr(8 * 328, 328));
         // The record must land in the current program, number 0, and bring its name along.
         expectSays({"--load-program", scratch("tuba.bin"), "--list-programs"}, "  0 Tuba\n");
       }},
      {"--param",
       [] {
         expectSays({"--plugin", probePath("entry"), "--param", "1=0.25", "--info"},
                    "parameter 1: name \"Tone\" label \"\" value 0.250000");
       }},
      {"--save-bank",
       [] {
         ASSERT_EQ(
             runTool({"--plugin", probePath("entry"), "--save-bank", scratch("bank.bin")}).exitCode,
             0);
         EXPECT_EQ(readBytes(scratch("bank.bin")), "probe bank");
       }},
      {"--export-sound-design",
       [] {
         // The text of Corvane's record of "Tuba", as the plug-in's loader reads it.
         ASSERT_EQ(runTool({"--program", "Tuba", "--export-sound-design", scratch("tuba.txt"),
                            "--save-bank", scratch("bank_for_export.bin")})
                       .exitCode,
                   0);
         const std::string bank = readBytes(scratch("bank_for_export.bin"));
         ASSERT_EQ(bank.size(), static_cast<size_t>(corvane::kBankChunkBytes));
         corvane::ProgramRecord tuba;
         // The bytes are copied into a real record because a string's buffer promises no alignment
         // for that type.
         std::memcpy(&tuba, bank.data() + 8 * sizeof tuba, sizeof tuba);
         const std::string text = readBytes(scratch("tuba.txt"));
         EXPECT_EQ(text, corvane::formatSoundDesign(tuba));
         // A result of 0 means the text begins with the program's name.
         EXPECT_EQ(text.rfind("Tuba, ", 0), 0u) << text;
       }},
      {"--info",
       [] {
         expectSays({"--plugin", probePath("entry"), "--info"}, "unique ID: 'Prb1'");
       }},
      {"--list-programs",
       [] {
         expectSays({"--plugin", probePath("entry"), "--list-programs"},
                    "  0 Bright Lead\n  1 alto sax\n");
       }},
      {"--tail",
       [] {
         // A one-second tail from the probe, cut at a quarter of a second after
         // the music (up to and including the note off at 22050).
         const render::WavData wav =
             readWav(probeRender("tail.wav", {"--param", "0=1", "--tail", "0.25"}));
         // Frames 0 to 22050 make 22051, and a quarter of a second at 44.1 kHz adds 11025, so
         // 33076 in all.
         ASSERT_EQ(wav.frames, 22051u + 11025u);
         // The left sample of the last frame still holds the tail level, which shows that the
         // limit ended the file and not the tail itself.
         EXPECT_EQ(wav.samples[2 * (wav.frames - 1)], probe::kTailLevel);
       }},
      {"--pcm16",
       [] {
         EXPECT_EQ(readWav(probeRender("pcm16.wav", {"--pcm16"})).format.sampleFormat,
                   render::SampleFormat::pcm16);
       }},
      {"--all-outputs",
       [] {
         // Two channels are written by default although the probe has more outputs.
         EXPECT_EQ(readWav(probeRender("two.wav")).format.channels, 2);
         const render::WavData wav = readWav(probeRender("all.wav", {"--all-outputs"}));
         ASSERT_EQ(wav.format.channels, probe::kNumOutputs);
         // In the first frame, indices 0 and 2 are the first and third outputs. The third lies
         // beyond the default pair, so its value shows that the extra outputs carry their own
         // signal.
         EXPECT_EQ(wav.samples[0], 1.0f);
         EXPECT_EQ(wav.samples[2], -1.0f);
       }},
      {"--quiet", [] { expectQuietOption("--quiet"); }},
      {"-q", [] { expectQuietOption("-q"); }},
      {"--time",
       [] {
         const ToolResult r = runTool(
             {"--plugin", probePath("entry"), "--time", oneNoteFile(), scratch("time.wav")});
         EXPECT_EQ(r.exitCode, 0);
         EXPECT_NE(r.output.find("real-time factor"), std::string::npos) << r.output;
       }},
      {"--compare",
       [] {
         const std::string a = probeRender("cmp_a.wav", {"--tail", "0"});
         // A file compared with itself must differ by exactly 0 and exit with 0. The marked render
         // differs and must exit with 1.
         expectSays({"--compare", a, a}, "largest difference: 0 at");
         expectSays({"--compare", a, probeRender("cmp_b.wav", {"--tail", "0", "--param", "1=1"})},
                    "above the tolerance", 1);
       }},
      {"--tolerance",
       [] {
         const std::string a = probeRender("tol_a.wav", {"--tail", "0"});
         const std::string b = probeRender("tol_b.wav", {"--tail", "0", "--param", "1=1"});
         // The marks make them differ by 2 (give or take a rounding of the first one).
         expectSays({"--compare", a, b, "--tolerance", "2.5"}, "largest difference: 2");
         // The difference of about 2 lies between the two tolerances, so the same pair passes at
         // 2.5 and fails at 1.5.
         expectSays({"--compare", a, b, "--tolerance", "1.5"}, "above the tolerance of 1.5", 1);
       }},
      {"--stats",
       [] {
         expectSays({"--stats", probeRender("stats.wav")}, "peak: 1.000000");
       }},
      {"--help", [] { expectSays({"--help"}, "Usage: corvane-render"); }},
      {"-h", [] { expectSays({"-h"}, "Usage: corvane-render"); }},
      {"--version", [] { expectSays({"--version"}, "corvane-render "); }},
  };
  return checks;
}

}  // namespace

TEST(EveryOption, HelpListsExactlyTheOptionsCheckedHere) {
  std::set<std::string> checked;
  for (const auto& [spelling, check] : optionChecks()) checked.insert(spelling);
  // Comparing whole sets catches both directions: an option without a check and a check without an
  // option.
  EXPECT_EQ(spellingsInHelp(), checked);
}

TEST(EveryOption, WorksAsListed) {
  for (const auto& [spelling, check] : optionChecks()) {
    // The checks share their helpers, so a failure inside one would not say which option it
    // belongs to without this. A failed ASSERT leaves just that check, and the loop goes on to the
    // next.
    SCOPED_TRACE(spelling);
    check();
  }
}
