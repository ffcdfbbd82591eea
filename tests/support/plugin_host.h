// A minimal VST 2.4 host for the integration tests: loads the built plug-in
// library as a host does (dlopen / LoadLibrary, the entry point by name) and
// then talks to the instance only through its AEffect record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "support/vst_events.h"
#include "vst/aeffect.h"

namespace corvane::testing {

using EntryPoint = vst::AEffect* (*)(vst::HostCallback);

// The host callback of an ordinary VST 2.4 host.
inline intptr_t hostVersion2400(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}
// A host that does not answer the version query.
inline intptr_t hostVersion0(vst::AEffect*, int32_t, int32_t, intptr_t, void*, float) { return 0; }

class PluginLibrary {
 public:
  explicit PluginLibrary(std::string path) : path_(std::move(path)) {
#if defined(_WIN32)
    // Wine takes a Unix path as one on the current drive; a drive letter
    // makes it independent of that.
    std::string windowsPath = path_;
    if (!windowsPath.empty() && windowsPath[0] == '/') windowsPath = "Z:" + windowsPath;
    for (char& c : windowsPath)
      if (c == '/') c = '\\';
    handle_ = LoadLibraryA(windowsPath.c_str());
#else
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
  }
  ~PluginLibrary() {
#if defined(_WIN32)
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
#else
    if (handle_) dlclose(handle_);
#endif
  }
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }

  // The exported function of that name, or null.
  EntryPoint entry(const char* name) const {
    if (!handle_) return nullptr;
#if defined(_WIN32)
    FARPROC proc = GetProcAddress(static_cast<HMODULE>(handle_), name);
    return reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(proc));
#else
    return reinterpret_cast<EntryPoint>(dlsym(handle_, name));
#endif
  }

 private:
  std::string path_;
  void* handle_ = nullptr;
};

// The built plug-in, loaded once for the whole test program.
inline PluginLibrary& builtPlugin() {
  static PluginLibrary library(CORVANE_PLUGIN_PATH);
  return library;
}

// One instance as a host holds it; closed (and so deleted) with the holder.
class PluginInstance {
 public:
  explicit PluginInstance(EntryPoint entry, vst::HostCallback host = &hostVersion2400)
      : effect(entry ? entry(host) : nullptr) {}
  ~PluginInstance() { close(); }
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0.0f) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  }
  void close() {
    if (effect) dispatch(vst::effClose);
    effect = nullptr;
  }

  // What a host does before playing: rate, block size, resume.
  void start(float sampleRate = 44100.0f, int32_t blockSize = 512) {
    dispatch(vst::effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(vst::effSetBlockSize, 0, blockSize);
    dispatch(vst::effMainsChanged, 0, 1);
  }

  // Hands the plug-in MIDI messages (status, data1, data2) at sample offsets.
  struct Midi {
    int32_t at;
    int status, data1, data2;
  };
  intptr_t sendMidi(const std::vector<Midi>& messages) {
    EventList events;
    for (const Midi& m : messages) events.midi(m.at, m.status, m.data1, m.data2);
    return dispatch(vst::effProcessEvents, 0, 0, events.get());
  }

  // Renders `frames` samples in host blocks of `blockSize`; returns both outputs.
  struct Audio {
    std::vector<float> first, second;
  };
  Audio render(int32_t frames, int32_t blockSize = 512) {
    Audio audio;
    audio.first.assign(static_cast<size_t>(frames), 0.0f);
    audio.second.assign(static_cast<size_t>(frames), 0.0f);
    for (int32_t done = 0; done < frames; done += blockSize) {
      const int32_t n = frames - done < blockSize ? frames - done : blockSize;
      float* outputs[2] = {audio.first.data() + done, audio.second.data() + done};
      effect->processReplacing(effect, nullptr, outputs, n);
    }
    return audio;
  }

  // The bank (program false) or the current program's chunk, copied.
  std::vector<unsigned char> chunk(bool program) {
    void* data = nullptr;
    const auto size = static_cast<int32_t>(dispatch(vst::effGetChunk, program ? 1 : 0, 0, &data));
    if (data == nullptr || size <= 0) return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return {bytes, bytes + size};
  }
  // Hands the bytes back as a bank or program chunk; the bytes it took.
  intptr_t restore(std::vector<unsigned char> bytes, bool program) {
    return dispatch(vst::effSetChunk, program ? 1 : 0, static_cast<intptr_t>(bytes.size()),
                    bytes.data());
  }

  // Three notes held for `heldBlocks` host blocks of 512, then released for
  // eight; both outputs, one after the other per part.
  std::vector<float> playPhrase(int32_t heldBlocks) {
    sendMidi({{0, 0x90, 55, 100}, {37, 0x90, 62, 100}, {74, 0x90, 70, 100}});
    Audio held = render(heldBlocks * 512);
    sendMidi({{0, 0x80, 55, 0}, {37, 0x80, 62, 0}, {74, 0x80, 70, 0}});
    Audio released = render(8 * 512);
    std::vector<float> out;
    for (const Audio* audio : {&held, &released}) {
      out.insert(out.end(), audio->first.begin(), audio->first.end());
      out.insert(out.end(), audio->second.begin(), audio->second.end());
    }
    return out;
  }

  vst::AEffect* effect;
};

}  // namespace corvane::testing
