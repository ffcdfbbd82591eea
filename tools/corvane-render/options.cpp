/*
 * Turns the argument list into an Options record or a usage error, and holds the help text.
 * parseOptions walks the arguments once; option values come through a local lambda and numbers go
 * through the small parsers above it, which accept a text only if it is a number from first to
 * last character. Errors do not stop the walk: the first is kept until the end, so that a --help
 * or --version later on the line can still win. Positional arguments are gathered aside and judged
 * last, once the mode is known.
 */
#include "tools/corvane-render/options.h"

#include <charconv>
#include <cmath>

namespace render {
namespace {

// The rate, block and tail limits also stand as plain text in usageText, and the tail limit in the
// --tail message; change them together.
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 384000;
constexpr int kMaxBlock = 65536;
constexpr double kMaxTailSeconds = 3600.0;
constexpr int kMaxParamIndex = 1 << 20;

Status usageError(const std::string& message) {
  return fail(ExitCode::usage, message + " (see --help)");
}

// from_chars skips no blanks and takes no plus sign, and stopping short of the end counts as
// failure: "12x" parses 12 but leaves ptr at the x, so it is refused. A number too large for long
// long sets ec and leaves value as it was.
bool parseInt(const std::string& text, long long& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// An unsigned target makes from_chars refuse a minus sign, so "-1" fails instead of wrapping to a
// huge number.
bool parseUnsigned(const std::string& text, uint64_t& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool parseDouble(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan"; a NaN would slip through the callers' range checks,
  // since its comparisons are false.
  return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(value);
}

Status intInRange(const std::string& option, const std::string& text, long long low,
                  long long high, int& out) {
  long long value = 0;
  // Parsing as long long lets 3000000000 be read and then fail the range check. out is written
  // only after that, so a refused text leaves the earlier value, and the cast loses nothing while
  // low and high fit an int.
  if (!parseInt(text, value) || value < low || value > high) {
    return usageError(option + ": \"" + text + "\" is not a whole number from " +
                      std::to_string(low) + " to " + std::to_string(high));
  }
  out = static_cast<int>(value);
  return {};
}

Status parseParam(const std::string& text, ParamSetting& out) {
  const auto equals = text.find('=');
  long long index = -1;
  double value = -1.0;
  // The order of the tests matters: npos is ruled out before equals is used to cut the text.
  // "5=0.25" gives equals 1, index 5 and value 0.25; "5=" leaves an empty right side, which
  // parseDouble refuses.
  if (equals == std::string::npos || !parseInt(text.substr(0, equals), index) || index < 0 ||
      index > kMaxParamIndex || !parseDouble(text.substr(equals + 1), value) || value < 0.0 ||
      value > 1.0) {
    return usageError("--param: \"" + text +
                      "\" is not INDEX=VALUE with a parameter number and a value from 0 to 1");
  }
  out.index = static_cast<int>(index);
  out.value = static_cast<float>(value);
  return {};
}

}  // namespace

Status parseOptions(const std::vector<std::string>& args, Options& options) {
  options = Options{};
  std::vector<std::string> positional;
  bool help = false;
  bool version = false;
  Status firstError;
  // Later errors are dropped, so the user hears of the first mistake and not of one that may
  // follow from it.
  auto note = [&](Status s) {
    if (!s.ok() && firstError.ok()) firstError = std::move(s);
  };

  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inlineValue;
    if (arg == "--") {
      positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (arg.rfind("--", 0) == 0) {
      const auto equals = arg.find('=');
      if (equals != std::string::npos) {
        // The split is at the first '=', so --param=3=0.5 becomes the option --param with the
        // value 3=0.5. The value is copied out before arg is cut down to the name.
        inlineValue = arg.substr(equals + 1);
        arg = arg.substr(0, equals);
      }
    } else if (arg != "-h") {
      positional.push_back(arg);
      continue;
    }
    // The option's value: after '=' or the next argument.
    auto value = [&](std::string& out) -> bool {
      if (inlineValue) {
        out = *inlineValue;
        return true;
      }
      if (i + 1 < args.size()) {
        // Moving i on keeps the main loop from reading the value as an argument of its own. The
        // next argument is taken whatever it looks like, so after --plugin even --help is a file
        // name.
        out = args[++i];
        return true;
      }
      note(usageError(arg + " needs a value"));
      return false;
    };
    auto flag = [&](bool& target) {
      if (inlineValue) {
        note(usageError(arg + " takes no value"));
      }
      target = true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--plugin") {
      if (value(v)) {
        if (v.empty()) note(usageError("--plugin needs a file name"));
        options.plugin = v;
      }
    } else if (arg == "--rate") {
      if (value(v)) note(intInRange(arg, v, kMinRate, kMaxRate, options.sampleRate));
    } else if (arg == "--block") {
      if (value(v)) note(intInRange(arg, v, 1, kMaxBlock, options.blockSize));
    } else if (arg == "--random-blocks") {
      flag(options.randomBlocks);
    } else if (arg == "--seed") {
      if (value(v) && !parseUnsigned(v, options.seed)) {
        note(usageError("--seed: \"" + v + "\" is not a whole number from 0 to 2^64-1"));
      }
    } else if (arg == "--tail") {
      // parseDouble may already have stored an out-of-range number; the noted error then makes the
      // parse fail, unless help or version was asked for.
      if (value(v) && (!parseDouble(v, options.tailSeconds) || options.tailSeconds < 0.0 ||
                       options.tailSeconds > kMaxTailSeconds)) {
        note(usageError("--tail: \"" + v + "\" is not a number of seconds from 0 to 3600"));
      }
    } else if (arg == "--pcm16") {
      flag(options.pcm16);
    } else if (arg == "--all-outputs") {
      flag(options.allOutputs);
    } else if (arg == "--quiet" || arg == "-q") {
      flag(options.quiet);
    } else if (arg == "--time") {
      flag(options.timing);
    } else if (arg == "--info") {
      flag(options.info);
    } else if (arg == "--list-programs") {
      flag(options.listPrograms);
    } else if (arg == "--program") {
      if (value(v)) {
        if (v.empty()) note(usageError("--program needs a number or a name"));
        options.program = v;
      }
    } else if (arg == "--param") {
      ParamSetting setting;
      if (value(v)) {
        Status s = parseParam(v, setting);
        // Settings keep their command-line order, and a repeated index is kept twice.
        if (s.ok()) options.params.push_back(setting);
        note(std::move(s));
      }
    } else if (arg == "--load-bank") {
      if (value(v)) options.loadBank = v;
    } else if (arg == "--load-program") {
      if (value(v)) options.loadProgram = v;
    } else if (arg == "--save-bank") {
      if (value(v)) options.saveBank = v;
    } else if (arg == "--compare") {
      // Arguments must exist at i + 1 and i + 2: with three arguments and i = 0, 2 >= 3 is false
      // and both names are taken. An inline value is refused, as the two names are read from
      // separate arguments.
      if (inlineValue || i + 2 >= args.size()) {
        note(usageError("--compare needs two WAV files: --compare A.wav B.wav"));
      } else {
        options.compareA = args[++i];
        options.compareB = args[++i];
        options.mode = Mode::compare;
      }
    } else if (arg == "--tolerance") {
      if (value(v) && (!parseDouble(v, options.tolerance) || options.tolerance < 0.0)) {
        note(usageError("--tolerance: \"" + v + "\" is not a number of at least 0"));
      }
    } else if (arg == "--stats") {
      if (value(v)) {
        options.statsFile = v;
        // --compare sets the mode too, so the later of the two on the line decides.
        options.mode = Mode::stats;
      }
    } else {
      note(usageError("unknown option " + arg));
    }
    // Catches an empty name such as "--load-bank=". When the value was missing altogether v is
    // empty too, but value() has then noted that error already.
    if ((arg == "--load-bank" || arg == "--load-program" || arg == "--save-bank" ||
         arg == "--stats") &&
        v.empty() && firstError.ok()) {
      note(usageError(arg + " needs a file name"));
    }
  }

  // Help beats version, and both beat errors noted during the walk.
  if (help) {
    options.mode = Mode::help;
    return {};
  }
  if (version) {
    options.mode = Mode::version;
    return {};
  }
  if (!firstError.ok()) return firstError;

  if (options.mode == Mode::compare || options.mode == Mode::stats) {
    if (!positional.empty()) {
      return usageError(std::string(options.mode == Mode::compare ? "--compare" : "--stats") +
                        " takes no MIDI or WAV arguments besides its own");
    }
    return {};
  }
  if (positional.size() == 2) {
    options.input = positional[0];
    options.output = positional[1];
    return {};
  }
  const bool noRenderNeeded = options.info || options.listPrograms || !options.saveBank.empty();
  // Two names were handled above, so --info together with both still fills input and output. A
  // single name is an error even with --info.
  if (positional.empty() && noRenderNeeded) return {};
  if (positional.size() == 1) {
    return usageError("missing OUTPUT.wav after " + positional[0]);
  }
  if (positional.empty()) return usageError("missing INPUT.mid and OUTPUT.wav");
  // At least three names are left here, so positional[2] exists.
  return usageError("too many arguments: \"" + positional[2] + "\"");
}

std::string usageText() {
  return R"(Usage: corvane-render [options] INPUT.mid OUTPUT.wav
       corvane-render [options] --info | --list-programs | --save-bank FILE
       corvane-render --compare A.wav B.wav [--tolerance X]
       corvane-render --stats FILE.wav

Plays a Standard MIDI File (format 0 or 1) through a VST 2.4 plug-in and writes
the audio as a WAV file, until the music ends and the sound has died away.

Plug-in:
  --plugin PATH          the VST 2.4 plug-in (.so or .dll); default: Corvane
                         beside this program or at the top of its build tree
  --rate HZ              sample rate, 8000 to 384000 (default 44100)
  --block N              block size in frames, 1 to 65536 (default 256)
  --random-blocks        vary each block's length between 1 and --block
  --seed N               seed of --random-blocks (default 1)

Programs and state (applied in this order after the plug-in opens):
  --load-bank FILE       send FILE's bytes to the plug-in as its bank chunk
  --program N|NAME       select a program by number or by name (an exact match
                         first, then one ignoring upper/lower case)
  --load-program FILE    send FILE's bytes as the current program's chunk
  --param INDEX=VALUE    set parameter INDEX to VALUE (0 to 1); repeatable
  --save-bank FILE       after rendering, write the plug-in's bank chunk to FILE
  --info                 print the plug-in's descriptor and parameters
  --list-programs        print the plug-in's program names

Output:
  --tail SECONDS         longest time rendered after the music ends while the
                         sound dies away; rendering stops earlier once the
                         output has been exactly silent for 0.1 s (default 10)
  --pcm16                16-bit PCM, clipped and rounded (default 32-bit float)
  --all-outputs          write every output of the plug-in (default: the first two)
  --quiet, -q            no progress line
  --time                 print the rendering speed as a real-time factor

Other:
  --compare A.wav B.wav  print the largest sample difference of two WAV files;
                         fails when it is above --tolerance (default 1e-05)
  --stats FILE.wav       print length, channels and peak level of a WAV file
  --help, -h             this text
  --version              the program's version

Exit codes:
  0  success
  1  --compare: the files differ by more than the tolerance
  2  bad command line or option value
  3  the MIDI file (or a WAV file to compare) is missing or not valid
  4  the plug-in would not load or failed
  5  a chunk file cannot be read, or the plug-in refused its chunk
  6  the output file cannot be written
)";
}

}  // namespace render
