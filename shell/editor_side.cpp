// The editor's way into the plug-in: the shell's handshake around every engine
// access the editor makes (the notes of the user's edits for the host are in
// shell/host_notes.cpp).
#include "editor/editor_hooks.h"
#include "engine/parameters.h"
#include "shell/quv_vst.h"

namespace corvane {

bool quvVst::ready() const { return pluginReady.load(std::memory_order_acquire) != 0; }

void quvVst::beginRead() { gate.beginHold(); }

void quvVst::endRead() { gate.endHold(); }

float quvVst::readValue(int32_t index, char* text) {
  // The audio thread writes the program's live settings (controllers 20 and
  // 21) and host threads change them: read under the hold.
  ReadScope read(gate);
  return readParameter(core, index, text);
}

void quvVst::sendValue(int32_t index, float value, bool remember) {
  changeFromOutside(index, value, [&] {
    if (remember) core.paramCache[index] = value;
  });
}

void quvVst::repaint() { requestEditorRepaint(editorState); }

}  // namespace corvane
