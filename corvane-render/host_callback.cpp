#include "corvane-render/host_callback.h"

#include <algorithm>
#include <cstring>

namespace render {
namespace {

// During the entry point call the plug-in has no AEffect to carry our pointer
// yet, so the context being loaded answers for it.
HostContext* loadingContext = nullptr;

HostContext* contextOf(vst::AEffect* effect) {
  if (effect != nullptr && effect->user != nullptr) return static_cast<HostContext*>(effect->user);
  return loadingContext;
}

// Capabilities of an offline host: it sends MIDI to the plug-in and accepts
// (and ignores) MIDI the plug-in sends back.
bool hostCanDo(const char* what) {
  static const char* const kYes[] = {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents",
                                     "receiveVstMidiEvent", "startStopProcess"};
  for (const char* name : kYes) {
    if (std::strcmp(what, name) == 0) return true;
  }
  return false;
}

// Fits the vendor and product buffers a plug-in passes (equal in size).
void copyText(void* ptr, const char* text) {
  if (ptr == nullptr) return;
  const size_t length = std::min(std::strlen(text), size_t{vst::kVstMaxVendorStrLen - 1});
  std::memcpy(ptr, text, length);
  static_cast<char*>(ptr)[length] = '\0';
}

}  // namespace

void setLoadingContext(HostContext* context) { loadingContext = context; }

intptr_t hostCallback(vst::AEffect* effect, int32_t opcode, int32_t /*index*/, intptr_t /*value*/,
                      void* ptr, float /*opt*/) {
  HostContext* context = contextOf(effect);
  switch (opcode) {
    case vst::audioMasterVersion:
      return vst::kVstVersion;
    case vst::audioMasterCurrentId:
      return effect != nullptr ? effect->uniqueID : 0;
    case vst::audioMasterAutomate:
      if (context != nullptr) ++context->automationCount;
      return 0;
    case vst::audioMasterWantMidi:
      return 1;
    case vst::audioMasterGetTime:
      return 0;  // no transport: no time information
    case vst::audioMasterGetSampleRate:
      return context != nullptr ? static_cast<intptr_t>(context->sampleRate) : 0;
    case vst::audioMasterGetBlockSize:
      return context != nullptr ? context->blockSize : 0;
    case vst::audioMasterGetVendorString:
      copyText(ptr, "Corvane");
      return ptr != nullptr ? 1 : 0;
    case vst::audioMasterGetProductString:
      copyText(ptr, "corvane-render");
      return ptr != nullptr ? 1 : 0;
    case vst::audioMasterGetVendorVersion:
      return 1;
    case vst::audioMasterGetLanguage:
      return vst::kVstLangEnglish;
    case vst::audioMasterCanDo:
      return ptr != nullptr && hostCanDo(static_cast<const char*>(ptr)) ? 1 : 0;
    default:
      return 0;  // idle, latency, window, display and every other request
  }
}

}  // namespace render
