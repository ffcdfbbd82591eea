// The library's entry: the exported clap_entry record, the plug-in factory
// with its one descriptor, and the creation of an instance for a host.
#include <atomic>
#include <cstring>
#include <new>

#include "clap-plugin/clap_instrument.h"
#include "clap/entry.h"
#include "core/platform.h"

namespace {

constexpr const char* kPluginId = "org.quv.corvane";
constexpr const char* const kFeatures[] = {clap::kFeatureInstrument, clap::kFeatureSynthesizer,
                                           clap::kFeatureStereo, nullptr};

const clap::PluginDescriptor kDescriptor = {
    clap::kVersion,
    kPluginId,
    "Corvane",
    "quv",
    "",
    "",
    "",
    CORVANE_VERSION_TEXT,
    "A polyphonic saxophone and brass instrument",
    kFeatures,
};

// init may come again before the last deinit; the factory answers from the
// first init to the last deinit.
std::atomic<int> initCount{0};

uint32_t pluginCount(const clap::PluginFactory*) { return 1; }

const clap::PluginDescriptor* pluginDescriptor(const clap::PluginFactory*, uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}

// The host must not be called here: the instrument asks for its extensions
// in init. A host cannot receive a C++ exception: a construction that throws
// (out of memory) becomes "no plug-in".
const clap::Plugin* createPlugin(const clap::PluginFactory*, const clap::Host* host,
                                 const char* pluginId) {
  if (host == nullptr || pluginId == nullptr || std::strcmp(pluginId, kPluginId) != 0 ||
      !clap::versionIsCompatible(host->clapVersion))
    return nullptr;
  try {
    auto* plugin = new corvane::ClapInstrument(host, &kDescriptor);
    return plugin->record();
  } catch (...) {
    return nullptr;
  }
}

const clap::PluginFactory kFactory = {pluginCount, pluginDescriptor, createPlugin};

bool entryInit(const char*) {
  ++initCount;
  return true;
}

void entryDeinit() {
  int count = initCount.load();
  while (count > 0 && !initCount.compare_exchange_weak(count, count - 1)) {
  }
}

const void* entryFactory(const char* factoryId) {
  if (factoryId == nullptr || initCount.load() == 0) return nullptr;
  return std::strcmp(factoryId, clap::kPluginFactoryId) == 0 ? &kFactory : nullptr;
}

}  // namespace

CORVANE_EXPORT const clap::PluginEntry clap_entry = {clap::kVersion, entryInit, entryDeinit,
                                                     entryFactory};
