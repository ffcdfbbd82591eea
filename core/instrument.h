// The instrument as every plug-in format sees it: one object per plug-in
// instance that renders blocks from time-stamped MIDI, with its six
// parameters, twenty programs, state as bytes and the sound-design file.
//
// A format adapter (the VST 2.4 object in shell/, an LV2 or CLAP plug-in)
// derives from Instrument, turns its host's calls into the calls below and
// implements noteToHost, through which the editor's edits reach its host. No
// plug-in format's types appear here; an adapter never needs the engine.
//
// Threads, as hosts of every format call them:
// - Construction, destruction and prepare come while the host is not
//   processing.
// - The audio thread (one at a time) queues events and renders; between two
//   process calls it may also make any of the "any thread" calls.
// - Every other call may come on any thread, concurrently. Those that change
//   the sound go through the update handshake (core/update_gate.h), which
//   keeps them apart from each other and from the engine calls of a render.
// A change made between two process calls is heard from the first sample of
// the second; one queued for a frame of a block, from that frame on.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/core_context.h"
#include "core/parameter_change.h"
#include "core/update_gate.h"
#include "editor/editor_host.h"
#include "editor/editor_state.h"
#include "engine/plugin_core.h"
#include "engine/program_record.h"
#include "engine/render.h"

namespace corvane {

// What a queued event is.
enum class EventKind : uint8_t {
  midi,       // status, data1, data2 as they came
  parameter,  // data1 the parameter index, value its value
  program,    // data1 the program to select
};

// One event waiting for its frame of the next block.
struct QueuedEvent {
  int32_t deltaFrames;
  EventKind kind;
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
  float value;
};

constexpr int32_t kInitialQueueCapacity = 1024;
constexpr int32_t kQueueGrowthMargin = 32;
// Room for a parameter text on its way to the host: the read-back cache keeps
// one this size, and no copy to the host takes more than it holds.
constexpr int kHostTextSize = 44;
constexpr int32_t kMaxChannels = 16;  // most outputs a render writes

// The two kinds of state a host stores: the current program alone, or the
// bank of all twenty. Each is a run of program records, as the chunks of
// every saved project hold them.
enum class StateKind : uint8_t {
  program,
  bank,
};

class Instrument : public EditorHost {
 public:
  // The engine with the factory programs, suspended, at 44.1 kHz but not yet
  // prepared. withEditor reports an editor in the core's capabilities (the
  // adapter that creates one says so). Throws std::bad_alloc when storage
  // cannot be had, with nothing left allocated.
  explicit Instrument(bool withEditor);
  virtual ~Instrument();
  Instrument(const Instrument&) = delete;
  Instrument& operator=(const Instrument&) = delete;

  // Construction of the adapter is complete: the editor may read and send.
  void markReady() { pluginReady.store(1, std::memory_order_release); }

  // Life (core/instrument.cpp). prepare sets everything up for a sample rate
  // (tables, filters, effect buffers; the current program applied afresh);
  // a rate the engine cannot serve (isServedSampleRate) is refused, false,
  // and the previous one stays. Hosts call it while not processing; a render
  // meanwhile skips instead of waiting.
  // With keepLiveFilters, a live filter moved away from the program's setting
  // (by parameter 4 or 5, or a loaded state) keeps its frequency at the new
  // rate, for formats whose hosts expect parameter values to outlast a
  // reactivation; without it, as the sample-rate set-up has it, both return
  // to the program's.
  bool prepare(float sampleRate, bool keepLiveFilters = false);
  // Silences everything at once (core/instrument.cpp): every voice, filter,
  // delay line and the ensemble, the MIDI channels as at construction; what
  // follows sounds as in a new instance at this rate. Programs and parameter
  // settings stay. Any thread, the audio thread between process calls too.
  void resetSound();
  // Whether a voice still sounds note key, held or releasing (audio thread,
  // between process calls): how an adapter learns that a note has ended.
  bool noteSounding(int32_t key) const;
  // While suspended, events are refused and a process call writes silence.
  void suspendProcessing() { suspended.store(1); }
  void resumeProcessing() { suspended.store(0); }
  bool processing() const { return suspended.load() == 0; }
  float sampleRate() const { return core.sampleRate; }
  int32_t outputCount() const { return core.numOutputs; }

  // The instrument's texts: the effect name (also the chunks' magic), the
  // vendor and the product; never null. vendorVersion is 201 for 2.0.1.
  const char* effectName() const;
  const char* vendorName() const;
  const char* productName() const;
  int32_t vendorVersion() const { return core.vendorVersion; }

  // Events, audio thread only, before the process call of the block they belong to
  // (core/block_processing.cpp). frame counts from the block's first sample;
  // events are handled in the order queued (one at or past the block's end
  // after its last sample, one before an earlier one at once). Each returns
  // false when the event was not taken: the queue is full, or the instrument
  // is suspended.
  //
  // Makes room for count more events beside those queued: the queue grows
  // only here, at least to double, so that a host's list costs at most one
  // move of it (the one allocation the audio thread may make). Call it with
  // the count of a host's list before queueing its events; when storage
  // cannot be had the queue keeps its size, and takes what fits.
  void reserveEvents(int32_t count);
  // A MIDI message of up to three bytes, as it came (running status is the
  // adapter's to resolve); system messages are ignored when handled.
  bool queueMidi(int32_t frame, uint8_t status, uint8_t data1, uint8_t data2);
  // A note on or off as MIDI's: channel 0..15, key and velocity 0..127 (a
  // note on with velocity 0 releases the note, as in MIDI).
  bool queueNote(int32_t frame, bool on, int32_t channel, int32_t key, int32_t velocity);
  // A parameter change heard from frame on: the same as setParameter made
  // between two process calls that split the block there. An index outside
  // the parameters is taken and ignored.
  bool queueParameter(int32_t frame, int32_t index, float value);
  // A program selection heard from frame on, as selectProgram made between
  // two process calls that split the block there (formats whose programs
  // travel with the other events). A number outside the programs is taken and
  // ignored.
  bool queueProgram(int32_t frame, int32_t program);
  // Renders frames samples into outputs[0 .. outputCount() - 1] (any may be
  // null: those samples are computed and dropped), cutting the block at the
  // queued events and handling each at its frame; the queue is empty after.
  void process(float** outputs, int32_t frames);
  // Entries waiting, and room for entries (tests and diagnostics).
  int32_t queuedEventCount() const { return eventCount; }
  int32_t queueCapacity() const { return eventCapacity; }

