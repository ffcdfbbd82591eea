// The whole command: from parsed options to exit code, printing results to
// stdout and errors and progress to stderr.
#pragma once

#include <string>

#include "corvane-render/options.h"

namespace render {

// Runs what the options ask for; `executable` is the tool's own path, used to
// find the default plug-in. Returns the process exit code.
int runTool(const Options& options, const std::string& executable);

}  // namespace render
