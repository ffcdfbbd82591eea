// corvane-render: plays a MIDI file through a VST 2.4 plug-in into a WAV file.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "corvane-render/options.h"
#include "corvane-render/platform.h"
#include "corvane-render/run.h"

int main(int argc, char** argv) {
  // Standard exceptions from parsing or rendering end here as a message and the plug-in exit code,
  // instead of terminating the program.
  try {
    // Leaves out argv[0], the program's name.
    const std::vector<std::string> args(argv + 1, argv + argc);
    render::Options options;
    const render::Status parsed = render::parseOptions(args, options);
    if (!parsed.ok()) {
      std::fprintf(stderr, "corvane-render: %s\n", parsed.message.c_str());
      return static_cast<int>(parsed.code);
    }
    // From here on, the exit code is whatever runTool returns.
    return render::runTool(options, render::executablePath());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvane-render: unexpected failure: %s\n", e.what());
    return static_cast<int>(render::ExitCode::plugin);
  }
}
