/*
 * Turns a command line's plug-in choice into a loaded backend, testing the formats in a fixed
 * order. LV2 comes first, by URI or by path, then CLAP, and whatever is left goes to the VST
 * loader. Only that last branch looks in the default places, and only when no path was given.
 */
#include "corvane-render/plugin_open.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "corvane-render/clap_open.h"
#include "corvane-render/file_io.h"
#include "corvane-render/lv2_open.h"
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

// An LV2 bundle is a folder, usually named NAME.lv2; every other plug-in a
// library file.
bool isLv2Bundle(const std::string& path) {
  // Trailing separators go first, so "x.lv2/" still ends in the suffix; a lone "/" stays.
  std::string name = path;
  while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.pop_back();
  const std::string suffix = ".lv2";
  if (name.size() >= suffix.size() &&
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return true;
  }
  // The error_code overload answers false for a missing or unreadable path instead of throwing, so
  // such a path goes on to the later format tests.
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

}  // namespace

Status openPlugin(const Options& options, const std::string& executable,
                  std::unique_ptr<PluginBackend>& plugin) {
  if (!options.lv2Uri.empty() || isLv2Bundle(options.plugin)) {
    return openLv2Plugin(options.plugin, options.lv2Uri, plugin);
  }
  if (isClapFile(options.plugin)) return openClapPlugin(options.plugin, plugin);
  std::string path;
  Status s = findPlugin(options, executable, path);
  if (!s.ok()) return s;
  return loadVstBackend(path, plugin);
}

}  // namespace render
