// Writes the LV2 bundle's description (manifest.ttl, corvane.ttl,
// presets.ttl) at build time from the parameter table and the factory
// programs, so that nothing the engine defines is written twice by hand.
//
//   corvane_lv2_describe OUTPUT_FOLDER LIBRARY_FILE_NAME VERSION
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dsp/parameters.h"
#include "engine/parameter_table.h"
#include "engine/program_record.h"
#include "lv2/plugin_facts.h"
#include "lv2/port_values.h"

namespace {

using corvane::kFactoryPrograms;
using corvane::kNumParameters;
using corvane::kNumPrograms;
using corvane::kParameterTable;
using corvane::ParameterEntry;
using corvane::ParameterTarget;

// Each of the three files is parsed on its own, so each starts with this whole block. A prefix
// used in a statement below must be declared here, or the file that uses it does not parse.
const char* const kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n\n";

// The text goes in unescaped, so it must already be a valid URI reference. A bare file name is
// relative and resolves against the folder of the file it stands in.
std::string uri(const std::string& text) { return "<" + text + ">"; }

// A Turtle string literal: quotes and backslashes escaped.
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // The backslash goes in ahead of the character it escapes: a"b becomes a\"b. Line breaks pass
    // unchanged, and this quoted form may not hold one, so names must be single lines.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A number as a Turtle decimal (or double), never as an integer literal.
std::string decimal(float value) {
  char text[32];
  // Nine significant digits are enough to read back the same float.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  std::string out = text;
  // A bare 20000 would read as an integer, so it becomes 20000.0; 0.5 already has its point, and
  // 1e+10 is already a Turtle double.
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

// Pads to two digits, so program 3 ends in 03. The manifest and the presets file both name presets
// through this function, which keeps their subjects identical.
std::string presetUri(int program) {
  char number[8];
  std::snprintf(number, sizeof number, "%02d", program);
  return uri(std::string(corvane::lv2::kPresetUriPrefix) + number);
}

// The label hosts list: the program's name, and the empty records say so.
std::string programLabel(int program) {
  const std::string name = kFactoryPrograms[program].name;
  return name.empty() ? "(empty " + std::to_string(program) + ")" : name;
}

// A symbol from the host's name: lower case letters and digits, and '_'.
std::string symbolOf(const char* name) {
  std::string out;
  for (const char* c = name; *c != '\0'; ++c) {
    // The cast matters: a negative char passed to isalnum is undefined behaviour. One character
    // comes out for each byte in, so "Low Cut" gives low_cut. LV2 symbols must be unique within a
    // plug-in and not start with a digit, so the table's names must differ in more than case or
    // punctuation.
    if (std::isalnum(static_cast<unsigned char>(*c))) {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    } else {
      out += '_';
    }
  }
  return out;
}

// Matches the table's label with its brackets. For other labels the result is empty, and
// parameterPort then leaves the unit statement out.
std::string unitOf(const ParameterEntry& entry) {
  const std::string label = entry.label;
  if (label == "[%]") return "units:pc";
  if (label == "[Hz]") return "units:hz";
  return "";
}

// One port: its statements, each "predicate object", in a blank node.
std::string port(const std::vector<std::string>& statements) {
  std::string out = "  [\n";
  for (size_t i = 0; i < statements.size(); ++i) {
    // A semicolon joins the statements and the last goes without. The caller adds what follows the
    // bracket: a comma before another port, a full stop after the last.
    out += "    " + statements[i] + (i + 1 < statements.size() ? " ;\n" : "\n");
  }
  return out + "  ]";
}

// Hosts connect ports by this number, so it is built from the same constants the editor uses when
// it writes to a port.
std::string indexOf(uint32_t index) { return "lv2:index " + std::to_string(index); }

std::string parameterPort(int index) {
  const ParameterEntry& entry = kParameterTable[index];
  std::vector<std::string> s = {
      "a lv2:InputPort , lv2:ControlPort",
      indexOf(corvane::lv2::kPortFirstParameter + static_cast<uint32_t>(index)),
      "lv2:symbol " + literal(symbolOf(entry.name)),
      "lv2:name " + literal(entry.name),
      "lv2:default " + decimal(corvane::lv2::portDefault(index)),
      "lv2:minimum " + decimal(corvane::lv2::portMinimum(index)),
      "lv2:maximum " + decimal(corvane::lv2::portMaximum(index))};
  // The filters' frequencies are heard in octaves: a host's slider should be too.
  if (entry.target != ParameterTarget::programField) {
    // The choice goes by target, not by unit, so an entry with a new kind of target becomes
    // logarithmic too. Such a scale has no place for zero, so the port's limits must lie above it.
    s.push_back("lv2:portProperty pprops:logarithmic");
  }
  const std::string unit = unitOf(entry);
  if (!unit.empty()) s.push_back("units:unit " + unit);
  return port(s);
}

std::string programPort() {
  std::string points;
  for (int p = 0; p < kNumPrograms; ++p) {
    // All programs are objects of a single lv2:scalePoint, hence commas between them and none
    // before the first.
    points += std::string(p == 0 ? "" : " ,\n      ") + "[ rdfs:label " + literal(programLabel(p)) +
              " ; rdf:value " + std::to_string(p) + " ]";
  }
  // The presets refer to this port by its symbol, so "program" must stay the same here and in
  // presetsDescription.
  return port({"a lv2:InputPort , lv2:ControlPort", indexOf(corvane::lv2::kPortProgram),
               "lv2:symbol \"program\"", "lv2:name \"Program\"", "lv2:default 0", "lv2:minimum 0",
               "lv2:maximum " + std::to_string(kNumPrograms - 1),
               "lv2:portProperty lv2:integer , lv2:enumeration", "lv2:scalePoint " + points});
}

std::string pluginDescription(const std::string& version) {
  // Splits at the first two dots: 1.4.2 gives minor 4 and micro 2. With 1.4 the second search
  // finds nothing, the length runs past the end and substr stops there, so minor is 4 and micro 0.
  // Both are written unquoted and must be plain digits; the major number appears only in the doap
  // revision.
  const size_t dot = version.find('.');
  const size_t second = version.find('.', dot + 1);
  const std::string minor = version.substr(dot + 1, second - dot - 1);
  const std::string micro = second == std::string::npos ? "0" : version.substr(second + 1);
  std::string out = kPrefixes;
  out += uri(corvane::lv2::kPluginUri) + "\n";
  out += "  a lv2:Plugin , lv2:InstrumentPlugin , doap:Project ;\n";
  out += "  doap:name \"Corvane\" ;\n";
  out += "  doap:shortdesc \"Polyphonic saxophone and brass instrument\" ;\n";
  out += "  doap:maintainer [ foaf:name \"Corvane\" ] ;\n";
  out += "  doap:release [ doap:revision " + literal(version) + " ] ;\n";
  out += "  lv2:minorVersion " + minor + " ;\n  lv2:microVersion " + micro + " ;\n";
  // A host without a required feature must not load the plug-in; the optional ones may be absent.
  out += "  lv2:requiredFeature urid:map ;\n";
  out += "  lv2:optionalFeature lv2:hardRTCapable , opts:options , work:schedule ;\n";
  out += "  lv2:extensionData state:interface , work:interface ;\n";
  out += "  lv2:port\n";
  out +=
      port({"a lv2:InputPort , atom:AtomPort", "atom:bufferType atom:Sequence",
            "atom:supports midi:MidiEvent", "lv2:designation lv2:control",
            indexOf(corvane::lv2::kPortMidiIn), "lv2:symbol \"midi_in\"", "lv2:name \"MIDI In\""}) +
      " ,\n";
  const struct {
    uint32_t index;
    const char *symbol, *name, *channel;
  } outputs[] = {{corvane::lv2::kPortLeft, "out_left", "Left", "left"},
                 {corvane::lv2::kPortRight, "out_right", "Right", "right"}};
  for (const auto& o : outputs) {
    out += port({"a lv2:OutputPort , lv2:AudioPort", indexOf(o.index),
                 std::string("lv2:symbol ") + literal(o.symbol),
                 std::string("lv2:name ") + literal(o.name),
                 std::string("lv2:designation <http://lv2plug.in/ns/ext/port-groups#") + o.channel +
                     ">"}) +
           " ,\n";
  }
  // Each port so far ends in a comma because another follows. The program port comes last and
  // closes the whole description with the full stop.
  for (int i = 0; i < kNumParameters; ++i) out += parameterPort(i) + " ,\n";
  return out + programPort() + " .\n";
}

// A preset carries a value for the program port alone, so choosing one in a host selects a factory
// program and names no setting for the parameter ports.
std::string presetsDescription() {
  std::string out = kPrefixes;
  for (int p = 0; p < kNumPrograms; ++p) {
    out += presetUri(p) + "\n  a pset:Preset ;\n";
    out += "  lv2:appliesTo " + uri(corvane::lv2::kPluginUri) + " ;\n";
    out += "  rdfs:label " + literal(programLabel(p)) + " ;\n";
    out += "  lv2:port [ lv2:symbol \"program\" ; pset:value " + std::to_string(p) + " ] .\n\n";
  }
  return out;
}

// Hosts read the manifest first and follow rdfs:seeAlso for the rest, so the file names given here
// must match those main writes. The library is named relative to the bundle.
std::string manifest(const std::string& library) {
  std::string out = kPrefixes;
  out += uri(corvane::lv2::kPluginUri) + "\n  a lv2:Plugin , lv2:InstrumentPlugin ;\n";
  out += "  lv2:binary " + uri(library) + " ;\n";
  out += "  ui:ui " + uri(corvane::lv2::kUiUri) + " ;\n  rdfs:seeAlso <corvane.ttl> .\n\n";
  // The editor: an X11 child of the host's window, run from the host's idle
  // calls, telling its size and its grabs where the host hears them.
  out += uri(corvane::lv2::kUiUri) + "\n  a ui:X11UI ;\n";
  out += "  ui:binary " + uri(corvane::lv2::kUiBinary) + " ;\n";
  // The editor's instantiate returns null when it gets no parent window, so this one cannot be
  // optional.
  out += "  lv2:requiredFeature ui:parent ;\n";
  // The editor opens without these: lacking resize or touch it skips those calls, and lacking the
  // map it sends no reload message.
  out += "  lv2:optionalFeature ui:idleInterface , ui:resize , ui:touch , urid:map ;\n";
  out += "  lv2:extensionData ui:idleInterface .\n\n";
  for (int p = 0; p < kNumPrograms; ++p) {
    out += presetUri(p) + "\n  a pset:Preset ;\n";
    out += "  lv2:appliesTo " + uri(corvane::lv2::kPluginUri) + " ;\n";
    out += "  rdfs:seeAlso <presets.ttl> .\n\n";
  }
  return out;
}

bool write(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // Closing comes before the test because buffered text may fail only when flushed. A failed open
  // also leaves the stream in error, so one check covers opening, writing and closing.
  file.close();
  if (!file) std::fprintf(stderr, "corvane_lv2_describe: cannot write %s\n", path.c_str());
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: corvane_lv2_describe OUTPUT_FOLDER LIBRARY_FILE_NAME VERSION\n");
    return 2;
  }
  const std::string folder = argv[1];
  // Stops at the first file that fails, leaving those already written in place. The output folder
  // must exist, since opening a file does not create it.
  const bool written = write(folder + "/manifest.ttl", manifest(argv[2])) &&
                       write(folder + "/corvane.ttl", pluginDescription(argv[3])) &&
                       write(folder + "/presets.ttl", presetsDescription());
  return written ? 0 : 1;
}
