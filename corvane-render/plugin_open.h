// Finding the plug-in a command line names and opening it with the backend of
// its format.
#pragma once

#include <memory>
#include <string>

#include "corvane-render/options.h"
#include "corvane-render/plugin_backend.h"
#include "corvane-render/status.h"

namespace render {

// The plug-in --plugin names (or Corvane beside `executable`), loaded by the
// backend of its format.
Status openPlugin(const Options& options, const std::string& executable,
                  std::unique_ptr<PluginBackend>& plugin);

}  // namespace render
