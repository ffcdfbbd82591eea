// The editor interface the plug-in base routes the editor opcodes to. The base
// owns the editor once it is registered and deletes it with itself.
#pragma once

#include "vst/aeffect.h"

namespace vst {

class AudioEffect;

class AEffEditor {
 public:
  explicit AEffEditor(AudioEffect* effect) : effect_(effect) {}
  virtual ~AEffEditor() = default;
  AEffEditor(const AEffEditor&) = delete;
  AEffEditor& operator=(const AEffEditor&) = delete;

  // effEditGetRect: hands out the editor rectangle; true when one is given.
  virtual bool getRect(ERect** rect) {
    *rect = nullptr;
    return false;
  }
  // effEditOpen with the host's parent window; true on success.
  virtual bool open(void* parentWindow) {
    systemWindow_ = parentWindow;
    return false;
  }
  // effEditClose.
  virtual void close() { systemWindow_ = nullptr; }
  // effEditIdle.
  virtual void idle() {}

  AudioEffect* getEffect() const { return effect_; }
  void* getSystemWindow() const { return systemWindow_; }

 protected:
  AudioEffect* effect_;
  void* systemWindow_ = nullptr;
};

}  // namespace vst
