// The one platform call outside the editor; one file each for Windows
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

// Full file name of the loaded plug-in library, read with the module handle
// recorded when the library was loaded; empty when it cannot be had.
std::string moduleFileName();

}  // namespace corvane
