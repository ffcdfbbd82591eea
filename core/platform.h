// The platform calls outside the editor; one file each for Windows
// (platform_win32.cpp) and POSIX (platform_posix.cpp).
#pragma once

#include <string>

// What a plug-in library exports, with C linkage: its entry symbols. The
// libraries build with every other symbol hidden.
#if defined(_WIN32)
#define CORVANE_EXPORT extern "C" __declspec(dllexport)
#else
#define CORVANE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace corvane {

// Gives up the rest of the time slice (Sleep(0) / sched_yield).
void yieldProcessor();
// Lets any thread that is ready on this processor run for a moment, whatever
// its priority (a few microseconds' sleep / SwitchToThread). A yield only
// makes way for threads of the same priority; an audio thread that waits for
// a lower one it has pushed off its processor must step aside for real.
void letOthersRun();
// Full file name of the loaded plug-in library, read with the module handle
// recorded when the library was loaded; empty when it cannot be had.
std::string moduleFileName();

}  // namespace corvane
