// The conformance suite on the tests' own CLAP instrument: every check passes
// on the good build, and each build with one rule broken fails the check
// meant to catch it.
#include <gtest/gtest.h>

#include <string>

#include "tests/clap/conformance/check.h"

namespace {

// Build 0 is the good plug-in, and the other numbers are the PROBE_FAULT values: 3 gives
// "/probe_3.clap" under CLAP_PROBE_DIR.
std::string probePath(int fault) {
  return std::string(CLAP_PROBE_DIR) + "/probe_" + std::to_string(fault) + ".clap";
}

const conformance::Check& checkNamed(const std::string& name) {
  for (const conformance::Check& check : conformance::allChecks())
    if (name == check.name) return check;
  ADD_FAILURE() << "no check named " << name;
  static const conformance::Check none{"none", "", [](conformance::CheckContext&) {}};
  return none;
}

// Gives an empty string for no lines; otherwise each line starts on a new, indented row, ready to
// follow a message.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

TEST(ClapConformance, EveryCheckPassesOnAGoodPlugin) {
  conformance::ClapModule module(probePath(0));
  ASSERT_EQ(module.error(), "");
  std::string error;
  const std::vector<std::string> ids = conformance::listPluginIds(module, error);
  // This has to be an ASSERT, because ids[0] is read below and would not exist in an empty list.
  ASSERT_EQ(ids, std::vector<std::string>{"org.corvane.tests.probe"}) << error;
  for (const conformance::Check& check : conformance::allChecks()) {
    // The fixed seed gives the random checks the same input on each run.
    const conformance::CheckOutcome outcome = conformance::runCheck(module, check, ids[0], 7);
    EXPECT_TRUE(outcome.failures.empty()) << check.name << joined(outcome.failures);
  }
}

// One row pairs a broken build with a check that must notice it. Build 3 has two rows, since
// moving events to the block start shows in two checks.
struct Fault {
  int build;
  const char* check;
  const char* found;  // a part of the failure the check must report
};

class ClapConformanceFaults : public testing::TestWithParam<Fault> {};

TEST_P(ClapConformanceFaults, TheCheckCatchesIt) {
  const Fault fault = GetParam();
  conformance::ClapModule module(probePath(fault.build));
  ASSERT_EQ(module.error(), "");
  const conformance::CheckOutcome outcome =
      conformance::runCheck(module, checkNamed(fault.check), "org.corvane.tests.probe", 7);
  ASSERT_FALSE(outcome.failures.empty()) << fault.check << " passed on build " << fault.build;
  // Failing is not enough: the text must hold the expected fragment, so a check that trips over
  // something else does not count as a catch.
  EXPECT_NE(joined(outcome.failures).find(fault.found), std::string::npos)
      << joined(outcome.failures);
}

INSTANTIATE_TEST_SUITE_P(
    Probes, ClapConformanceFaults,
    testing::Values(Fault{1, "create-invalid-ids", "made a plug-in"},
                    Fault{2, "process-audio-basic", "was not written"},
                    Fault{3, "process-slicing-independence", "sounds otherwise"},
                    Fault{3, "param-sample-accurate", "is heard before it"},
                    Fault{4, "state-reproducibility", "bytes at a time"},
                    Fault{5, "state-reproducibility", "two saves in a row differ"},
                    Fault{6, "lifecycle-create-destroy", "inside create_plugin"},
                    Fault{7, "param-conversions", "does not read back"},
                    Fault{8, "process-note-end", "which is not playing"},
                    Fault{9, "process-reset", "after reset"},
                    Fault{10, "state-invalid-random", "changed"}),
    [](const testing::TestParamInfo<Fault>& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so build 3 with
      // "param-sample-accurate" becomes "Build3_param_sample_accurate". Build and check together
      // keep the names distinct.
      std::string name = "Build" + std::to_string(info.param.build) + "_";
      for (const char* c = info.param.check; *c; ++c) name += *c == '-' ? '_' : *c;
      return name;
    });

TEST(ClapConformance, AMissingLibraryOrEntryIsReported) {
  // The load failure must show in the module's own error and again through listPluginIds, which
  // gives no ids and a reason.
  conformance::ClapModule missing(std::string(CLAP_PROBE_DIR) + "/no-such-file.clap");
  EXPECT_NE(missing.error().find("cannot load"), std::string::npos);
  std::string error;
  EXPECT_TRUE(conformance::listPluginIds(missing, error).empty());
  EXPECT_FALSE(error.empty());
}

}  // namespace