  // Programs (core/programs_and_parameters.cpp). selectProgram takes
  // 0 .. programCount() - 1 (false for anything else, which changes nothing);
  // the current number again applies nothing but refreshes what the editor
  // shows.
  int32_t programCount() const { return core.numPrograms; }
  int32_t currentProgram() const { return core.currentProgramNumber; }
  bool selectProgram(int32_t program);
  // Copies a program's name, at most limit characters, always terminated
  // (text needs limit + 1 bytes); false and an empty text for no such program.
  bool programName(int32_t index, char* text, size_t limit);
  void currentProgramName(char* text, size_t limit);

  // Parameters by index, 0 .. parameterCount() - 1, in host units 0..1
  // through the one parameter table (engine/parameter_table.h). Indices
  // outside are ignored, and read as 0 and an empty text.
  int32_t parameterCount() const { return core.numParams; }
  // Automation: any thread. The editor's controls showing it are marked.
  void setParameter(int32_t index, float value);
  // The value, within 0..1 even for a setting no value reaches, and its
  // display text (at most limit characters). One read serves one following
  // query of the same index, value or text, without reading the engine again.
  float parameterValue(int32_t index);
  void parameterDisplay(int32_t index, char* text, size_t limit);
  // The name and unit label the host shows, at most limit characters.
  void parameterName(int32_t index, char* text, size_t limit) const;
  void parameterLabel(int32_t index, char* text, size_t limit) const;
  // The display text a value would give (kSettingTextSize bytes), and the
  // value whose setting a display text names; false when the text holds no
  // number. Neither touches the engine.
  static void parameterTextFor(int32_t index, float value, char* text);
  static bool parameterValueFromText(int32_t index, const char* text, float& value);

  // State as bytes (core/state.cpp): exactly the chunks hosts have stored so
  // far. stateSize is what saveState writes; saveState copies the state into
  // the caller's buffer and answers the bytes written, 0 when capacity is
  // short. loadState restores from a copy a host kept: it answers size when
  // accepted and 0 when refused (a program chunk replaces the current
  // program; a bank replaces programs from 0; the current program is applied
  // afresh when replaced). A bank may also name the program to make current
  // (selectProgram, 0 .. programCount() - 1), for a format whose state holds
  // the program number: it is applied from the restored records, in the same
  // step; -1 keeps the current number.
  int32_t stateSize(StateKind kind) const;
  int32_t saveState(StateKind kind, void* buffer, int32_t capacity);
  int32_t loadState(StateKind kind, const void* data, int32_t size, int32_t programToSelect = -1);

  // The sound-design loader, registered as the core's control callback
  // (core/sound_design.cpp): the editor's title release reads debug.txt
  // beside the library into the current program and re-applies it.
  static void loadSoundDesignFile(PluginCore* core, int32_t paramIndex, uint32_t message,
                                  PluginCore* sameCore);

  // The editor's way in (core/editor_side.cpp); noteToHost is the adapter's.
  bool ready() const override;
  void beginRead() override;
  void endRead() override;
  float readValue(int32_t index, char* text) override;
  void sendValue(int32_t index, float value, bool remember) override;
  void repaint() override;

  // Refreshes paramCache from the engine (after program and chunk changes).
  void refreshParamCache();
  // The same, for a caller that already holds the engine.
  void refreshParamCacheHeld();

  // Shared with the adapter and the editor.
  PluginCore core{};
  EditorState editorState;
  std::atomic<uint8_t> pluginReady{0};
  std::atomic<uint8_t> suspended{1};
  UpdateGate gate;

 protected:
  // The two engine calls of block processing; tests record them by overriding.
  virtual void renderStretch(float** outputs, int32_t frames);
  virtual void deliverMidi(int32_t status, int16_t data1, int16_t data2);

 private:
  // Construction's steps.
  void prepareCore();
  [[noreturn]] void abandonConstruction(bool coreBuilt);

  // One process call: the outputs and where rendering stands.
  struct BlockOutputs {
    float** outputs = nullptr;
    int32_t frames = 0;
    int32_t outputCount = 0;
    int32_t stretchLimit = kBlockLimit;
    int64_t position = 0;     // the first sample not yet rendered or silenced
    int32_t lastStretch = 0;  // the length of the stretch rendered last
  };
  bool queueEvent(const QueuedEvent& event);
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

  CoreContext coreContext{*this};
  QueuedEvent* eventQueue = nullptr;
  int32_t eventCount = 0;
  int32_t eventCapacity = 0;
  int32_t cachedParamIndex = -1;
  float cachedParamValue = 0.0f;
  char cachedParamText[kHostTextSize] = {};
  // Where the engine writes a stretch for an output the host left out (a null
  // pointer), so the voices still advance and nothing is written through null.
  float discardBuffers[2][kBlockLimit] = {};
};

}  // namespace corvane
