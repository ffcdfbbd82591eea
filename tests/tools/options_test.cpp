/*
 * Feeds argument lists straight to parseOptions and checks the Options it fills or the Status it
 * returns, without starting the tool. Lines that should be accepted go through parsed, which
 * reports a bad status and hands back the options for the test to check field by field. Lines that
 * should be refused call parseOptions themselves, because there the exit code and the wording of
 * the message are under test. The help tests check usageText against optionSpellings and against a
 * list written out here. Parsing starts from a fresh Options each time, so no case depends on an
 * earlier one.
 */
#include "corvane-render/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using render::ExitCode;
using render::Mode;
using render::Options;
using render::parseOptions;

namespace {

// EXPECT is used because the ASSERT macros need a function that returns void. After a failure the
// test goes on with whatever parseOptions left in o, so the message printed here is the one to
// read first.
Options parsed(const std::vector<std::string>& args) {
  Options o;
  const render::Status s = parseOptions(args, o);
  EXPECT_TRUE(s.ok()) << s.message;
  return o;
}

}  // namespace

TEST(Options, DefaultsAndPositionals) {
  const Options o = parsed({"in.mid", "out.wav"});
  EXPECT_EQ(o.mode, Mode::render);
  EXPECT_EQ(o.input, "in.mid");
  EXPECT_EQ(o.output, "out.wav");
  EXPECT_EQ(o.sampleRate, 44100);
  EXPECT_EQ(o.blockSize, 256);
  EXPECT_EQ(o.tailSeconds, 10.0);
  EXPECT_TRUE(o.plugin.empty());
  EXPECT_FALSE(o.pcm16 || o.randomBlocks || o.quiet || o.info || o.program.has_value());
}

TEST(Options, EveryOptionInBothSpellings) {
  // Mixes "--name value" with "--name=value". In "--param=0=1" only the first '=' ends the
  // option's name, so the value is "0=1": index 0, value 1. The bare "--" ends the options, which
  // lets "-odd name.mid" be taken as the input.
  const Options o =
      parsed({"--plugin",        "x.so",        "--rate=48000",  "--block",  "64",
              "--random-blocks", "--seed=99",   "--tail",        "2.5",      "--pcm16",
              "--quiet",         "--time",      "--program",     "Alto Sax", "--param",
              "3=0.25",          "--param=0=1", "--load-bank",   "b.bin",    "--load-program=p.bin",
              "--save-bank",     "s.bin",       "--all-outputs", "--",       "-odd name.mid",
              "out.wav"});
  EXPECT_TRUE(parsed({"-q", "a.mid", "b.wav"}).quiet);
  // A lone "-" counts as a file argument and not as an unknown option.
  EXPECT_EQ(parsed({"-", "b.wav"}).input, "-");
  EXPECT_EQ(o.plugin, "x.so");
  EXPECT_EQ(o.sampleRate, 48000);
  EXPECT_EQ(o.blockSize, 64);
  EXPECT_TRUE(o.randomBlocks && o.pcm16 && o.quiet && o.timing && o.allOutputs);
  EXPECT_EQ(o.seed, 99u);
  EXPECT_EQ(o.tailSeconds, 2.5);
  EXPECT_EQ(o.program.value(), "Alto Sax");
  // Repeated --param options add up in command-line order; ASSERT stops the test here before a
  // short vector is indexed.
  ASSERT_EQ(o.params.size(), 2u);
  EXPECT_EQ(o.params[0].index, 3);
  EXPECT_EQ(o.params[0].value, 0.25f);
  EXPECT_EQ(o.params[1].index, 0);
  EXPECT_EQ(o.params[1].value, 1.0f);
  EXPECT_EQ(o.loadBank, "b.bin");
  EXPECT_EQ(o.loadProgram, "p.bin");
  EXPECT_EQ(o.saveBank, "s.bin");
  EXPECT_EQ(o.input, "-odd name.mid");
}

TEST(Options, ModesThatNeedNoMidiFile) {
  EXPECT_EQ(parsed({"--info"}).info, true);
  EXPECT_EQ(parsed({"--list-programs"}).listPrograms, true);
  // Saving a bank is a complete job by itself, so the absent input and output files are no error
  // and nothing is rendered.
  EXPECT_EQ(parsed({"--save-bank", "x.bin"}).renders(), false);
  // Help wins over the bad rate that follows it: "nonsense" would otherwise be a usage error.
  EXPECT_EQ(parsed({"--help", "--rate", "nonsense"}).mode, Mode::help);
  EXPECT_EQ(parsed({"-h"}).mode, Mode::help);
  EXPECT_EQ(parsed({"--version"}).mode, Mode::version);
  const Options c = parsed({"--compare", "a.wav", "b.wav", "--tolerance", "0.001"});
  EXPECT_EQ(c.mode, Mode::compare);
  EXPECT_EQ(c.compareB, "b.wav");
  // Exact equality holds because the text and the literal round to the same double; a float field
  // would fail here.
  EXPECT_EQ(c.tolerance, 0.001);
  EXPECT_EQ(parsed({"--stats", "a.wav"}).statsFile, "a.wav");
}

