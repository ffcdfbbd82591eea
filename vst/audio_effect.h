// Our plug-in base: owns the AEffect record handed to the host, its entry
// points, and the routing of dispatcher opcodes to virtual operations. A
// plug-in derives from AudioEffectX and overrides what it answers.
#pragma once

#include <cstdint>

#include "vst/aeffect.h"
#include "vst/aeffeditor.h"

namespace vst {

class AudioEffect {
 public:
  AudioEffect(HostCallback host, int32_t numPrograms, int32_t numParams);
  virtual ~AudioEffect();  // deletes the registered editor
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  AEffect* getAeffect() { return &effect_; }
  HostCallback getHostCallback() const { return host_; }

  // Registers the editor (owned from then on; a different one registered
  // before is deleted) and sets effFlagsHasEditor; null unregisters without
  // deleting and clears the flag.
  void setEditor(AEffEditor* editor);
  AEffEditor* getEditor() const { return editor_; }

  // Descriptor setters: the record and the base's own copies.
  void setNumInputs(int32_t n) { effect_.numInputs = n; }
  void setNumOutputs(int32_t n) { effect_.numOutputs = n; }
  void setUniqueID(int32_t id) { effect_.uniqueID = id; }
  void setFlag(int32_t flag, bool state);
  void setNumPrograms(int32_t n);
  void setNumParams(int32_t n);

  float getSampleRate() const { return sampleRate_; }
  int32_t getBlockSize() const { return blockSize_; }

  // Asks the host callback (null host: 0).
  intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0.0f);

  // Operations the dispatcher reaches; defaults do nothing / answer 0.
  virtual void open() {}
  virtual void close() {}
  virtual void suspend() {}
  virtual void resume() {}
  virtual void setSampleRate(float rate) { sampleRate_ = rate; }
  virtual void setBlockSize(int32_t frames) { blockSize_ = frames; }
  virtual void setProgram(int32_t program) { currentProgram_ = program; }
  virtual int32_t getProgram() { return currentProgram_; }
  virtual void getProgramName(char* name) { name[0] = 0; }
  virtual void setParameter(int32_t, float) {}
  virtual float getParameter(int32_t) { return 0.0f; }
  virtual void getParameterLabel(int32_t, char* text) { text[0] = 0; }
  virtual void getParameterDisplay(int32_t, char* text) { text[0] = 0; }
  virtual void getParameterName(int32_t, char* text) { text[0] = 0; }
  virtual int32_t getChunk(void** data, bool isPreset);
  virtual int32_t setChunk(void* data, int32_t byteSize, bool isPreset);
  virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames);
  virtual void processDoubleReplacing(double** inputs, double** outputs, int32_t sampleFrames);

  // The dispatcher of this base; AudioEffectX extends it.
  virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

 protected:
  HostCallback host_;
  AEffEditor* editor_ = nullptr;
  float sampleRate_ = 44100.0f;
  int32_t blockSize_ = 1024;
  int32_t numPrograms_;
  int32_t numParams_;
  int32_t currentProgram_ = 0;
  AEffect effect_;
};

class AudioEffectX : public AudioEffect {
 public:
  AudioEffectX(HostCallback host, int32_t numPrograms, int32_t numParams);

  virtual int32_t processEvents(VstEvents*) { return 0; }
  virtual bool getProgramNameIndexed(int32_t, int32_t, char* text) {
    text[0] = 0;
    return false;
  }
  virtual bool canParameterBeAutomated(int32_t) { return true; }
  virtual bool getEffectName(char*) { return false; }
  virtual bool getVendorString(char*) { return false; }
  virtual bool getProductString(char*) { return false; }
  virtual int32_t getVendorVersion() { return 0; }
  virtual int32_t canDo(const char*) { return 0; }
  virtual int32_t getVstVersion() { return kVstVersion; }
  virtual int32_t getPlugCategory();  // synth when effFlagsIsSynth is set

  // What a plug-in tells the host about changes the user makes in its own
  // editor: it takes hold of a parameter, sets it (as often as it moves), lets
  // it go; or programs and parameters changed all at once. Each returns the
  // host's answer (0 from a host that does not understand it).
  intptr_t beginEdit(int32_t index) { return callHost(audioMasterBeginEdit, index); }
  intptr_t automate(int32_t index, float value) {
    return callHost(audioMasterAutomate, index, 0, nullptr, value);
  }
  intptr_t endEdit(int32_t index) { return callHost(audioMasterEndEdit, index); }
  intptr_t updateDisplay() { return callHost(audioMasterUpdateDisplay); }
  // Asks the host to make its editor frame width x height pixels; 1 when it did.
  intptr_t sizeWindow(int32_t width, int32_t height) {
    return callHost(audioMasterSizeWindow, width, height);
  }

  intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;
};

}  // namespace vst
