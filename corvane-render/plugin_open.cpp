#include "corvane-render/plugin_open.h"

#include <vector>

#include "corvane-render/file_io.h"
#include "corvane-render/plugin_host.h"
#include "corvane-render/vst_backend.h"

namespace render {
namespace {

// The plug-in --plugin names, or the first Corvane found beside the tool.
Status findPlugin(const Options& options, const std::string& executable, std::string& path) {
  path = options.plugin;
  if (!path.empty()) return {};
  const std::vector<std::string> candidates = defaultPluginCandidates(executable);
  for (const std::string& candidate : candidates) {
    if (fileExists(candidate)) {
      path = candidate;
      return {};
    }
  }
  std::string looked;
  for (const std::string& c : candidates) {
    if (!looked.empty()) looked += ", ";
    looked += c;
  }
  return fail(ExitCode::plugin,
              "no Corvane plug-in found (looked for " + looked + "); name one with --plugin PATH");
}

}  // namespace

Status openPlugin(const Options& options, const std::string& executable,
                  std::unique_ptr<PluginBackend>& plugin) {
  std::string path;
  Status s = findPlugin(options, executable, path);
  if (!s.ok()) return s;
  return loadVstBackend(path, plugin);
}

}  // namespace render
