// clap_conformance PLUGIN.clap [GoogleTest options] [--seed=N]: runs every
// conformance check on every plug-in the file lists, one GoogleTest test per
// check (so ctest and --gtest_filter can take them one by one). Exit status:
// 0 all passed, 1 a check failed, 2 bad command line.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/clap/conformance/check.h"

namespace {

// "process-note-end" → "ProcessNoteEnd": GoogleTest filters take '-' as the
// start of the negative patterns.
std::string testName(const char* checkName) {
  std::string name;
  bool upper = true;
  for (const char* c = checkName; *c; ++c) {
    if (*c == '-') {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
    upper = false;
  }
  return name;
}

// Each check's seed follows from its name, so one check run alone sees what
// it sees in a full run.
uint32_t seedFor(const char* name, uint32_t base) {
  uint32_t hash = 2166136261u ^ base;
  for (const char* c = name; *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
  return hash;
}

class CheckTest : public testing::Test {
 public:
  CheckTest(const conformance::ClapModule& module, const conformance::Check& check,
            std::string pluginId, uint32_t seed)
      : module_(module), check_(check), pluginId_(std::move(pluginId)), seed_(seed) {}
  void TestBody() override {
    const conformance::CheckOutcome outcome =
        conformance::runCheck(module_, check_, pluginId_, seed_);
    for (const std::string& warning : outcome.warnings)
      std::cout << "[ WARNING  ] " << check_.name << ": " << warning << "\n";
    for (const std::string& failure : outcome.failures) ADD_FAILURE() << failure;
  }

 private:
  const conformance::ClapModule& module_;
  const conformance::Check& check_;
  std::string pluginId_;
  uint32_t seed_;
};

class LoadFailure : public testing::Test {
 public:
  explicit LoadFailure(std::string why) : why_(std::move(why)) {}
  void TestBody() override { ADD_FAILURE() << why_; }

 private:
  std::string why_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* path = nullptr;
  uint32_t baseSeed = 1;
  for (int k = 1; k < argc; ++k) {
    const std::string argument = argv[k];
    if (argument.rfind("--seed=", 0) == 0) {
      baseSeed = static_cast<uint32_t>(std::strtoul(argument.c_str() + 7, nullptr, 10));
    } else if (argument == "--help" || argument == "-h" || path) {
      path = nullptr;
      break;
    } else {
      path = argv[k];
    }
  }
  // ctest's discovery lists the tests without naming the file: the checks
  // are the same for every plug-in, so they are listed as for one.
  const bool listing = testing::GTEST_FLAG(list_tests);
  if (!path && !listing) {
    std::cerr << "usage: clap_conformance PLUGIN.clap [--seed=N] [GoogleTest options]\n"
                 "Runs the CLAP conformance checks on every plug-in the file lists.\n";
    return 2;
  }
  static conformance::ClapModule module(path ? path : "");
  std::string error;
  const std::vector<std::string> ids =
      path ? conformance::listPluginIds(module, error) : std::vector<std::string>{""};
  if (ids.empty()) {
    testing::RegisterTest("Conformance", "Load", nullptr, nullptr, __FILE__, __LINE__,
                          [error]() -> testing::Test* { return new LoadFailure(error); });
  }
  for (size_t k = 0; k < ids.size(); ++k) {
    const std::string suite = ids.size() == 1 ? "Conformance" : "Conformance" + std::to_string(k);
    for (const conformance::Check& check : conformance::allChecks()) {
      const std::string& id = ids[k];
      const uint32_t seed = seedFor(check.name, baseSeed);
      testing::RegisterTest(suite.c_str(), testName(check.name).c_str(), nullptr, check.description,
                            __FILE__, __LINE__, [&check, id, seed]() -> testing::Test* {
                              return new CheckTest(module, check, id, seed);
                            });
    }
  }
  return RUN_ALL_TESTS();
}
