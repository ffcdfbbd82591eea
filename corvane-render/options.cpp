/*
 * Turns the command line into an Options record and builds the help text, both from one table.
 * parseOptions walks the arguments: takeOption looks an option up, gathers its values and either
 * sets a flag or calls the entry's apply function, while file names are put aside. The names are
 * checked only after the walk, because an option further along may change how many are wanted. A
 * bad option does not stop the walk either; the first error is kept and returned at the end unless
 * help or version was asked for.
 */
#include "corvane-render/options.h"

#include <charconv>
#include <cmath>

#include "corvane-render/preset_file.h"

namespace render {
namespace {

// The help texts below repeat these limits as plain numbers, so a change here has to be made there
// too.
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 384000;
constexpr int kMaxBlock = 65536;
constexpr double kMaxTailSeconds = 3600.0;
constexpr int kMaxParamIndex = 1 << 20;
// Help texts start in this column; a longer option name puts its text on the next line.
constexpr size_t kHelpColumn = 25;

Status usageError(const std::string& message) {
  return fail(ExitCode::usage, message + " (see --help)");
}

// The whole text must be a number: "12x", " 12" and "+12" fail, as does a number too large for the
// type. The value may be written even when the result is false ("12x" stores 12), so callers must
// test the result first.
bool parseInt(const std::string& text, long long& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// Covers the full 64-bit range; a minus sign is refused, not wrapped round.
bool parseUnsigned(const std::string& text, uint64_t& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool parseDouble(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan", which the last test turns away. The decimal sign is a
  // point whatever the locale.
  return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(value);
}

Status intInRange(const std::string& option, const std::string& text, long long low, long long high,
                  int& out) {
  long long value = 0;
  // The range is checked in long long before the value is narrowed: 4294967297 is refused, where a
  // plain cast to int could have made it 1. The bounds passed in must themselves fit an int.
  if (!parseInt(text, value) || value < low || value > high) {
    return usageError(option + ": \"" + text + "\" is not a whole number from " +
                      std::to_string(low) + " to " + std::to_string(high));
  }
  out = static_cast<int>(value);
  return {};
}

Status fileName(const std::string& option, const std::string& text, std::string& out) {
  if (text.empty()) return usageError(option + " needs a file name");
  out = text;
  return {};
}

Status parseParam(const std::string& text, ParamSetting& out) {
  const auto equals = text.find('=');
  long long index = -1;
  double value = -1.0;
  // The order of the tests matters: a missing '=' is caught before its position is used to cut the
  // text. "12=0.5" gives index 12 and value 0.5, while "=0.5" fails on the empty index. Both ends
  // of each range are allowed.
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

enum class Section { plugin, state, output, other };

struct SectionTitle {
  Section section;
  const char* title;
};

// The order here is the order of the headings in the help. An entry whose section has no title
// here would still parse but not show in the help.
constexpr SectionTitle kSections[] = {
    {Section::plugin, "Plug-in:"},
    {Section::state, "Programs and state (applied in this order after the plug-in opens):"},
    {Section::output, "Output:"},
    {Section::other, "Other:"},
};

// What the parser has gathered so far; --help and --version win over errors.
struct Parsed {
  // A reference to the caller's record: values are stored as the options are read, even if an
  // error is returned in the end.
  Options& options;
  bool help = false;
  bool version = false;
};

// One option: its spellings, its value, its help text and what it does. The
// parser and --help both read this table, so an option exists once.
struct OptionEntry {
  Section section;
  const char* name;       // "--plugin"
  const char* shortName;  // "-q", or nullptr
  const char* valueName;  // "PATH", or nullptr for a flag
  // At most 2, the room takeOption has for values; a larger count needs a larger array there.
  int valueCount;         // 0, 1, or 2 (--compare)
  const char* help;       // lines of at most 54 characters, separated by '\n'
  // A plain function pointer, so the lambdas in the table cannot capture anything and reach the
  // options only through Parsed.
  Status (*apply)(Parsed& p, const std::string* values);
  // Entries that name a member here have a null apply, so this has to be tested before apply is
  // called.
  bool Options::*flag = nullptr;  // instead of apply: a flag that sets this member
};

// Within a section, the help lists entries in the order they have here. Values in apply are v[0]
// up to valueCount - 1, already gathered by optionValues.
const OptionEntry kOptionTable[] = {
    {Section::plugin, "--plugin", nullptr, "PATH", 1,
     "the plug-in: a VST 2.4 library (.so or .dll), a CLAP\n"
     "plug-in (NAME.clap) or an LV2 bundle (a folder,\n"
     "NAME.lv2); default: Corvane's VST 2.4 library beside\n"
     "this program or at the top of its build tree",
     [](Parsed& p, const std::string* v) { return fileName("--plugin", v[0], p.options.plugin); }},
    {Section::plugin, "--lv2", nullptr, "URI", 1,
     "the LV2 plug-in with this URI: from the bundle --plugin\n"
     "names, else from those installed (LV2_PATH)",
     [](Parsed& p, const std::string* v) {
       // "--lv2=" arrives as an empty value. It must not pass, since an empty URI means to
       // openLv2Plugin that none was named.
       if (v[0].empty()) return usageError("--lv2 needs a plug-in URI");
       p.options.lv2Uri = v[0];
       return Status{};
     }},
    {Section::plugin, "--rate", nullptr, "HZ", 1, "sample rate, 8000 to 384000 (default 44100)",
     [](Parsed& p, const std::string* v) {
       return intInRange("--rate", v[0], kMinRate, kMaxRate, p.options.sampleRate);
     }},
    {Section::plugin, "--block", nullptr, "N", 1, "block size in frames, 1 to 65536 (default 256)",
     [](Parsed& p, const std::string* v) {
       return intInRange("--block", v[0], 1, kMaxBlock, p.options.blockSize);
     }},
    {Section::plugin, "--random-blocks", nullptr, nullptr, 0,
     "vary each block's length between 1 and --block", nullptr, &Options::randomBlocks},
    {Section::plugin, "--floor-event-times", nullptr, nullptr, 0,
     "an event between two samples lands on the one before\n"
     "(default: on the nearer), as Ardour plays a region",
     nullptr, &Options::floorEventTimes},
    {Section::plugin, "--seed", nullptr, "N", 1, "seed of --random-blocks (default 1)",
     [](Parsed& p, const std::string* v) {
       if (!parseUnsigned(v[0], p.options.seed)) {
         return usageError("--seed: \"" + v[0] + "\" is not a whole number from 0 to 2^64-1");
       }
       return Status{};
     }},
    {Section::state, "--load-bank", nullptr, "FILE", 1,
     "send FILE's bytes to the plug-in as its bank chunk (a\n"
     "CLAP plug-in: as its state; an LV2 plug-in: restore\n"
     "the state FILE holds)",
     [](Parsed& p, const std::string* v) {
       return fileName("--load-bank", v[0], p.options.loadBank);
     }},
    {Section::state, "--load-preset", nullptr, "FILE", 1,
     "a VST preset: an .fxb bank is loaded here, an .fxp\n"
     "program after --program and --load-program, into the\n"
     "current program; the file must name this plug-in's\n"
     "unique ID; repeatable",
     [](Parsed& p, const std::string* v) {
       std::string file;
       Status s = fileName("--load-preset", v[0], file);
       // Files are kept in command-line order, and one with an empty name is not added.
       if (s.ok()) p.options.loadPresets.push_back(file);
       return s;
     }},
    {Section::state, "--program", nullptr, "N|NAME", 1,
     "select a program by number or by name (an exact match\n"
     "first, then one ignoring upper/lower case); an LV2\n"
     "plug-in's programs are its presets, a CLAP plug-in's\n"
     "the values of its Program parameter",
     [](Parsed& p, const std::string* v) {
       if (v[0].empty()) return usageError("--program needs a number or a name");
       p.options.program = v[0];
       return Status{};
     }},
    {Section::state, "--load-program", nullptr, "FILE", 1,
     "send FILE's bytes as the current program's chunk",
     [](Parsed& p, const std::string* v) {
       return fileName("--load-program", v[0], p.options.loadProgram);
     }},
    {Section::state, "--param", nullptr, "INDEX=VALUE", 1,
     "set parameter INDEX to VALUE (0 to 1; for an LV2\n"
     "plug-in the INDEXth control input, for a CLAP plug-in\n"
     "the INDEXth parameter but its Program, VALUE across\n"
     "its range); repeatable",
     [](Parsed& p, const std::string* v) {
       ParamSetting setting;
       Status s = parseParam(v[0], setting);
       // Settings are kept in the order given, and two for the same index both stay in the list.
       if (s.ok()) p.options.params.push_back(setting);
       return s;
     }},
    {Section::state, "--save-bank", nullptr, "FILE", 1,
     "after rendering, write the plug-in's bank chunk to FILE\n"
     "(a CLAP plug-in: its state; an LV2 plug-in: its whole\n"
     "state, as Turtle)",
     [](Parsed& p, const std::string* v) {
       return fileName("--save-bank", v[0], p.options.saveBank);
     }},
    {Section::state, "--save-preset", nullptr, "FILE", 1,
     "after rendering, write the current program to FILE.fxp\n"
     "or the bank to FILE.fxb (as a chunk, or as parameter\n"
     "values for a plug-in without chunks)",
     [](Parsed& p, const std::string* v) {
       // An empty name skips the ending check, so that it gets fileName's message about a missing
       // name instead.
       if (!v[0].empty() && !presetKindForPath(v[0])) {
         return usageError("--save-preset: \"" + v[0] +
                           "\" must end in .fxp (one program) or .fxb (the bank)");
       }
       return fileName("--save-preset", v[0], p.options.savePreset);
     }},
    {Section::state, "--export-sound-design", nullptr, "FILE", 1,
     "after rendering, write Corvane's current program as\n"
     "the eleven-line text of its sound-design file (put it\n"
     "beside the plug-in as debug.txt and click the editor's\n"
     "title); the program's name is not read back",
     [](Parsed& p, const std::string* v) {
       return fileName("--export-sound-design", v[0], p.options.exportSoundDesign);
     }},
    {Section::state, "--info", nullptr, nullptr, 0, "print the plug-in's descriptor and parameters",
     nullptr, &Options::info},
    {Section::state, "--list-programs", nullptr, nullptr, 0, "print the plug-in's program names",
     nullptr, &Options::listPrograms},
    {Section::output, "--tail", nullptr, "SECONDS", 1,
     "longest time rendered after the music ends while the\n"
     "sound dies away; rendering stops earlier once the\n"
     "output has been exactly silent for 0.1 s (default 10)",
     [](Parsed& p, const std::string* v) {
       double& tail = p.options.tailSeconds;
       // Both 0 and 3600 are accepted.
       if (!parseDouble(v[0], tail) || tail < 0.0 || tail > kMaxTailSeconds) {
         return usageError("--tail: \"" + v[0] + "\" is not a number of seconds from 0 to 3600");
       }
       return Status{};
     }},
    {Section::output, "--pcm16", nullptr, nullptr, 0,
     "16-bit PCM, clipped and rounded (default 32-bit float)", nullptr, &Options::pcm16},
    {Section::output, "--all-outputs", nullptr, nullptr, 0,
     "write every output of the plug-in (default: the first\ntwo)", nullptr, &Options::allOutputs},
    {Section::output, "--quiet", "-q", nullptr, 0, "no progress line", nullptr, &Options::quiet},
    {Section::output, "--time", nullptr, nullptr, 0,
     "print the rendering speed as a real-time factor", nullptr, &Options::timing},
    {Section::other, "--compare", nullptr, "A.wav B.wav", 2,
     "print the largest sample difference of two WAV files;\n"
     "fails when it is above --tolerance",
     [](Parsed& p, const std::string* v) {
       if (v[0].empty() || v[1].empty()) return usageError("--compare needs two file names");
       p.options.compareA = v[0];
       p.options.compareB = v[1];
       // --compare and --stats set the same member, so if both are given the later one decides the
       // mode.
       p.options.mode = Mode::compare;
       return Status{};
     }},
    {Section::other, "--tolerance", nullptr, "X", 1,
     "largest difference --compare accepts (default 1e-05)",
     [](Parsed& p, const std::string* v) {
       if (!parseDouble(v[0], p.options.tolerance) || p.options.tolerance < 0.0) {
         return usageError("--tolerance: \"" + v[0] + "\" is not a number of at least 0");
       }
       return Status{};
     }},
    {Section::other, "--stats", nullptr, "FILE.wav", 1,
     "print length, channels and peak level of a WAV file",
     [](Parsed& p, const std::string* v) {
       p.options.mode = Mode::stats;
       return fileName("--stats", v[0], p.options.statsFile);
     }},
    {Section::other, "--help", "-h", nullptr, 0, "this text",
     [](Parsed& p, const std::string*) {
       // Only noted here; the mode is set after all arguments have been read, so a later --stats
       // or --compare cannot undo it.
       p.help = true;
       return Status{};
     }},
    {Section::other, "--version", nullptr, nullptr, 0, "the program's version",
     [](Parsed& p, const std::string*) {
       p.version = true;
       return Status{};
     }},
};

// Matches whole spellings only: "--plug" is not taken for "--plugin". The result points into the
// table, and null means unknown.
const OptionEntry* findOption(const std::string& spelling) {
  for (const OptionEntry& entry : kOptionTable) {
    // The null test must come first, because a string cannot be compared with a null pointer.
    if (spelling == entry.name || (entry.shortName != nullptr && spelling == entry.shortName)) {
      return &entry;
    }
  }
  return nullptr;
}

// "--plugin PATH" or "--quiet, -q": the left column of the help.
std::string spellings(const OptionEntry& entry) {
  std::string text = entry.name;
  if (entry.valueName != nullptr) text = text + " " + entry.valueName;
  if (entry.shortName != nullptr) text = text + ", " + entry.shortName;
  return text;
}

std::string optionHelp(const OptionEntry& entry) {
  std::string text = "  " + spellings(entry);
  // Counts one more for the space that must part option and text. "  --seed N" has 10 characters
  // and gets 15 spaces; "  --export-sound-design FILE" has 28, so its text begins on the next
  // line.
  if (text.size() + 1 > kHelpColumn) {
    text += '\n';
    text.append(kHelpColumn, ' ');
  } else {
    text.append(kHelpColumn - text.size(), ' ');
  }
  for (const char* c = entry.help; *c != '\0'; ++c) {
    text += *c;
    // Indents each further line of the help text to the same column.
    if (*c == '\n') text.append(kHelpColumn, ' ');
  }
  return text + '\n';
}

// The values of the option spelled at args[i]: the one after '=' or the
// arguments that follow (moving i past them).
Status optionValues(const OptionEntry& entry, const std::string& spelling,
                    const std::optional<std::string>& inlineValue,
                    const std::vector<std::string>& args, size_t& i, std::string* values) {
  // Flags refuse a value; one value may be written inline or follow; an option with two values
  // takes them only as separate arguments, so "--compare=A.wav" is an error.
  if (entry.valueCount == 0) {
    if (inlineValue) return usageError(spelling + " takes no value");
  } else if (entry.valueCount == 1 && inlineValue) {
    values[0] = *inlineValue;
  } else if (inlineValue || i + static_cast<size_t>(entry.valueCount) >= args.size()) {
    // With "--rate" as the last argument, i + 1 equals the argument count and there is nothing to
    // take. With "48000" after it the sum is one less, and the branch below reads that value.
    return usageError(spelling + " needs " +
                      (entry.valueCount == 1
                           ? std::string("a value")
                           : std::string("two values: ") + entry.name + " " + entry.valueName));
  } else {
    // Values are taken as they stand, even if they look like options: "--plugin --quiet" makes
    // "--quiet" the file name. Afterwards i rests on the last value, and the caller's loop steps
    // past it.
    for (int k = 0; k < entry.valueCount; ++k) values[k] = args[++i];
  }
  return {};
}

// Reads the option at args[i] (and its values, moving i past them).
Status takeOption(const std::vector<std::string>& args, size_t& i, Parsed& parsed) {
  std::string spelling = args[i];
  std::optional<std::string> inlineValue;
  const auto equals = spelling.find('=');
  // Splits at the first '=' only, so "--param=3=0.5" gives "--param" and "3=0.5". Short options
  // are not split, which makes "-q=1" an unknown option.
  if (spelling.rfind("--", 0) == 0 && equals != std::string::npos) {
    inlineValue = spelling.substr(equals + 1);
    spelling.resize(equals);
  }
  const OptionEntry* entry = findOption(spelling);
  if (entry == nullptr) {
    return usageError("unknown option " + spelling +
                      (spelling.rfind("--", 0) == 0
                           ? std::string()
                           : " (put -- before a file name that begins with -)"));
  }
  // Stays empty for options that take no value.
  std::string values[2];
  Status s = optionValues(*entry, spelling, inlineValue, args, i, values);
  if (!s.ok()) return s;
  // Flags can only be switched on; giving one twice changes nothing.
  if (entry->flag != nullptr) {
    parsed.options.*(entry->flag) = true;
    return {};
  }
  return entry->apply(parsed, values);
}

// The file names left after the options, checked against what the options ask.
Status takePositional(const std::vector<std::string>& positional, Options& options) {
  // These modes got their files as option values, so any name left over is an error.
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
  // These requests can be met without a MIDI file. They only excuse having no names at all: with
  // two names the files are still recorded, and a single name is an error even with --info.
  const bool noRenderNeeded = options.info || options.listPrograms || !options.saveBank.empty() ||
                              !options.savePreset.empty() || !options.exportSoundDesign.empty();
  if (positional.empty() && noRenderNeeded) return {};
  if (positional.size() == 1) {
    return usageError("missing OUTPUT.wav after " + positional[0]);
  }
  if (positional.empty()) return usageError("missing INPUT.mid and OUTPUT.wav");
  // Sizes 0, 1 and 2 have been dealt with above, so a third name exists.
  return usageError("too many arguments: \"" + positional[2] + "\"");
}

}  // namespace

Status parseOptions(const std::vector<std::string>& args, Options& options) {
  // Starts from the defaults, so nothing from an earlier use of the record is left in it.
  options = Options{};
  Parsed parsed{options};
  std::vector<std::string> positional;
  Status firstError;

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // Everything after "--" is a file name, even if it begins with '-'.
      positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    // An empty argument or a lone "-" counts as a file name, not as an option.
    if (arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    Status s = takeOption(args, i, parsed);
    // Going on after an error lets a later --help be seen: "--rate abc --help" shows the help. Of
    // several errors the first is reported, as later ones may only follow from it.
    if (!s.ok() && firstError.ok()) firstError = std::move(s);
  }

  // Help is tested before version, so it wins when both are given.
  if (parsed.help) {
    options.mode = Mode::help;
    return {};
  }
  if (parsed.version) {
    options.mode = Mode::version;
    return {};
  }
  // An option's error comes before complaints about file names, which a misread option may itself
  // have caused.
  if (!firstError.ok()) return firstError;
  return takePositional(positional, options);
}

std::vector<std::string> optionSpellings() {
  std::vector<std::string> all;
  for (const OptionEntry& entry : kOptionTable) {
    all.push_back(entry.name);
    // The short spelling comes right after its long one, and the list follows the table's order.
    if (entry.shortName != nullptr) all.push_back(entry.shortName);
  }
  return all;
}

std::string usageText() {
  std::string text = R"(Usage: corvane-render [options] INPUT.mid OUTPUT.wav
       corvane-render [options] --info | --list-programs | --save-bank FILE
                                | --save-preset FILE.fxp|FILE.fxb
                                | --export-sound-design FILE
       corvane-render --compare A.wav B.wav [--tolerance X]
       corvane-render --stats FILE.wav

Plays a Standard MIDI File (format 0 or 1) through a VST 2.4 or LV2 plug-in and
writes the audio as a WAV file, until the music ends and the sound has died
away. Every file it reads or writes is a regular file (an LV2 bundle is a
folder): a fifo, a device or a folder is refused at once, with the exit code
of that file's kind.
)";
  // Goes through the whole table once per heading, so entries of one section need not stand
  // together in it.
  for (const SectionTitle& section : kSections) {
    text += std::string("\n") + section.title + "\n";
    for (const OptionEntry& entry : kOptionTable) {
      if (entry.section == section.section) text += optionHelp(entry);
    }
  }
  // The literal opens with a line break, which leaves a blank line after the last option. Unlike
  // the option list, this part is written by hand and has to be kept in step with the exit codes.
  return text + R"(
Exit codes:
  0  success
  1  --compare: the files differ by more than the tolerance
  2  bad command line or option value
  3  the MIDI file (or a WAV file to compare) is missing or not valid
  4  the plug-in would not load or failed
  5  a chunk or preset file cannot be read, is not for this plug-in or does
     not fit it, or the plug-in refused its chunk
  6  the output file cannot be written
)";
}

}  // namespace render
