// The plug-in object the host creates through the entry point and talks to for
// as long as it keeps the plug-in loaded.
#pragma once

#include <atomic>
#include <cstdint>

#include "editor/editor_host.h"
#include "editor/editor_state.h"
#include "engine/plugin_core.h"
#include "engine/program_record.h"
#include "engine/render.h"
#include "shell/chunk_trailer.h"
#include "shell/core_context.h"
#include "shell/parameter_change.h"
#include "shell/update_gate.h"
#include "vst/audio_effect.h"

namespace corvane {

// One MIDI event waiting for the next block.
struct QueuedEvent {
  int32_t deltaFrames;
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
};

constexpr int32_t kInitialQueueCapacity = 1024;
constexpr int32_t kQueueGrowthMargin = 32;
// Room for a parameter text on its way to the host: the read-back cache keeps
// one this size, and no copy to the host takes more than it holds.
constexpr int kHostTextSize = 44;
constexpr int32_t kMaxChannels = 16;  // most inputs or outputs reported to a host

class quvVst : public vst::AudioEffectX, public EditorHost {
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

  // Block processing (shell/block_processing.cpp).
  int32_t processEvents(vst::VstEvents* events) override;
  void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;

  // Programs and parameters for the host (shell/host_access.cpp).
  void setProgram(int32_t program) override;
  void getProgramName(char* name) override;
  bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
  void setParameter(int32_t index, float value) override;
  float getParameter(int32_t index) override;
  void getParameterDisplay(int32_t index, char* text) override;
  void getParameterName(int32_t index, char* text) override;
  void getParameterLabel(int32_t index, char* text) override;

  // State chunks (shell/chunks.cpp).
  int32_t getChunk(void** data, bool isPreset) override;
  int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;

  // The sound-design file loader, registered as the core's control callback
  // (shell/sound_design.cpp). Acts only for the title (100) on WM_LBUTTONUP.
  static void loadSoundDesignFile(PluginCore* core, int32_t paramIndex, uint32_t message,
                                  PluginCore* sameCore);

  // The editor's way in (shell/editor_side.cpp): readiness, the read hold,
  // parameter changes and the notes the host hears.
  bool ready() const override;
  void beginRead() override;
  void endRead() override;
  float readValue(int32_t index, char* text) override;
  void sendValue(int32_t index, float value, bool remember) override;
  void noteToHost(HostNote note, int32_t index, float value) override;
  void repaint() override;

  // Refreshes paramCache from the engine (after program and chunk changes).
  void refreshParamCache();
  // The same, for a caller that already holds the engine.
  void refreshParamCacheHeld();

  // Queue figures for tests and diagnostics: entries waiting, room for entries.
  int32_t queuedEventCount() const { return eventCount; }
  int32_t queueCapacity() const { return eventCapacity; }

  // Shared with the editor.
  PluginCore core{};
  EditorState editorState;
  std::atomic<uint8_t> pluginReady{0};
  std::atomic<uint8_t> suspended{1};
  UpdateGate gate;

 protected:
  // The two engine calls of block processing; tests record them by overriding.
  virtual void renderStretch(float** outputs, int32_t frames);
  virtual void deliverMidi(int32_t status, int16_t data1, int16_t data2);

  // Copies the core's descriptor into the host's record: counts capped at
  // kMaxChannels (lowered in the core too), flags, unique ID, programs and
  // parameters.
  void publishDescriptor();

 private:
  // The constructor's steps.
  void prepareCore();
  [[noreturn]] void abandonConstruction(bool coreBuilt);
  void attachEditor();

  // One processReplacing call: the host's outputs and where rendering stands.
  struct BlockOutputs {
    float** outputs = nullptr;
    int32_t frames = 0;
    int32_t outputCount = 0;
    int32_t stretchLimit = kBlockLimit;
    int64_t position = 0;     // the first sample not yet rendered or silenced
    int32_t lastStretch = 0;  // the length of the stretch rendered last
  };
  void silence(const BlockOutputs& block, int64_t from, int64_t to);
  void keepUnhandled(int32_t handled);
  int32_t nextBoundary(int32_t next, int32_t frames);
  void renderUntil(BlockOutputs& block, int32_t boundary);
  void handleEvent(const QueuedEvent& event);
  void releaseHeldNotes(MidiChannelState& channel);
  void requestFullRepaint();
  // A parameter change from the host or the editor (changeParameter): inside
  // its hold the host's read-back of that index is forgotten too, so that a
  // host reading back after the change, or after the editor's note of it,
  // hears the new value.
  template <typename UnderHold>
  void changeFromOutside(int32_t index, float value, UnderHold&& underHold) {
    changeParameter(core, gate, index, value, [&] {
      if (cachedParamIndex == index) cachedParamIndex = -1;
      underHold();
    });
  }

  CoreContext context_{*this};
  QueuedEvent* eventQueue = nullptr;
  int32_t eventCount = 0;
  int32_t eventCapacity = 0;
  intptr_t hostVersion_ = 0;
  int32_t cachedParamIndex = -1;
  float cachedParamValue = 0.0f;
  char cachedParamText[kHostTextSize] = {};
  // Where the engine writes a stretch for an output the host left out (a null
  // pointer), so the voices still advance and nothing is written through null.
  float discardBuffers[2][kBlockLimit] = {};
  // What getChunk hands out: copies taken under a hold, since the audio thread
  // writes the live records (controllers 20 and 21) while a host copies them,
  // each followed by the trailer of live settings (shell/chunk_trailer.h).
  // Each stays valid until the next request of its kind.
  struct BankChunk {
    ProgramRecord records[kNumPrograms];
    unsigned char trailer[kTrailerBytes];
  };
  struct ProgramChunk {
    ProgramRecord record;
    unsigned char trailer[kTrailerBytes];
  };
  static_assert(sizeof(BankChunk) == kRecordSize * kNumPrograms + kTrailerBytes);
  static_assert(sizeof(ProgramChunk) == kRecordSize + kTrailerBytes);
  BankChunk bankChunk = {};
  ProgramChunk programChunk = {};
};

}  // namespace corvane
