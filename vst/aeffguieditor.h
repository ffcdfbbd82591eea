// The least editor base a plug-in editor needs: it registers itself with the
// plug-in (which then owns it and reports effFlagsHasEditor), hands out the
// editor rectangle, and records the host's parent window. On Windows it also
// brings OLE up for the creating thread, as drag and drop expects.
#pragma once

#include "vst/aeffeditor.h"

namespace vst {

class AEffGUIEditor : public AEffEditor {
 public:
  // Registers this editor with the plug-in; the plug-in deletes it.
  explicit AEffGUIEditor(AudioEffect* effect);
  ~AEffGUIEditor() override;

  // Hands out the editor rectangle; false only when the host gives no slot.
  bool getRect(ERect** rect) override;
  // Records the host's parent window.
  bool open(void* parentWindow) override;
  // Forgets the parent window.
  void close() override;

 protected:
  ERect rect_{};

 private:
  [[maybe_unused]] bool oleInitialised_ = false;  // read on Windows only
};

// Listener interface of control events; the editor derives from it for shape
// only and receives nothing through it.
class CControlListener {
 public:
  virtual ~CControlListener() = default;
};

}  // namespace vst
