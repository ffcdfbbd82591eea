// The plug-in around the editor, as the shell hands it over when it creates
// the editor: the editor includes no shell header, and the shell's handshake
// and its calls to the host stay the shell's. The title click and the file
// drop reach the plug-in through the core's control callback.
#pragma once

#include <cstdint>

namespace corvane {

// The control whose left-button release loads the sound-design file.
constexpr int32_t kTitleControlIndex = 100;

// The message code of a left-button release (WM_LBUTTONUP on Windows), the
// one the sound-design loader answers.
constexpr uint32_t kMessageLeftButtonUp = 0x0202;

// What the plug-in tells its host of the user's edits.
enum class HostNote : uint8_t {
  beginEdit,      // the user takes hold of parameter index
  automate,       // and sets it to value
  endEdit,        // and lets it go
  updateDisplay,  // programs or parameters changed: read them again
};

class EditorHost {
 public:
  // Construction of the plug-in has finished: values may be read and sent.
  virtual bool ready() const = 0;
  // Holds the engine still while the editor reads the parameter cache, which
  // the host's read-backs write.
  virtual void beginRead() = 0;
  virtual void endRead() = 0;
  // Parameter index's value (0..1) and display text, as the host reads them;
  // text has room for kSettingTextSize characters. Takes its own hold, so it
  // is never called inside one.
  virtual float readValue(int32_t index, char* text) = 0;
  // Sets a parameter as the host's setParameter does; with remember, value
  // also becomes paramCache[index] inside the change.
  virtual void sendValue(int32_t index, float value, bool remember) = 0;
  // Tells the host of an edit (never from the audio thread).
  virtual void noteToHost(HostNote note, int32_t index, float value) = 0;
  // Asks the open editor window for a repaint.
  virtual void repaint() = 0;

 protected:
  ~EditorHost() = default;
};

// The parameter cache held still for reading for as long as it lives.
class HostReadScope {
 public:
  explicit HostReadScope(EditorHost& host) : host_(host) { host_.beginRead(); }
  ~HostReadScope() { host_.endRead(); }
  HostReadScope(const HostReadScope&) = delete;
  HostReadScope& operator=(const HostReadScope&) = delete;

 private:
  EditorHost& host_;
};

}  // namespace corvane
