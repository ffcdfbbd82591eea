// A folder of the test process's own under the temporary folder, made when
// first asked for and removed with everything in it when the process ends.
// ctest runs each test in a process of its own, so a test's files go with it,
// and the runs of other build trees on the same machine never meet them.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace corvane::testing {

inline long currentProcess() {
#ifdef _WIN32
  return static_cast<long>(_getpid());
#else
  return static_cast<long>(getpid());
#endif
}

class ScratchFolder {
 public:
  ScratchFolder() : owner_(currentProcess()) {
    const std::filesystem::path base(::testing::TempDir());
    std::random_device entropy;
    for (int attempt = 0; attempt < 64 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate =
          base / ("corvane_test_" + std::to_string(owner_) + "_" + std::to_string(entropy()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
    }
    if (path_.empty()) {
      // Files written anywhere else would be left behind; no test can go on.
      std::fprintf(stderr, "cannot make a scratch folder in %s\n", base.string().c_str());
      std::abort();
    }
  }
  // A child the test forked leaves the folder to the process that made it.
  ~ScratchFolder() {
    if (currentProcess() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  long owner_;
  std::filesystem::path path_;
};

inline const std::filesystem::path& scratchFolder() {
  static const ScratchFolder folder;
  return folder.path();
}

// Where a test keeps a file of the given name.
inline std::string scratchPath(const std::string& name) {
  return (scratchFolder() / name).string();
}

}  // namespace corvane::testing
