/*
 * Turns what a loaded VST 2.4 plug-in says about itself into text, and turns a user's program
 * request into a number. Facts come from two places: fields of the effect record, and answers to
 * opcodes sent through dispatch and dispatchText. The plug-in must be loaded already, because
 * plugin.effect is used without a null test. The list from programNames suits both
 * describePrograms and findProgram, where a name's position is its program number.
 */
#include "corvane-render/plugin_info.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "corvane-render/text_format.h"

namespace render {
namespace {

// Names follow the table's order, separated by spaces. Bits outside the table are left out, so
// "none" can also mean that just such bits are set; describePlugin prints the raw value beside it.
std::string flagNames(int32_t flags) {
  struct Named {
    int32_t bit;
    const char* name;
  };
  static const Named kFlags[] = {
      {vst::effFlagsHasEditor, "has-editor"},
      {vst::effFlagsCanReplacing, "can-replacing"},
      {vst::effFlagsProgramChunks, "program-chunks"},
      {vst::effFlagsIsSynth, "is-synth"},
      {vst::effFlagsNoSoundInStop, "no-sound-in-stop"},
      {vst::effFlagsCanDoubleReplacing, "can-double-replacing"},
  };
  std::string out;
  for (const Named& f : kFlags) {
    if ((flags & f.bit) == 0) continue;
    if (!out.empty()) out += ' ';
    out += f.name;
  }
  return out.empty() ? "none" : out;
}

// The category is the index into the table: 2 gives "synth", 11 gives "generator", and 12 or a
// negative value gives "?".
const char* categoryName(intptr_t category) {
  static const char* const kNames[] = {"unknown",     "effect",      "synth",   "analysis",
                                       "mastering",   "spacializer", "room fx", "surround fx",
                                       "restoration", "offline",     "shell",   "generator"};
  if (category >= 0 && category < static_cast<intptr_t>(std::size(kNames))) {
    return kNames[category];
  }
  return "?";
}

// The answer has three states: positive is yes, negative is no, and zero means the plug-in does
// not know the question.
const char* canDoText(intptr_t answer) {
  return answer > 0 ? "yes" : (answer < 0 ? "no" : "don't know");
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values other than EOF, which a signed char above 0x7F
    // would become without the cast.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Reads the ID as four characters, highest byte first: 0x41424344 gives 'ABCD'. Unprintable bytes
// become dots, so 0x41000042 gives 'A..B' and the text keeps its length.
std::string uniqueIdText(int32_t id) {
  const uint32_t u = static_cast<uint32_t>(id);
  std::string text = "'";
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((u >> shift) & 0xFF);
    text += std::isprint(static_cast<unsigned char>(c)) ? c : '.';
  }
  return text + "'";
}

std::string describePlugin(const Plugin& plugin) {
  const vst::AEffect& e = *plugin.effect;
  std::string out;
  out += formatText("file: %s\n", plugin.path.c_str());
  out += formatText("effect name: %s\n", dispatchText(plugin, vst::effGetEffectName).c_str());
  out += formatText("vendor: %s\n", dispatchText(plugin, vst::effGetVendorString).c_str());
  out += formatText("product: %s\n", dispatchText(plugin, vst::effGetProductString).c_str());
  // intptr_t differs in width between 32-bit and 64-bit builds; the cast makes it match %lld on
  // both.
  out += formatText("vendor version: %lld\n",
                    static_cast<long long>(dispatch(plugin, vst::effGetVendorVersion)));
  out += formatText("unique ID: %s (0x%08X)\n", uniqueIdText(e.uniqueID).c_str(),
                    static_cast<unsigned>(e.uniqueID));
  out += formatText("version: %d\n", e.version);
  out += formatText("VST version: %lld\n",
                    static_cast<long long>(dispatch(plugin, vst::effGetVstVersion)));
  const intptr_t category = dispatch(plugin, vst::effGetPlugCategory);
  out +=
      formatText("category: %lld (%s)\n", static_cast<long long>(category), categoryName(category));
  out +=
      formatText("flags: 0x%X (%s)\n", static_cast<unsigned>(e.flags), flagNames(e.flags).c_str());
  out += formatText("inputs: %d\noutputs: %d\n", e.numInputs, e.numOutputs);
  out += formatText("programs: %d\nparameters: %d\n", e.numPrograms, e.numParams);
  out += formatText("initial delay: %d\n", e.initialDelay);
  for (const char* what : {"receiveVstEvents", "receiveVstMidiEvent"}) {
    // The dispatcher takes a non-const pointer, so the plug-in gets a writable copy instead of the
    // string literal.
    char text[64];
    std::snprintf(text, sizeof text, "%s", what);
    out +=
        formatText("can do %s: %s\n", what, canDoText(dispatch(plugin, vst::effCanDo, 0, 0, text)));
  }
  if (e.numPrograms > 0) {
    const intptr_t current = dispatch(plugin, vst::effGetProgram);
    out += formatText("current program: %lld %s\n", static_cast<long long>(current),
                      dispatchText(plugin, vst::effGetProgramName).c_str());
  }
  for (int i = 0; i < e.numParams; ++i) {
    // A plug-in may leave the getParameter pointer null; its values are then listed as 0.
    const float value = e.getParameter != nullptr ? e.getParameter(plugin.effect, i) : 0.0f;
    out += formatText("parameter %d: name \"%s\" label \"%s\" value %.6f display \"%s\"\n", i,
                      dispatchText(plugin, vst::effGetParamName, i).c_str(),
                      dispatchText(plugin, vst::effGetParamLabel, i).c_str(),
                      static_cast<double>(value),
                      dispatchText(plugin, vst::effGetParamDisplay, i).c_str());
  }
  return out;
}

// Asks for names by index first, which leaves the current program alone. One non-zero answer is
// enough to keep that list, even if other entries went unanswered; the slower pass that switches
// programs runs when none was answered.
std::vector<std::string> programNames(const Plugin& plugin) {
  const int count = plugin.effect->numPrograms;
  std::vector<std::string> names;
  bool answered = false;
  for (int i = 0; i < count; ++i) {
    bool given = false;
    names.push_back(dispatchText(plugin, vst::effGetProgramNameIndexed, i, -1, &given));
    answered = answered || given;
  }
  if (answered || count == 0) return names;
  // A plug-in without indexed names: visit each program and ask for its name,
  // then return to the program it was on.
  const intptr_t current = dispatch(plugin, vst::effGetProgram);
  for (int i = 0; i < count; ++i) {
    dispatch(plugin, vst::effSetProgram, 0, i);
    names[static_cast<size_t>(i)] = dispatchText(plugin, vst::effGetProgramName);
  }
  dispatch(plugin, vst::effSetProgram, 0, current);
  return names;
}

// Numbers start at 0, as findProgram expects them, and are padded to three places so names line up
// through program 999.
std::string describePrograms(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) out += formatText("%3zu %s\n", i, names[i].c_str());
  return out;
}

// Returns the program's index, or -1 when nothing matches. A request that is wholly a number is
// taken as an index and never tried as a name: with 128 programs "127" gives 127, while "128" and
// "-1" give -1.
int findProgram(const std::vector<std::string>& names, const std::string& request) {
  long long number = -1;
  const char* end = request.data() + request.size();
  auto [ptr, ec] = std::from_chars(request.data(), end, number);
  // Requiring the whole text to be consumed sends "12 Strings" on to the name search. Empty text
  // and numbers too large for long long go there too, through the error code.
  if (ec == std::errc() && ptr == end) {
    return number >= 0 && number < static_cast<long long>(names.size()) ? static_cast<int>(number)
                                                                        : -1;
  }
  // Exact spelling is tried over the whole list first, so a request for "Bass" finds it even if
  // "BASS" stands earlier. Among equal names the lowest number wins.
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == request) return static_cast<int>(i);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (equalIgnoringCase(names[i], request)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace render
