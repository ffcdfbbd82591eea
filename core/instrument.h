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
// - Construction and destruction come while nothing else calls in; prepare
//   while the host is not processing.
// - The audio thread (one at a time) queues events and processes; between two
//   process calls it may also make any of the "any thread" calls. None of its
//   calls ever waits for another thread (core/engine_access.h says how).
// - Every other call may come on any thread, concurrently. A change made there
//   waits, when it must, for the audio thread to take it at its next stretch;
//   read-backs wait for no one (core/host_view.h).
// A change made between two process calls is heard from the first sample of
// the second; one queued for a frame of a block, from that frame on; one that
// races with a process call, from a stretch boundary of it (or, on the audio
// thread while another thread is mid-change, a block or so later).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/chunk_trailer.h"
#include "core/core_context.h"
#include "core/engine_access.h"
#include "core/handover_queue.h"
#include "core/host_view.h"
#include "core/sound_design_text.h"
#include "dsp/parameters.h"
#include "editor/editor_host.h"
#include "editor/editor_state.h"
#include "engine/parameters.h"
#include "engine/plugin_core.h"
#include "engine/program_apply.h"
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
  // and the previous one stays. Hosts call it while not processing; a block
  // that starts meanwhile is skipped (silent) rather than waited for.
  // With keepLiveFilters, a live filter moved away from the program's setting
  // (by parameter 4 or 5, or a loaded state) keeps its frequency at the new
  // rate, for formats whose hosts expect parameter values to outlast a
  // reactivation; without it, as the sample-rate set-up has it, both return
  // to the program's.
  bool prepare(float sampleRate, bool keepLiveFilters = false);
  // Silences everything at once (core/instrument.cpp): every voice, filter,
  // delay line and the ensemble, the MIDI channels as at construction; what
  // follows sounds as in a new instance at this rate. Programs and parameter
  // settings stay. Any thread, the audio thread between process calls too:
  // a change like any other, heard from a stretch boundary.
  void resetSound();
  // Whether a voice still sounds note key, held or releasing (audio thread,
  // between process calls): how an adapter learns that a note has ended.
  bool noteSounding(int32_t key) const;
  // While suspended, events are refused and a process call writes silence.
  void suspendProcessing() { suspended.store(1); }
  void resumeProcessing() { suspended.store(0); }
  bool processing() const { return suspended.load() == 0; }
  float sampleRate() const { return preparedRate.load(std::memory_order_relaxed); }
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
  // Called first in a format's audio-thread entry that may change state
  // before it renders (an LV2 run, a CLAP process): this thread is the audio
  // thread from here, so those changes never wait for a block it would run.
  void noteAudioThread();
  // A thread that made one of this many latest process calls still counts as
  // the audio thread (a host's pool of render threads).
  static constexpr uint32_t kAudioThreadRecentCalls = 256;
  // Entries waiting, and room for entries (tests and diagnostics).
  int32_t queuedEventCount() const { return eventCount; }
  int32_t queueCapacity() const { return eventCapacity; }

  // Programs (core/programs_and_parameters.cpp). selectProgram takes
  // 0 .. programCount() - 1 (false for anything else, which changes nothing);
  // the current number again applies nothing but refreshes what the editor
  // shows.
  int32_t programCount() const { return core.numPrograms; }
  int32_t currentProgram() const;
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
  // query of the same index, value or text, while nothing changed meanwhile.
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

  // Refreshes paramCache from what the host reads back.
  void refreshParamCache();

  // Shared with the adapter and the editor. The engine (core.engine) is the
  // audio thread's while it processes; access says who else may touch it.
  PluginCore core{};
  EditorState editorState;
  std::atomic<uint8_t> pluginReady{0};
  std::atomic<uint8_t> suspended{1};
  EngineAccess access;

 protected:
  // The two engine calls of block processing; tests record them by overriding.
  virtual void renderStretch(float** outputs, int32_t frames);
  virtual void deliverMidi(int32_t status, int16_t data1, int16_t data2);

 private:
  // Construction's steps.
  void prepareCore();
  [[noreturn]] void abandonConstruction(bool coreBuilt);

  // A change as a caller asks for it (core/changes.cpp).
  enum class ChangeKind : uint8_t {
    parameter,    // the host's setParameter
    editorValue,  // the editor's sendValue
    program,      // a program selection
    records,      // a chunk's records (and trailer)
    soundDesign,  // the sound-design file's lines
    rate,         // the sample-rate set-up
    reset,        // every sound silenced
  };
  struct ChangeRequest {
    ChangeKind kind;
    int32_t index;  // parameter or program; records: 1 for a program chunk
    float value;    // the parameter's value, or the rate
    // editorValue: the value becomes paramCache[index] too; rate: the live
    // filters a host moved keep their frequencies.
    bool remember;
    // records: the chunk's whole records (at most twenty are looked at) and
    // what follows the last whole one, which may be the trailer.
    const unsigned char* records;
    int32_t recordCount;
    const unsigned char* tail;
    int32_t tailSize;
    int32_t programToSelect;  // records, a bank: the program made current, or -1
    int32_t slot;             // the hand-over slot holding those bytes, or -1
    // soundDesign: the lines the file held.
    const SoundDesignLine* lines;
    int32_t lineCount;
  };
  // A change built and ready to land: landing takes only stores and swaps.
  struct PendingChange {
    ChangeKind kind;
    StagedParameter parameter;
    StagedProgram program;
    bool publishesProgram;  // program, records: the program application lands too
    int32_t programNumber;  // program, records: the current number after
    const unsigned char* records;
    int32_t first;  // records: where they land, and how many
    int32_t count;
    const SoundDesignLine* lines;
    int32_t lineCount;
  };
  // Where a change lands from: inside a process call (the engine is this
  // thread's), on the audio thread between calls (with the engine claimed),
  // or on another thread (through the mailbox).
  enum class Lander : uint8_t { process, audioCall, control };

  // A request of kind with nothing else to carry (no chunk bytes, no lines).
  static ChangeRequest requestOf(ChangeKind kind, int32_t index, float value);
  // False when the request was dropped (see changeFromAudio).
  bool change(const ChangeRequest& request);
  void changeFromControl(const ChangeRequest& request);
  bool changeFromAudio(ChangeRequest request, bool inProcess);
  void drainHandovers(Lander lander);
  void runChange(const ChangeRequest& request, Lander lander);
  void buildChange(const ChangeRequest& request, PendingChange& pending);
  void landChange(const PendingChange& pending);
  void landMailbox();
  void awaitLanding();
  void setUpRate(float rate, bool keepLiveFilters);
  void afterChange(const ChangeRequest& request);
  bool onAudioThread() const;
  bool wasRecentAudioThread(uintptr_t mark) const;
  static uintptr_t thisThreadMark();
  bool copyToSlot(ChangeRequest& request);

  // The host view (core/host_view.h), published by whoever owns the engine.
  void publishView();
  uint32_t readView(HostView& out) const { return view.read(out); }
  // What parameter index reads back: its setting in a view.
  static float settingIn(const HostView& current, int32_t index);

  // The editor's state (paramCache, the controls' marks, repaints): written
  // under editorLocked; the audio thread only tries it, and what it could not
  // write is owed to the next holder (core/editor_side.cpp).
  void lockEditor();
  bool tryLockEditor();
  void unlockEditor();
  void payOwedEditorWork();
  void storeParamCache(int32_t index, float value);
  // A program selection asks for one full repaint, a chunk load for one more.
  enum class RepaintRule : uint8_t { none, setToOne, addOne };
  void editorAfterParameter(int32_t index, float value);
  void editorAfterRefresh(RepaintRule rule);
  void refreshParamCacheLocked();
  void repaintLocked(RepaintRule rule);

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
  void finishBlock();

  CoreContext coreContext{*this};
  QueuedEvent* eventQueue = nullptr;
  int32_t eventCount = 0;
  int32_t eventCapacity = 0;
  // Where the engine writes a stretch for an output the host left out (a null
  // pointer), so the voices still advance and nothing is written through null.
  float discardBuffers[2][kBlockLimit] = {};
  std::atomic<float> preparedRate{0.0f};

  // The audio thread: the one that made the latest process call.
  std::atomic<uintptr_t> audioThread{0};
  // Hosts that render on a pool of threads call process from any of them, and
  // each may change state right before its block: every thread that made one
  // of the latest process calls counts as the audio thread, so it never waits
  // for a block it would render itself.
  struct AudioThreadSeen {
    std::atomic<uintptr_t> mark{0};
    std::atomic<uint32_t> call{0};
  };
  static constexpr int kAudioThreadsKept = 16;
  AudioThreadSeen audioThreads[kAudioThreadsKept];
  std::atomic<uint32_t> processCalls{0};
  // Where a hand-over and a token holder's release meet (drainHandovers).
  std::atomic<uint32_t> handoverMeeting{0};
  // Threads other than the audio thread queue here for the change token.
  std::mutex controlTurn;
  // The change on its way to the audio thread: posted by the thread that
  // holds the change token, landed (and mailboxFull lowered) by the audio
  // thread at its next stretch or, while it is idle, by the poster itself.
  PendingChange mailbox{};
  std::atomic<bool> mailboxFull{false};
  // Requests the audio thread made while another thread held the token, and
  // the chunk bytes they carry (at most twenty records and a tail shorter
  // than one).
  static constexpr size_t kHandoverCapacity = 64;
  static constexpr int32_t kChunkSlots = 2;
  static constexpr int32_t kChunkSlotBytes = kRecordSize * (kNumPrograms + 1);
  HandoverQueue<ChangeRequest, kHandoverCapacity> handovers;
  std::atomic<bool> chunkSlotBusy[kChunkSlots] = {};
  unsigned char chunkSlots[kChunkSlots][kChunkSlotBytes] = {};

  HostViewCell view;
  HostView viewScratch{};  // the engine's owner of the moment builds it here
  bool viewDirty = false;  // a block's controllers moved the current record
  // The one-entry read-back cache: a valid bit, the index, the view
  // generation it was read from (low 23 bits) and the setting's bits.
  std::atomic<uint64_t> readBack{0};

  // The editor's state as the audio thread could not write it.
  std::atomic<bool> editorLocked{false};
  std::atomic<uint32_t> owedStores{0};   // paramCache entries to store
  std::atomic<uint32_t> owedMarking{0};  // of those, the ones to mark when changed
  std::atomic<float> owedValues[kNumParameters] = {};
  std::atomic<bool> owedRefresh{false};
  std::atomic<int32_t> owedRepaints{0};       // full repaints to add
  std::atomic<bool> owedRepaintReset{false};  // the count to set to one first
};

}  // namespace corvane
