// The host side of the plug-in's callback: what corvane-render tells a plug-in
// that asks about its host.
#pragma once

#include <cstdint>

#include "vst/aeffect.h"

namespace render {

// What the callback reports; one per loaded plug-in.
struct HostContext {
  float sampleRate = 44100.0f;
  int32_t blockSize = 256;
  int32_t automationCount = 0;  // parameter changes the plug-in reported
};

// The callback handed to the plug-in's entry point.
intptr_t hostCallback(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                      void* ptr, float opt);

// Makes `context` the one the callback answers from until the plug-in's user
// field takes over; set before calling the entry point.
void setLoadingContext(HostContext* context);

}  // namespace render
