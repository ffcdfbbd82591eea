// Outcome of a step of the tool: an exit code and, on failure, the message the
// user sees. Exit codes are part of the command's interface (listed in --help).
#pragma once

#include <string>
#include <utility>

namespace render {

enum class ExitCode : int {
  ok = 0,
  differs = 1,  // --compare found samples further apart than the tolerance
  usage = 2,    // bad command line or option value
  input = 3,    // the MIDI file (or a WAV file given to --compare or --stats)
  plugin = 4,   // the plug-in would not load or misbehaved
  state = 5,    // a chunk file could not be read, or the plug-in refused it
  output = 6,   // the WAV file or the saved bank could not be written
};

struct Status {
  ExitCode code = ExitCode::ok;
  std::string message;

  bool ok() const { return code == ExitCode::ok; }
};

// A failure with the text shown after the program name.
inline Status fail(ExitCode code, std::string message) { return Status{code, std::move(message)}; }

// "FILE: problem", the form every error about a file takes.
inline Status failFile(ExitCode code, const std::string& file, const std::string& problem) {
  return Status{code, file + ": " + problem};
}

}  // namespace render
