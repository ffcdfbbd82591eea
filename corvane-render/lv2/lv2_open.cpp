/*
 * Opens one LV2 plug-in through lilv and wraps it as a backend. A fresh lilv world is filled
 * either with all that is installed or with one named bundle and the core vocabulary. The plug-in
 * found there must then pass lilv's verification, a check of its required features and a port scan
 * before the backend is made. The steps hand on a Status, and the first failure ends the opening
 * with the caller's backend pointer untouched. The world owns the plug-in descriptions, so plug-in
 * pointers are good only while it lives.
 */
#include "corvane-render/lv2_open.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "corvane-render/lv2/lilv_nodes.h"
#include "corvane-render/lv2/lv2_backend.h"
#include "corvane-render/lv2/plugin_ports.h"

namespace render {
namespace {

struct WorldFree {
  void operator()(LilvWorld* world) const { lilv_world_free(world); }
};
using World = std::unique_ptr<LilvWorld, WorldFree>;

// The bundle's folder as lilv names it: an absolute file URI ending in '/'.
Status bundleUri(LilvWorld* world, const std::string& bundle, Node& uri) {
  // A file URI needs a full path: "synth.lv2" opened from /home/a becomes /home/a/synth.lv2. The
  // error_code overloads report trouble here instead of throwing.
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(bundle, error);
  if (error || !std::filesystem::is_directory(path, error)) {
    return failFile(ExitCode::plugin, bundle,
                    std::filesystem::exists(path, error) ? "not an LV2 bundle (not a folder)"
                                                         : "no such LV2 bundle");
  }
  if (!std::filesystem::is_regular_file(path / "manifest.ttl", error)) {
    return failFile(ExitCode::plugin, bundle, "not an LV2 bundle (no manifest.ttl in it)");
  }
  // Normalizing folds "." and ".." away, and the closing slash is added only if missing. The URI
  // is later compared with lilv's own bundle URI for equality, so "/a/./b.lv2" has to end up as
  // "/a/b.lv2/" or no plug-in would match.
  std::string folder = path.lexically_normal().string();
  if (folder.back() != '/') folder += '/';
  uri.reset(lilv_new_file_uri(world, nullptr, folder.c_str()));
  return {};
}

// The plug-ins the bundle describes.
std::vector<const LilvPlugin*> pluginsIn(LilvWorld* world, const LilvNode* bundle) {
  std::vector<const LilvPlugin*> found;
  const LilvPlugins* all = lilv_world_get_all_plugins(world);
  // The list covers the whole world, core bundle included, hence the filter by bundle. The
  // pointers kept are borrowed from the world.
  LILV_FOREACH(plugins, i, all) {
    const LilvPlugin* p = lilv_plugins_get(all, i);
    if (lilv_node_equals(lilv_plugin_get_bundle_uri(p), bundle)) found.push_back(p);
  }
  return found;
}

// With a URI given, only an exact match is taken. With an empty one, the plug-in is taken only if
// it is alone in the bundle; two of them fall through the loop and the failure lists both.
Status findInBundle(LilvWorld* world, const std::string& bundle, const std::string& uri,
                    const LilvPlugin*& plugin) {
  Node folder;
  Status s = bundleUri(world, bundle, folder);
  if (!s.ok()) return s;
  lilv_world_load_bundle(world, folder.get());
  const std::vector<const LilvPlugin*> found = pluginsIn(world, folder.get());
  std::string names;
  for (const LilvPlugin* p : found) {
    const std::string name = nodeText(lilv_plugin_get_uri(p));
    if (name == uri || (uri.empty() && found.size() == 1)) {
      plugin = p;
      return {};
    }
    // Reaching the end of the loop means nothing was chosen, so by then the list holds the URI of
    // each plug-in in the bundle for the messages below.
    names += (names.empty() ? "" : ", ") + name;
  }
  if (found.empty()) return failFile(ExitCode::plugin, bundle, "the bundle describes no plug-in");
  if (!uri.empty()) {
    return failFile(ExitCode::plugin, bundle,
                    "the bundle has no plug-in <" + uri + "> (it has " + names + ")");
  }
  return failFile(ExitCode::plugin, bundle,
                  "the bundle describes several plug-ins; name one with --lv2 URI (" + names + ")");
}

// The LV2 core's own bundle, for the names of the plug-in classes: the first
// core.lv2 on the LV2 path (LV2_PATH, else where Linux keeps bundles).
void loadCoreSpecification(LilvWorld* world) {
  const char* variable = std::getenv("LV2_PATH");
  const char* home = std::getenv("HOME");
  std::string path = variable != nullptr ? variable
                                         : std::string(home != nullptr ? home : "") +
                                               "/.lv2:/usr/local/lib/lv2:/usr/lib/lv2";
  size_t start = 0;
  // Walks the colon-separated folders. For "/a:/b" the first pass takes 0 to 2, the second 3 to 5
  // (find gives npos, cut to the size), and start 6 ends the loop.
  while (start <= path.size()) {
    const size_t end = std::min(path.find(':', start), path.size());
    // Joining an empty last part gives the path its closing slash, which marks the URI as a
    // folder.
    const std::filesystem::path core =
        std::filesystem::path(path.substr(start, end - start)) / "core.lv2" / "";
    std::error_code error;
    // Empty or relative entries are passed over. If no folder has the bundle, nothing is loaded
    // and no failure is reported.
    if (core.is_absolute() && std::filesystem::is_regular_file(core / "manifest.ttl", error)) {
      Node uri(lilv_new_file_uri(world, nullptr, core.c_str()));
      lilv_world_load_bundle(world, uri.get());
      return;
    }
    start = end + 1;
  }
}

Status findInstalled(LilvWorld* world, const std::string& uri, const LilvPlugin*& plugin) {
  lilv_world_load_all(world);
  Node name = uriNode(world, uri.c_str());
  // A URI that gives no node ends in the same message as one that is not installed.
  plugin = name ? lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), name.get()) : nullptr;
  if (plugin != nullptr) return {};
  return fail(ExitCode::plugin, "no LV2 plug-in <" + uri +
                                    "> is installed in the LV2 path (lv2ls lists those there "
                                    "are; LV2_PATH sets where to look; --plugin names a bundle)");
}

