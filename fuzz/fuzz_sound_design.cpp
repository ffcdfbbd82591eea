// The sound-design file: the input's bytes become debug.txt beside a fake
// library path in a folder made once per process, the loader is triggered the
// way the editor's title does it, and the program it fills is played. Any bytes
// at all: long lines, no newline, NUL bytes, numbers out of every range, "nan".
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "plugin_harness.h"
#include "shell/quv_vst.h"

using corvane_fuzz::FuzzHost;

namespace {

struct TempFolder {
  std::string dir;
  std::string modulePath;
  std::string filePath;

  TempFolder() {
    // In memory where the system offers it: writing the file on a disk cost
    // more than the rest of an input.
    char inMemory[] = "/dev/shm/corvane-fuzz-sd-XXXXXX";
    char onDisk[] = "/tmp/corvane-fuzz-sd-XXXXXX";
    const char* made = mkdtemp(inMemory);
    if (made == nullptr) made = mkdtemp(onDisk);
    if (made == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    dir = made;
    modulePath = dir + "/Corvane.so";
    filePath = dir + "/debug.txt";
  }
  ~TempFolder() {
    std::remove(filePath.c_str());
    rmdir(dir.c_str());
  }
};

TempFolder& folder() {
  static TempFolder instance;
  return instance;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

void triggerLoader(corvane::quvVst& plugin) {
  corvane::PluginCore& core = plugin.core;
  if (core.controlCallback != nullptr) {
    core.controlCallback(&core, corvane::kTitleControlIndex, corvane::kMessageLeftButtonUp, &core);
  } else {
    corvane::quvVst::loadSoundDesignFile(&core, corvane::kTitleControlIndex,
                                         corvane::kMessageLeftButtonUp, &core);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TempFolder& tmp = folder();
  writeFile(tmp.filePath, data, size);

  // Loading before the first sample rate is a host order the loader must
  // survive too; the input's length picks the order so both stay reachable,
  // and the rate, so that the file's frequencies meet every usual one. A
  // load after the rate goes to a kept plug-in made fresh at that rate.
  const bool loadFirst = (size & 1) != 0;
  const float rate = corvane_fuzz::pickSampleRate(static_cast<uint8_t>(size >> 1));
  std::unique_ptr<FuzzHost> own;
  if (loadFirst) own = std::make_unique<FuzzHost>();
  FuzzHost& host = loadFirst ? *own : corvane_fuzz::reusedHost(rate, 0);
  auto& plugin = *static_cast<corvane::quvVst*>(host.object());
  plugin.core.modulePath = tmp.modulePath.c_str();
  triggerLoader(plugin);
  if (loadFirst) host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);

  // A short note at full velocity and one at the least: the record is played,
  // not listened to.
  host.dispatch(vst::effMainsChanged, 0, 1);
  host.sendMidi(0x90, 64, 127);
  host.sendMidi(0x90, 40, 1, 7);
  host.render(32);
  host.sendMidi(0x80, 64, 0);
  host.sendMidi(0x80, 40, 0);
  host.render(32);
  corvane_fuzz::requireRecovery(host);
  return 0;
}
