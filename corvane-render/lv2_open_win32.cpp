/*
 * Refuses each request with a plug-in failure naming the bundle, or the URI if no bundle was
 * given; no backend is set.
 */
#include "corvane-render/lv2_open.h"

namespace render {

Status openLv2Plugin(const std::string& bundle, const std::string& uri,
                     std::unique_ptr<PluginBackend>&) {
  return fail(ExitCode::plugin, (bundle.empty() ? uri : bundle) +
                                    ": this build of corvane-render hosts no LV2 plug-ins (the "
                                    "Linux build does)");
}

}  // namespace render
