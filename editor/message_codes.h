// Window message codes the pointer logic and the control callback speak. They
// are Win32's values, spelt out so the portable part compiles without
// windows.h; the Win32 files check them against the real ones.
#pragma once

#include <cstdint>

#include "editor/editor_host.h"  // kMessageLeftButtonUp, shared with the loader

namespace corvane {

constexpr uint32_t kMessageMouseMove = 0x0200;
constexpr uint32_t kMessageLeftDown = 0x0201;
constexpr uint32_t kMessageRightDown = 0x0204;
constexpr uint32_t kMessageRightUp = 0x0205;
constexpr uint32_t kMessageDropFiles = 0x0233;

}  // namespace corvane
