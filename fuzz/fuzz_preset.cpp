// corvane-render's .fxp / .fxb reader on arbitrary bytes. A file it accepts
// must hold only what fits in its bytes and values from 0 to 1, and must
// write back to a file that reads as the same preset.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "corvane-render/preset_file.h"

namespace {

constexpr size_t kWrittenNameLength = 27;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "preset reader: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  render::PresetFile preset;
  std::string error;
  if (!render::parsePreset(data, size, preset, error)) {
    if (error.empty()) broken("a refused file must say why");
    return 0;
  }
  if (preset.chunk.size() > size) broken("a chunk larger than the file");
  const bool oneProgram = preset.kind == render::PresetKind::program;
  if (oneProgram && preset.programs.size() != 1)
    broken("a program file without exactly one program");
  if (!oneProgram && preset.opaque && !preset.programs.empty())
    broken("a bank chunk with programs");
  size_t values = 0;
  bool longName = false;
  for (const render::PresetProgram& p : preset.programs) {
    if (preset.opaque && !p.params.empty()) broken("a chunk with parameter values");
    for (float v : p.params) {
      if (!(v >= 0.0f && v <= 1.0f)) broken("a parameter value outside 0 to 1");
    }
    values += p.params.size();
    longName = longName || p.name.size() > kWrittenNameLength;
  }
  if (values * sizeof(float) > size) broken("more values than the file has bytes for");

  const std::vector<uint8_t> written = render::serializePreset(preset);
  render::PresetFile back;
  if (!render::parsePreset(written.data(), written.size(), back, error))
    broken("cannot read what it wrote");
  if (!longName && !(back == preset)) broken("what it wrote reads as another preset");
  if (render::serializePreset(back) != written) broken("writing is not stable");
  return 0;
}
