// The VST 2.4 object's life and its host surface: construction with every
// value the host sees, suspend and resume, the sample rate, texts and
// capabilities.
#include "shell/quv_vst.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "editor/editor_hooks.h"

namespace corvane {

namespace {

// Copies at most `limit` characters of text, always terminated.
bool copyHostString(const char* source, int limit, char* text) {
  if (!text) return false;
  int length = 0;
  while (length < limit && source[length] != '\0') ++length;
  if (length > 0) std::memcpy(text, source, static_cast<size_t>(length));
  text[length] = '\0';
  return true;
}

}  // namespace

quvVst::quvVst(vst::HostCallback host)
    : vst::AudioEffectX(host, 0, 0), Instrument(platformHasEditor()) {
  // Decides whether the editor's changes are reported (shell/host_notes.cpp).
  hostVersion = callHost(vst::audioMasterVersion);
  publishDescriptor();
  // Anything thrown from here on leaves through the bases' destructors, which
  // release the engine and the queue.
  if (core.capabilities & kCapabilityEditor) attachEditor();
  markReady();
}

void quvVst::attachEditor() {
  vst::AEffEditor* editor = nullptr;
  try {
    editor = createEditor(*this, core, editorState, *this);
  } catch (...) {
    // An editor whose construction threw has been released already; forget it.
    setEditor(nullptr);
    throw std::bad_alloc();
  }
  // The editor registers itself with the base, which sets effFlagsHasEditor;
  // registering again is harmless and covers an editor that does not.
  if (editor) setEditor(editor);
}

// The instrument's teardown follows; the base deletes the editor after it.
quvVst::~quvVst() = default;

void quvVst::publishDescriptor() {
  core.numInputs = static_cast<uint8_t>(std::min<int32_t>(core.numInputs, kMaxChannels));
  core.numOutputs = static_cast<uint8_t>(std::min<int32_t>(core.numOutputs, kMaxChannels));
  setNumInputs(core.numInputs);
  setNumOutputs(core.numOutputs);
  setFlag(vst::effFlagsIsSynth, core.isSynth != 0);
  setFlag(vst::effFlagsProgramChunks, core.programChunks != 0);
  setFlag(vst::effFlagsCanReplacing, true);
  setUniqueID(core.uniqueId);
  setNumPrograms(core.numPrograms);
  setNumParams(core.numParams);
}

void quvVst::suspend() { suspendProcessing(); }

void quvVst::resume() { resumeProcessing(); }

void quvVst::setSampleRate(float rate) {
  if (prepare(rate)) vst::AudioEffectX::setSampleRate(rate);
}

bool quvVst::getEffectName(char* text) {
  return copyHostString(effectName(), vst::kVstMaxEffectNameLen, text);
}

bool quvVst::getVendorString(char* text) {
  return copyHostString(vendorName(), core.vendorStringLength, text);
}

bool quvVst::getProductString(char* text) {
  return copyHostString(productName(), core.productStringLength, text);
}

int32_t quvVst::getVendorVersion() { return vendorVersion(); }

int32_t quvVst::canDo(const char* text) {
  if (!text) return -1;
  if (std::strcmp(text, "receiveVstEvents") == 0)
    return (core.capabilities & kCapabilityEvents) ? 1 : -1;
  if (std::strcmp(text, "receiveVstMidiEvent") == 0)
    return (core.capabilities & kCapabilityMidiEvents) ? 1 : -1;
  return -1;
}

}  // namespace corvane
