// The editor's way into the instrument: the handshake around every engine
// access the editor makes (the notes of the user's edits for the host are the
// adapter's, noteToHost).
#include "core/instrument.h"
#include "editor/editor_hooks.h"
#include "engine/parameters.h"

namespace corvane {

bool Instrument::ready() const { return pluginReady.load(std::memory_order_acquire) != 0; }

void Instrument::beginRead() { gate.beginHold(); }

void Instrument::endRead() { gate.endHold(); }

float Instrument::readValue(int32_t index, char* text) {
  // The audio thread writes the program's live settings (controllers 20 and
  // 21) and host threads change them: read under the hold.
  ReadScope read(gate);
  return readParameter(core, index, text);
}

void Instrument::sendValue(int32_t index, float value, bool remember) {
  changeFromOutside(index, value, [&] {
    if (remember) core.paramCache[index] = value;
  });
}

void Instrument::repaint() { requestEditorRepaint(editorState); }

}  // namespace corvane
