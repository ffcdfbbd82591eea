// Render digests: the instrument's whole output for a fixed set of MIDI
// sources, programs, block layouts and sample rates, each reduced to one
// 64-bit fingerprint. The recorded fingerprints pin the sound: any change to
// a single sample bit of any render shows up as a changed line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/sound_kernels.h"
#include "shell/quv_vst.h"
#include "vst/aeffect.h"

namespace corvane::sound {

// The host callback of an ordinary VST 2.4 host.
intptr_t host2400(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float);

// splitmix64: the same numbers with every compiler and library. Advances
// `state` and returns the next number.
uint64_t nextRandom(uint64_t& state);

// How the host drives the plug-in during one render.
struct Layout {
  const char* name;
  int sampleRate;
  int blockSize;      // the fixed block, or the longest random one
  bool randomBlocks;  // lengths drawn from 1..blockSize, seeded
  uint64_t seed;
  bool changedParameters;  // the six parameters moved away from the program's values
};

// The layouts every source is rendered with.
const std::vector<Layout>& digestLayouts();
// The sources: the example MIDI files and a generated stress passage.
const std::vector<std::string>& digestSources();

struct DigestCase {
  std::string source;
  int program;
  const Layout* layout;
};

// Every source x every program x every layout, in the order of the file.
std::vector<DigestCase> allDigestCases();

struct Digest {
  int64_t frames = 0;
  uint64_t hash = 0;
};

// Called on the plug-in after construction and before anything else, so a
// caller can choose how the engine computes (for example which kernel).
using PluginPreparation = std::function<void(quvVst&)>;

// Renders one case through a fresh plug-in object, as corvane-render would,
// and fingerprints both outputs. False with `error` set when the source
// cannot be read.
bool renderDigest(const DigestCase& c, Digest& out, std::string& error,
                  const PluginPreparation& prepare = {});

// One line of the digest file: "source program layout frames hash".
std::string digestKey(const DigestCase& c);
std::string digestLine(const DigestCase& c, const Digest& d);

// Reads a digest file: key -> "frames hash". False when it cannot be read.
bool readDigestFile(const std::string& path, std::vector<std::pair<std::string, std::string>>& out,
                    std::string& error);

// Runs work(i) for i in 0..count-1 on up to `threads` threads.
void runParallel(size_t count, unsigned threads, const std::function<void(size_t)>& work);

// Threads for the digest work: CORVANE_TEST_THREADS, else half the
// processors, at most eight.
unsigned digestThreads();

}  // namespace corvane::sound
