// The command line: what the user asked for, checked for sense before any file
// is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane-render/status.h"

namespace render {

enum class Mode { render, help, version, compare, stats };

struct ParamSetting {
  int index = 0;
  float value = 0.0f;
};

struct Options {
  Mode mode = Mode::render;
  std::string plugin;  // empty: Corvane beside the tool
  std::string lv2Uri;  // --lv2: an LV2 plug-in by its URI
  std::string input;   // MIDI file
  std::string output;  // WAV file
  int sampleRate = 44100;
  int blockSize = 256;
  bool randomBlocks = false;
  bool floorEventTimes = false;  // --floor-event-times
  uint64_t seed = 1;
  double tailSeconds = 10.0;
  bool pcm16 = false;
  bool allOutputs = false;
  bool quiet = false;
  bool timing = false;
  bool info = false;
  bool listPrograms = false;
  std::optional<std::string> program;  // a number or a name
  std::vector<ParamSetting> params;
  std::string loadBank;
  std::string loadProgram;
  std::string saveBank;
  std::vector<std::string> loadPresets;  // .fxp and .fxb files, in order
  std::string savePreset;
  std::string exportSoundDesign;
  std::string compareA, compareB;  // --compare
  double tolerance = 1e-5;
  std::string statsFile;  // --stats

  // True when the plug-in is loaded only to print or save, without a render.
  bool renders() const { return !input.empty(); }
};

// Parses the arguments after the program name. Usage errors have ExitCode::usage.
Status parseOptions(const std::vector<std::string>& args, Options& options);

// The --help text: usage, every option, the exit codes.
std::string usageText();

// Every spelling the parser accepts ("--plugin", "-q", ...), in the order of --help.
std::vector<std::string> optionSpellings();

}  // namespace render
