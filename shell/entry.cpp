// The library's entry point: the one symbol a host looks up (twice, under two
// names) to create the plug-in.
#include "core/platform.h"
#include "shell/quv_vst.h"

namespace {

vst::AEffect* createPlugin(vst::HostCallback host) {
  if (!host) return nullptr;
  if (host(nullptr, vst::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  // A host cannot receive a C++ exception: whatever construction throws
  // (nothing but out-of-memory is expected) becomes "no plug-in".
  try {
    auto* plugin = new corvane::quvVst(host);
    return plugin->getAeffect();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

// Creates one plug-in instance for the host; null when the host answers 0 to
// the version query or the instance cannot be made.
CORVANE_EXPORT vst::AEffect* VSTPluginMain(vst::HostCallback host) { return createPlugin(host); }

// The same entry under the older name some hosts look up. A C++ function
// cannot be called main and return a pointer, so the symbol gets the name
// through an assembler label.
CORVANE_EXPORT vst::AEffect* corvaneLegacyMain(vst::HostCallback host) __asm__("main");
CORVANE_EXPORT vst::AEffect* corvaneLegacyMain(vst::HostCallback host) {
  return createPlugin(host);
}
