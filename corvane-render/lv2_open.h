// Opening an LV2 plug-in (where the build can host LV2; elsewhere a clear
// refusal).
#pragma once

#include <memory>
#include <string>

#include "corvane-render/plugin_backend.h"
#include "corvane-render/status.h"

namespace render {

// The LV2 plug-in `uri` (empty: the one plug-in in the bundle) from the
// bundle at `bundle` (empty: from the LV2 path, as installed).
Status openLv2Plugin(const std::string& bundle, const std::string& uri,
                     std::unique_ptr<PluginBackend>& plugin);

}  // namespace render
