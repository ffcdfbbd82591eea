// The probe as a loadable plug-in. PROBE_ENTRY picks what it exports, so the
// host's handling of each kind of library can be tried:
//   1 VSTPluginMain, 2 only "main", 3 VSTPluginMain returning null, 0 nothing,
//   4 VSTPluginMain of a probe without chunks.
#include "tests/tools/probe/probe_effect.h"

#if defined(_WIN32)
#define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#if PROBE_ENTRY == 1
PROBE_EXPORT vst::AEffect* VSTPluginMain(vst::HostCallback host) {
  return probe::createProbe(host);
}
#elif PROBE_ENTRY == 2
// A function cannot be called main in C++; the assembler name gives the export.
PROBE_EXPORT vst::AEffect* probeMain(vst::HostCallback host) __asm__("main");
vst::AEffect* probeMain(vst::HostCallback host) { return probe::createProbe(host); }
#elif PROBE_ENTRY == 4
PROBE_EXPORT vst::AEffect* VSTPluginMain(vst::HostCallback host) {
  return probe::createProbe(host, false);
}
#elif PROBE_ENTRY == 3
PROBE_EXPORT vst::AEffect* VSTPluginMain(vst::HostCallback) { return nullptr; }
#else
PROBE_EXPORT int probeHasNoEntryPoint() { return 0; }
#endif
