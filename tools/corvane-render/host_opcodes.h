// Host-callback opcode numbers and capability names beyond the four that
// vst/aeffect.h carries; the numbers are the interface's, the names ours.
#pragma once

#include <cstdint>

namespace render {

constexpr int32_t kHostWantMidi = 6;
constexpr int32_t kHostGetTime = 7;
constexpr int32_t kHostProcessEvents = 8;
constexpr int32_t kHostIoChanged = 13;
constexpr int32_t kHostSizeWindow = 15;
constexpr int32_t kHostGetSampleRate = 16;
constexpr int32_t kHostGetBlockSize = 17;
constexpr int32_t kHostGetInputLatency = 18;
constexpr int32_t kHostGetOutputLatency = 19;
constexpr int32_t kHostGetCurrentProcessLevel = 23;
constexpr int32_t kHostGetAutomationState = 24;
constexpr int32_t kHostGetVendorString = 32;
constexpr int32_t kHostGetProductString = 33;
constexpr int32_t kHostGetVendorVersion = 34;
constexpr int32_t kHostCanDo = 37;
constexpr int32_t kHostGetLanguage = 38;
constexpr int32_t kHostUpdateDisplay = 42;
constexpr int32_t kHostBeginEdit = 43;
constexpr int32_t kHostEndEdit = 44;

constexpr intptr_t kLanguageEnglish = 1;
constexpr int kHostStringLimit = 64;  // vendor and product buffers hold 64 characters

}  // namespace render