TEST(Options, BadCommandLinesAreUsageErrorsThatSayWhy) {
  // Each reason is a fragment that the message must contain, so the rest of the wording may
  // change. The number cases sit where parsing slips most easily: "99999999999999999999" does not
  // fit in 64 bits and must not wrap into range, "nan" makes every ordered comparison false, and
  // "2=" has an index but no value.
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{}, "missing INPUT.mid and OUTPUT.wav"},
      {{"in.mid"}, "missing OUTPUT.wav"},
      {{"a", "b", "c"}, "too many arguments"},
      {{"--frobnicate", "a", "b"}, "unknown option --frobnicate"},
      {{"a", "b", "--rate"}, "--rate needs a value"},
      {{"--rate", "44.1k", "a", "b"},
       "--rate: \"44.1k\" is not a whole number from 8000 to 384000"},
      {{"--rate", "1000", "a", "b"}, "--rate"},
      {{"--rate", "99999999999999999999", "a", "b"}, "--rate"},
      {{"--block", "0", "a", "b"}, "--block"},
      {{"--block", "65537", "a", "b"}, "--block"},
      {{"--block", "-5", "a", "b"}, "--block"},
      {{"--tail", "-1", "a", "b"}, "--tail"},
      {{"--tail", "nan", "a", "b"}, "--tail"},
      {{"--tail", "inf", "a", "b"}, "--tail"},
      {{"--seed", "-1", "a", "b"}, "--seed"},
      {{"--param", "3", "a", "b"}, "--param: \"3\""},
      {{"--param", "3=1.5", "a", "b"}, "--param"},
      {{"--param", "-1=0.5", "a", "b"}, "--param"},
      {{"--param", "x=0.5", "a", "b"}, "--param"},
      {{"--param", "2=", "a", "b"}, "--param"},
      {{"--pcm16=yes", "a", "b"}, "--pcm16 takes no value"},
      {{"--program", "", "a", "b"}, "--program needs"},
      {{"--plugin=", "a", "b"}, "--plugin needs a file name"},
      {{"--load-bank=", "a", "b"}, "--load-bank needs a file name"},
      {{"--compare", "a.wav"}, "--compare needs two values: --compare A.wav B.wav"},
      {{"--compare=a.wav", "b.wav"}, "--compare needs two values"},
      {{"-x", "a", "b"}, "unknown option -x (put -- before a file name that begins with -)"},
      {{"-q=1", "a", "b"}, "unknown option -q=1"},
      {{"-qh", "a", "b"}, "unknown option -qh"},
      {{"--compare", "a.wav", "b.wav", "c.mid"}, "takes no MIDI or WAV arguments"},
      {{"--tolerance", "-1", "--compare", "a", "b"}, "--tolerance"},
  };
  for (const auto& c : cases) {
    Options o;
    const render::Status s = parseOptions(c.args, o);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(s.code, ExitCode::usage) << line;
    EXPECT_NE(s.message.find(c.reason), std::string::npos) << line << "-> " << s.message;
    // Each refusal must also point the user to --help, whatever the reason.
    EXPECT_NE(s.message.find("--help"), std::string::npos) << line;
  }
}

TEST(Options, HelpFitsEightyColumnsAndNamesEverySpelling) {
  const std::string help = render::usageText();
  size_t start = 0;
  while (start < help.size()) {
    // A line runs from start up to the next newline, and the walk ends once start has moved past
    // the final newline to the end of the text.
    const size_t end = help.find('\n', start);
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
    start = end + 1;
  }
  for (const std::string& spelling : render::optionSpellings()) {
    // A spelling counts when it opens a line after two spaces, or when it follows a comma as an
    // alternative. The space after it in the second form keeps a short spelling from matching the
    // beginning of a longer one.
    const bool listed = help.find("\n  " + spelling) != std::string::npos ||
                        help.find(", " + spelling + " ") != std::string::npos;
    EXPECT_TRUE(listed) << spelling;
  }
}

TEST(Options, HelpNamesEveryOptionAndExitCode) {
  const std::string help = render::usageText();
  // Written out by hand and not taken from optionSpellings, so an option that vanishes from both
  // the help and that list is still noticed.
  for (const char* option :
       {"--plugin",       "--rate",          "--block",       "--random-blocks", "--seed",
        "--tail",         "--pcm16",         "--all-outputs", "--quiet",         "--time",
        "--program",      "--list-programs", "--info",        "--param",         "--load-bank",
        "--load-program", "--save-bank",     "--compare",     "--tolerance",     "--stats",
        "--help",         "--version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  // The newline and the spaces around the digit tie the match to a row of the exit code table, not
  // to a digit elsewhere in the help.
  for (int code = 0; code <= 6; ++code) {
    EXPECT_NE(help.find("\n  " + std::to_string(code) + "  "), std::string::npos) << code;
  }
}
