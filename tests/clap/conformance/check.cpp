/*
 * Runs single conformance checks against a loaded CLAP library and finds the ids of the plug-ins
 * it offers. Both jobs take the same path: get the entry, initialise it, ask it for the plug-in
 * factory, do the work, then deinitialise. Problems are returned as texts, in the outcome or in
 * the error string.
 */
#include "tests/clap/conformance/check.h"

#include <cstring>

namespace conformance {

const std::vector<Check>& allChecks() {
  // Built once, at the first call, so later calls add no duplicates and the returned reference
  // stays valid.
  static const std::vector<Check> checks = [] {
    std::vector<Check> list;
    addScanChecks(list);
    addLifecycleChecks(list);
    addProcessChecks(list);
    addParamChecks(list);
    addStateChecks(list);
    addGuiChecks(list);
    return list;
  }();
  return checks;
}

CheckOutcome runCheck(const ClapModule& module, const Check& check, const std::string& pluginId,
                      uint32_t seed) {
  CheckOutcome outcome{check.name, {}, {}};
  const clap::PluginEntry* entry = module.entry();
  if (!entry) {
    outcome.failures.push_back(module.error());
    return outcome;
  }
  // No deinit on this path: it pairs only with an init that returned true.
  if (!entry->init(module.path().c_str())) {
    outcome.failures.push_back("clap_entry.init returned false");
    return outcome;
  }
  const auto* factory =
      static_cast<const clap::PluginFactory*>(entry->getFactory(clap::kPluginFactoryId));
  // Each run seeds its own generator, so a check draws the same numbers whichever checks ran
  // before it.
  CheckContext context(module, factory, pluginId, seed);
  if (!factory)
    context.fail("get_factory(\"clap.plugin-factory\") returned null");
  else
    check.run(context);
  entry->deinit();
  // Moved without the context's lock, so threads a check started must have finished before it
  // returns.
  outcome.failures = std::move(context.failures);
  outcome.warnings = std::move(context.warnings);
  return outcome;
}

std::vector<std::string> listPluginIds(const ClapModule& module, std::string& error) {
  std::vector<std::string> ids;
  const clap::PluginEntry* entry = module.entry();
  if (!entry) {
    error = module.error();
    return ids;
  }
  if (!clap::versionIsCompatible(entry->clapVersion)) {
    error = cat("clap_entry declares the interface version ", entry->clapVersion.major, ".",
                entry->clapVersion.minor, ".", entry->clapVersion.revision);
    return ids;
  }
  if (!entry->init(module.path().c_str())) {
    error = "clap_entry.init returned false";
    return ids;
  }
  const auto* factory =
      static_cast<const clap::PluginFactory*>(entry->getFactory(clap::kPluginFactoryId));
  if (factory) {
    const uint32_t count = factory->getPluginCount(factory);
    for (uint32_t k = 0; k < count; ++k) {
      const clap::PluginDescriptor* descriptor = factory->getPluginDescriptor(factory, k);
      // The order of the tests matters, as strlen must not be given a null id.
      if (descriptor && descriptor->id && std::strlen(descriptor->id) > 0)
        ids.emplace_back(descriptor->id);
    }
  }
  // The ids are copied into strings by now, so they outlive the library's descriptors.
  entry->deinit();
  if (!factory)
    error = "the library has no plug-in factory";
  else if (ids.empty())
    error = "the plug-in factory lists no plug-in with an id";
  return ids;
}

}  // namespace conformance
