// The VST 2.4 plug-in object the host creates through the entry point and talks
// to for as long as it keeps the plug-in loaded: the VST 2.4 adapter over the
// instrument (core/instrument.h).
#pragma once

#include <cstdint>

#include "core/chunk_trailer.h"
#include "core/instrument.h"
#include "vst/audio_effect.h"

namespace corvane {

class quvVst : public vst::AudioEffectX, public Instrument {
 public:
  // Throws std::bad_alloc when storage cannot be had (the entry point turns
  // that into a null answer for the host).
  explicit quvVst(vst::HostCallback host);
  ~quvVst() override;

  // Host surface (shell/quv_vst.cpp).
  void suspend() override;
  void resume() override;
  void setSampleRate(float rate) override;
  bool getEffectName(char* text) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  int32_t getVendorVersion() override;
  int32_t canDo(const char* text) override;

  // Events and blocks (shell/vst_blocks.cpp).
  int32_t processEvents(vst::VstEvents* events) override;
  void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;

  // Programs, parameters and chunks in the host's terms (shell/vst_access.cpp).
  void setProgram(int32_t program) override;
  void getProgramName(char* name) override;
  bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
  void setParameter(int32_t index, float value) override;
  float getParameter(int32_t index) override;
  void getParameterDisplay(int32_t index, char* text) override;
  void getParameterName(int32_t index, char* text) override;
  void getParameterLabel(int32_t index, char* text) override;
  int32_t getChunk(void** data, bool isPreset) override;
  int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;

  // What the editor's edits tell the host (shell/host_notes.cpp).
  void noteToHost(HostNote note, int32_t index, float value) override;

 protected:
  // Copies the core's descriptor into the host's record: counts capped at
  // kMaxChannels (lowered in the core too), flags, unique ID, programs and
  // parameters.
  void publishDescriptor();

 private:
  void attachEditor();

  // Decides whether the editor's changes are reported (shell/host_notes.cpp).
  intptr_t hostVersion = 0;
  // What getChunk hands out, the records and the trailer; each stays valid
  // until the next request of its kind, as hosts expect.
  alignas(ProgramRecord) unsigned char bankChunk[kBankChunkBytes] = {};
  alignas(ProgramRecord) unsigned char programChunk[kProgramChunkBytes] = {};
};

}  // namespace corvane
