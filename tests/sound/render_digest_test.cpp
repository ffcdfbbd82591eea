// The instrument's output, pinned: every source x program x layout renders to
// the recorded fingerprint. A change in any sample of any render fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/engine.h"
#include "render_digest.h"

namespace corvane::sound {
namespace {

std::string digestFile() {
  return std::string(CORVANE_SOURCE_DIR) + "/tests/sound/render_digests.txt";
}

// Renders the given cases and lists every one whose digest differs from the
// file, or that the file does not know.
void expectRecordedDigests(const std::vector<DigestCase>& cases, const PluginPreparation& prepare) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::string error;
  ASSERT_TRUE(readDigestFile(digestFile(), lines, error)) << error;
  const std::map<std::string, std::string> recorded(lines.begin(), lines.end());

  std::vector<std::string> results(cases.size());
  runParallel(cases.size(), digestThreads(), [&](size_t i) {
    Digest d;
    std::string problem;
    results[i] = renderDigest(cases[i], d, problem, prepare)
                     ? digestLine(cases[i], d).substr(digestKey(cases[i]).size() + 1)
                     : "error: " + problem;
  });
  int mismatches = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string key = digestKey(cases[i]);
    const auto found = recorded.find(key);
    const std::string expected = found == recorded.end() ? "(not recorded)" : found->second;
    if (results[i] != expected) {
      if (++mismatches <= 20)
        ADD_FAILURE() << key << ": got " << results[i] << ", recorded " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0)
      << "renders differ from " << digestFile()
      << " (tools/update-render-digests.sh rewrites it after an intended change)";
}

// The sanitizer builds run many times slower: there every layout checks a
// different share of the programs (tests.cmake says which).
#if defined(CORVANE_DIGEST_SUBSET)
constexpr int kProgramStride = CORVANE_DIGEST_SUBSET;
#else
constexpr int kProgramStride = 1;
#endif
// Each layout its own share of the programs; the one layout of the TSan build
// plays "Alto Sax".
#if defined(CORVANE_DIGEST_ONE_LAYOUT)
constexpr int kProgramOffset = 0;
#else
constexpr int kProgramOffset = 1;
#endif

std::vector<DigestCase> casesOf(size_t layoutIndex, size_t sourceIndex) {
  std::vector<DigestCase> cases;
  for (const DigestCase& c : allDigestCases()) {
    if (c.layout != &digestLayouts()[layoutIndex] || c.source != digestSources()[sourceIndex]) {
      continue;
    }
    if ((c.program + kProgramOffset * static_cast<int>(layoutIndex)) % kProgramStride != 0)
      continue;
    cases.push_back(c);
  }
  return cases;
}

TEST(RenderDigests, FileCoversEveryCaseOnce) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::string error;
  ASSERT_TRUE(readDigestFile(digestFile(), lines, error)) << error;
  std::map<std::string, int> seen;
  for (const auto& line : lines) ++seen[line.first];
  for (const DigestCase& c : allDigestCases()) EXPECT_EQ(seen[digestKey(c)], 1) << digestKey(c);
  EXPECT_EQ(lines.size(), allDigestCases().size());
}

// The programs whose data is given rather than voiced, and the two empty ones.
constexpr int kFixedPrograms[] = {0, 3, 15, 18, 19};

bool isFixed(int program) {
  return std::find(std::begin(kFixedPrograms), std::end(kFixedPrograms), program) !=
         std::end(kFixedPrograms);
}

// Their renders are pinned in a file that no tool writes: the recorded
// digests, which the tests below hold every render to, must carry exactly
// those lines, so that rewriting the file after a voicing change cannot move
// them unnoticed. The pinned file names no other program.
TEST(RenderDigests, FixedProgramsKeepTheirPinnedDigests) {
  std::vector<std::pair<std::string, std::string>> recordedLines, pinnedLines;
  std::string error;
  ASSERT_TRUE(readDigestFile(digestFile(), recordedLines, error)) << error;
  const std::string pinnedFile =
      std::string(CORVANE_SOURCE_DIR) + "/tests/sound/fixed_program_digests.txt";
  ASSERT_TRUE(readDigestFile(pinnedFile, pinnedLines, error)) << error;
  const std::map<std::string, std::string> recorded(recordedLines.begin(), recordedLines.end());
  const std::map<std::string, std::string> pinned(pinnedLines.begin(), pinnedLines.end());

  size_t fixedCases = 0;
  for (const DigestCase& c : allDigestCases()) {
    if (!isFixed(c.program)) continue;
    ++fixedCases;
    const std::string key = digestKey(c);
    const auto want = pinned.find(key);
    const auto got = recorded.find(key);
    ASSERT_NE(want, pinned.end()) << key << " is not pinned in " << pinnedFile;
    ASSERT_NE(got, recorded.end()) << key << " is not recorded";
    EXPECT_EQ(got->second, want->second) << key << ": a fixed program's sound moved";
  }
  EXPECT_EQ(pinned.size(), fixedCases) << pinnedFile << " pins more than the fixed programs";
}

// Every kernel this processor runs renders every source in every layout to
// the recorded digests; one test per layout, source and kernel, so that ctest
// spreads them over the processors.
using DigestParameters = std::tuple<size_t, size_t, int>;  // layout, source, kernel index
class RenderDigestsOf : public ::testing::TestWithParam<DigestParameters> {};

TEST_P(RenderDigestsOf, MatchTheRecordedOnes) {
  const auto [layout, source, index] = GetParam();
  const SoundKernels* kernels = kernelAt(index);
  if (kernels == nullptr) GTEST_SKIP() << "this processor cannot run the kernel";
#if defined(CORVANE_DIGEST_ONE_LAYOUT)
  if (layout != CORVANE_DIGEST_ONE_LAYOUT) GTEST_SKIP() << "one layout in this build";
#endif
  expectRecordedDigests(casesOf(layout, source),
                        [kernels](quvVst& plugin) { plugin.core.engine->kernels = kernels; });
}

std::string digestName(const ::testing::TestParamInfo<DigestParameters>& info) {
  const auto [layout, source, index] = info.param;
  std::string name = std::string(digestLayouts()[layout].name) + "_" + digestSources()[source] +
                     "_" + kernelNameAt(index);
  for (char& c : name) {
    if (c == '-' || c == '.') c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(All, RenderDigestsOf,
                         ::testing::Combine(::testing::Range(size_t{0}, digestLayouts().size()),
                                            ::testing::Range(size_t{0}, digestSources().size()),
                                            ::testing::Range(0, kKernelCount)),
                         digestName);

}  // namespace
}  // namespace corvane::sound
