// Opening a CLAP plug-in: a .clap file, Windows or Linux alike.
#pragma once

#include <memory>
#include <string>

#include "corvane-render/plugin_backend.h"
#include "corvane-render/status.h"

namespace render {

// True for a path that names a CLAP plug-in (a file ending in .clap).
bool isClapFile(const std::string& path);

// The first plug-in the factory of the .clap file at `path` lists, created
// and initialised.
Status openClapPlugin(const std::string& path, std::unique_ptr<PluginBackend>& plugin);

}  // namespace render
