// One conformance check and what it found: the context a check runs in
// (the loaded module, the plug-in id, a seeded random source) and the list
// every group of checks contributes to.
#pragma once

#include <cstdint>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "clap/entry.h"
#include "tests/clap/conformance/module.h"

namespace conformance {

// Joins the arguments as text: cat("block ", 3, " of ", 7).
template <typename... Parts>
std::string cat(const Parts&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

class CheckContext {
 public:
  CheckContext(const ClapModule& module, const clap::PluginFactory* factory, std::string pluginId,
               uint32_t seed)
      : module(module), factory(factory), pluginId(std::move(pluginId)), random(seed) {}

  // Callable from any thread: a check may run an audio thread of its own.
  void fail(const std::string& message) {
    std::lock_guard<std::mutex> hold(lock_);
    failures.push_back(message);
  }
  void warn(const std::string& message) {
    std::lock_guard<std::mutex> hold(lock_);
    warnings.push_back(message);
  }
  bool expect(bool condition, const std::string& message) {
    if (!condition) fail(message);
    return condition;
  }
  bool failed() {
    std::lock_guard<std::mutex> hold(lock_);
    return !failures.empty();
  }

  const ClapModule& module;
  const clap::PluginFactory* factory;  // null when the library gives none
  std::string pluginId;
  std::mt19937 random;
  std::vector<std::string> failures;
  std::vector<std::string> warnings;

 private:
  std::mutex lock_;
};

struct Check {
  const char* name;
  const char* description;
  void (*run)(CheckContext& context);
};

// The groups, each in its own file.
void addScanChecks(std::vector<Check>& checks);
void addLifecycleChecks(std::vector<Check>& checks);
void addProcessChecks(std::vector<Check>& checks);
void addParamChecks(std::vector<Check>& checks);
void addStateChecks(std::vector<Check>& checks);
void addGuiChecks(std::vector<Check>& checks);

// Every check, in the order the runner takes them.
const std::vector<Check>& allChecks();

struct CheckOutcome {
  std::string name;
  std::vector<std::string> failures;
  std::vector<std::string> warnings;
};

// Runs one check on the plug-in `pluginId` of the loaded module, between an
// init and a deinit of its entry. An entry that cannot be initialised fails
// the check.
CheckOutcome runCheck(const ClapModule& module, const Check& check, const std::string& pluginId,
                      uint32_t seed);

// The ids of the plug-ins the module's factory lists (an init/deinit pair
// around the query); empty, with the reason in `error`, when there are none.
std::vector<std::string> listPluginIds(const ClapModule& module, std::string& error);

}  // namespace conformance