// What the plug-in needs that the backend cannot give, as a list of URIs.
std::string missingFeatures(const LilvPlugin* plugin) {
  std::string missing;
  // The collection belongs to this function and is freed by its holder; an empty result means that
  // nothing is missing.
  Nodes required(lilv_plugin_get_required_features(plugin));
  LILV_FOREACH(nodes, i, required.get()) {
    const std::string feature = nodeText(lilv_nodes_get(required.get(), i));
    if (!lv2FeatureOffered(feature.c_str())) missing += (missing.empty() ? "" : ", ") + feature;
  }
  return missing;
}

}  // namespace

Status openLv2Plugin(const std::string& bundle, const std::string& uri,
                     std::unique_ptr<PluginBackend>& backend) {
  World world(lilv_world_new());
  if (!world) return fail(ExitCode::plugin, "lilv could not start");
  const LilvPlugin* plugin = nullptr;
  Status s;
  if (bundle.empty()) {
    s = findInstalled(world.get(), uri, plugin);
  } else {
    // The format's own vocabulary, and the bundle alone: an installed copy
    // of the same plug-in must not stand in for the one named.
    loadCoreSpecification(world.get());
    // The order counts: specifications are read from the bundles loaded so far, and plug-in
    // classes from those specifications. The installed case needs neither call, since
    // lilv_world_load_all does both.
    lilv_world_load_specifications(world.get());
    lilv_world_load_plugin_classes(world.get());
    s = findInBundle(world.get(), bundle, uri, plugin);
  }
  if (!s.ok()) return s;
  const std::string location = bundle.empty() ? "<" + uri + ">" : bundle;
  if (!lilv_plugin_verify(plugin)) {
    return failFile(ExitCode::plugin, location,
                    "the plug-in's description is not valid (lv2_validate says what is wrong)");
  }
  const std::string missing = missingFeatures(plugin);
  if (!missing.empty()) {
    return failFile(ExitCode::plugin, location,
                    "the plug-in requires features corvane-render does not offer: " + missing);
  }
  std::vector<PluginPort> ports;
  s = scanPorts(world.get(), plugin, location, ports);
  if (!s.ok()) return s;
  // The plug-in pointer lives inside the world, so the two go to the backend together; after
  // release() this function no longer frees the world.
  backend = std::make_unique<Lv2Backend>(world.release(), plugin, location, std::move(ports));
  return {};
}

}  // namespace render
