// corvane-render's command line: the input, split at zero bytes, becomes the
// arguments. Whatever they are, parsing ends in options or in a usage error
// that says why, and the values it accepts are inside the documented ranges.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "corvane-render/options.h"

namespace {

constexpr size_t kMaxArguments = 48;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "command line parser: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::string current;
  for (size_t i = 0; i < size && args.size() < kMaxArguments; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty() && args.size() < kMaxArguments) args.push_back(current);

  render::Options options;
  const render::Status status = render::parseOptions(args, options);
  // --help and --version win over everything else, values included.
  const bool informational =
      options.mode == render::Mode::help || options.mode == render::Mode::version;
  if (status.ok() && !informational) {
    if (options.sampleRate <= 0 || options.blockSize <= 0)
      broken("accepted a rate or block size below 1");
    if (!(options.tailSeconds >= 0.0)) broken("accepted a negative or not-a-number tail");
    for (const render::ParamSetting& p : options.params) {
      if (p.index < 0 || !(p.value >= 0.0f && p.value <= 1.0f))
        broken("accepted a parameter out of range");
    }
  } else if (!status.ok() && status.message.empty()) {
    broken("a usage error must say why");
  }
  return 0;
}
