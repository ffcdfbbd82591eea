#include "vst/aeffguieditor.h"

#include "vst/audio_effect.h"

#ifdef _WIN32
#include <ole2.h>
#include <windows.h>
#endif

namespace vst {

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {
  if (effect) effect->setEditor(this);
#ifdef _WIN32
  // Only a successful call (S_OK or S_FALSE) is to be balanced; a thread that
  // already chose another apartment keeps it.
  oleInitialised_ = SUCCEEDED(OleInitialize(nullptr));
#endif
}

AEffGUIEditor::~AEffGUIEditor() {
#ifdef _WIN32
  if (oleInitialised_) OleUninitialize();
#endif
}

bool AEffGUIEditor::getRect(ERect** rect) {
  if (!rect) return false;
  *rect = &rect_;
  return true;
}

bool AEffGUIEditor::open(void* parentWindow) {
  systemWindow_ = parentWindow;
  return true;
}

void AEffGUIEditor::close() { systemWindow_ = nullptr; }

}  // namespace vst
