// corvane-render's WAV reader (used by --compare and --stats) on arbitrary
// bytes. A file it accepts must describe exactly the samples it returns.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "corvane-render/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  render::WavData wav;
  std::string error;
  if (render::parseWav(data, size, wav, error)) {
    if (wav.format.channels == 0 || wav.samples.size() != wav.frames * wav.format.channels) {
      std::fprintf(stderr, "accepted WAV with %llu frames of %u channels but %zu samples\n",
                   static_cast<unsigned long long>(wav.frames), wav.format.channels,
                   wav.samples.size());
      std::abort();
    }
  } else if (error.empty()) {
    std::fprintf(stderr, "a refused WAV file must say why\n");
    std::abort();
  }
  return 0;
}
