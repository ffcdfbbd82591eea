// Writes the render digest file: every case rendered by the current build on
// the scalar sound path, the reference every kernel must match.
// Run only on purpose (tools/update-render-digests.sh), after a change that is
// meant to alter the sound; the diff of the file then shows what changed.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "render_digest.h"

int main(int argc, char** argv) {
  using namespace corvane::sound;
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fprintf(argc == 2 ? stdout : stderr,
                 "usage: corvane_render_digests OUTPUT.txt\n"
                 "Renders every digest case (%zu) and writes one line per case to OUTPUT.txt.\n"
                 "Exit codes: 0 written, 1 a render failed, 2 bad command line, 6 not writable.\n",
                 allDigestCases().size());
    return argc == 2 ? 0 : 2;
  }
  const std::vector<DigestCase> cases = allDigestCases();
  std::vector<std::string> lines(cases.size());
  std::vector<std::string> errors(cases.size());
  runParallel(cases.size(), digestThreads(), [&](size_t i) {
    Digest d;
    const PluginPreparation scalar = [](corvane::quvVst& plugin) {
      plugin.core.engine->kernels = corvane::kernelsOf(corvane::KernelKind::scalar);
    };
    if (renderDigest(cases[i], d, errors[i], scalar)) lines[i] = digestLine(cases[i], d);
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    if (lines[i].empty()) {
      std::fprintf(stderr, "corvane_render_digests: %s: %s\n", digestKey(cases[i]).c_str(),
                   errors[i].c_str());
      return 1;
    }
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "# Render digests: FNV-1a 64 of every output sample (both channels, frame by frame).\n"
         "# Written by tools/update-render-digests.sh; checked by corvane_sound_tests.\n"
         "# source program layout frames digest\n";
  for (const std::string& line : lines) out << line << "\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "corvane_render_digests: %s: cannot be written\n", argv[1]);
    return 6;
  }
  std::printf("%zu digests written to %s\n", lines.size(), argv[1]);
  return 0;
}
