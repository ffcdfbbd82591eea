// Placeholder until the plug-in object exists; replaced by the shell's entry point.
#include "vst/aeffect.h"
extern "C" __attribute__((visibility("default"))) vst::AEffect* VSTPluginMain(vst::HostCallback) {
  return nullptr;
}
