/*
 * Recognises .clap files and opens one as a ClapBackend. Opening fills a ClapPluginHandle step by
 * step, and an early return lets its destructor release just what was obtained so far. The
 * finished handle moves into the backend, which then owns library, entry, host and plug-in.
 */
#include <cstring>
#include <memory>

#include "clap/entry.h"
#include "corvane-render/clap/clap_backend.h"
#include "corvane-render/clap_open.h"
#include "corvane-render/platform.h"
#include "corvane-render/text_format.h"

namespace render {

// The name must be longer than the suffix, so a bare ".clap" does not count, and case matters:
// "a.CLAP" is refused.
bool isClapFile(const std::string& path) {
  const std::string suffix = ".clap";
  return path.size() > suffix.size() &&
         path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The steps a host takes, each failure named: the library, its clap_entry
// (a data symbol, of an interface version 1 or later), init, the plug-in
// factory, its first plug-in, create_plugin and the plug-in's init.
Status openClapPlugin(const std::string& path, std::unique_ptr<PluginBackend>& plugin) {
  ClapPluginHandle handle;
  handle.path = path;
  std::string error;
  handle.library = openLibrary(path, error);
  if (handle.library == nullptr)
    return failFile(ExitCode::plugin, path, "cannot load the plug-in: " + error);
  const auto* entry =
      static_cast<const clap::PluginEntry*>(findSymbol(handle.library, clap::kEntrySymbol));
  if (entry == nullptr)
    return failFile(ExitCode::plugin, path, "not a CLAP plug-in (it exports no clap_entry)");
  const clap::Version v = entry->clapVersion;
  if (!clap::versionIsCompatible(v))
    return failFile(ExitCode::plugin, path,
                    formatText("its CLAP interface is version %u.%u.%u, from before 1.0", v.major,
                               v.minor, v.revision));
  if (entry->init == nullptr || !entry->init(path.c_str()))
    return failFile(ExitCode::plugin, path, "the library's clap_entry init failed");
  // Set only after init succeeded, because the handle's destructor calls deinit on any entry it
  // holds.
  handle.entry = entry;
  const auto* factory =
      static_cast<const clap::PluginFactory*>(entry->getFactory(clap::kPluginFactoryId));
  if (factory == nullptr)
    return failFile(ExitCode::plugin, path, "the library has no CLAP plug-in factory");
  const clap::PluginDescriptor* descriptor =
      factory->getPluginCount(factory) > 0 ? factory->getPluginDescriptor(factory, 0) : nullptr;
  if (descriptor == nullptr || descriptor->id == nullptr)
    return failFile(ExitCode::plugin, path, "the library's factory lists no plug-in");
  // Made before the plug-in, which receives its record and may call it from then on.
  handle.host = std::make_unique<ClapHost>();
  const clap::Plugin* created =
      factory->createPlugin(factory, handle.host->record(), descriptor->id);
  if (created == nullptr)
    return failFile(ExitCode::plugin, path,
                    std::string("the factory would not create ") + descriptor->id);
  if (!created->init(created)) {
    // The handle does not hold the plug-in yet, so it is destroyed here, while its host and
    // library are still alive.
    created->destroy(created);
    return failFile(ExitCode::plugin, path, std::string(descriptor->id) + " failed its init");
  }
  handle.plugin = created;
  // The caller's pointer changes only on success.
  plugin = std::make_unique<ClapBackend>(std::move(handle));
  return {};
}

}  // namespace render
