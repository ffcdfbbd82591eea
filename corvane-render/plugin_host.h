// Loading a VST 2.4 plug-in through its entry point and talking to it through
// its dispatcher, as any host does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvane-render/host_callback.h"
#include "corvane-render/status.h"
#include "vst/aeffect.h"

namespace render {

struct Plugin {
  std::string path;
  void* library = nullptr;
  vst::AEffect* effect = nullptr;
  std::unique_ptr<HostContext> context;  // its address is in effect->user
};

// Where to look, in order, when --plugin is not given: Corvane beside the
// executable, at the top of the build tree the executable sits in, and where
// cmake --install puts it beside the bin/ the executable is in.
std::vector<std::string> defaultPluginCandidates(const std::string& executable);

// Loads the library, calls VSTPluginMain (or main), checks the record and
// sends effOpen.
Status loadPlugin(const std::string& path, Plugin& plugin);

// effClose, then unloads the library. Safe to call on a plug-in that failed to load.
void unloadPlugin(Plugin& plugin);

// The dispatcher with the arguments in the interface's order.
intptr_t dispatch(const Plugin& plugin, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                  void* ptr = nullptr, float opt = 0.0f);

// A text the plug-in writes into a buffer: given a generous zeroed buffer, cut
// at the first zero, non-printable bytes replaced. `answered` tells whether the
// dispatcher returned non-zero.
std::string dispatchText(const Plugin& plugin, int32_t opcode, int32_t index = 0,
                         intptr_t value = 0, bool* answered = nullptr);

}  // namespace render
