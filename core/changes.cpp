// Every change of the sound made from outside a block: built beforehand, then
// landed by whoever owns the engine at that moment (core/engine_access.h says
// who and when), one change at a time.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/instrument.h"
#include "dsp/biquad.h"
#include "editor/editor_hooks.h"
#include "engine/engine.h"
#include "engine/sample_rate_setup.h"
#include "engine/sound_reset.h"

namespace corvane {

namespace {

// Every thread's own mark: its address tells threads apart without asking the
// operating system.
thread_local const char threadMark = 0;

// How long a thread that waits for the audio thread (or for another change)
// sleeps between looks: short beside a block, long beside a look.
void pause() { std::this_thread::sleep_for(std::chrono::microseconds(50)); }

// A live filter's frequency, and whether it differs from what the current
// program designs at the rate in force (a program's frequency clamped at a
// low rate is no move).
struct LiveFilter {
  bool moved;
  float frequency;
};

LiveFilter liveFilter(const Biquad& filter, float programFrequency, float rate) {
  const BiquadDesign design = designFor(filter.type, programFrequency, filter.q, rate);
  return {filter.frequency != design.frequency, filter.frequency};
}

void keepLiveFilter(Biquad& filter, const LiveFilter& kept, float rate) {
  if (kept.moved) installDesign(filter, designFor(filter.type, kept.frequency, filter.q, rate));
}

}  // namespace

uintptr_t Instrument::thisThreadMark() { return reinterpret_cast<uintptr_t>(&threadMark); }

bool Instrument::onAudioThread() const {
  const uintptr_t mark = thisThreadMark();
  return audioThread.load(std::memory_order_relaxed) == mark || wasRecentAudioThread(mark);
}

bool Instrument::wasRecentAudioThread(uintptr_t mark) const {
  const uint32_t now = processCalls.load(std::memory_order_relaxed);
  for (const AudioThreadSeen& seen : audioThreads) {
    if (seen.mark.load(std::memory_order_relaxed) == mark)
      return now - seen.call.load(std::memory_order_relaxed) < kAudioThreadRecentCalls;
  }
  return false;
}

// Only audio-thread calls write here, and a host makes one at a time; the
// thread seen longest ago gives up its place.
void Instrument::noteAudioThread() {
  const uintptr_t mark = thisThreadMark();
  audioThread.store(mark, std::memory_order_relaxed);
  const uint32_t now = processCalls.load(std::memory_order_relaxed) + 1;
  processCalls.store(now, std::memory_order_relaxed);
  int oldest = 0;
  uint32_t oldestAge = 0;
  for (int k = 0; k < kAudioThreadsKept; ++k) {
    AudioThreadSeen& seen = audioThreads[k];
    if (seen.mark.load(std::memory_order_relaxed) == mark) {
      seen.call.store(now, std::memory_order_relaxed);
      return;
    }
    const uint32_t age = now - seen.call.load(std::memory_order_relaxed);
    if (age >= oldestAge) {
      oldestAge = age;
      oldest = k;
    }
  }
  audioThreads[oldest].call.store(now, std::memory_order_relaxed);
  audioThreads[oldest].mark.store(mark, std::memory_order_relaxed);
}

Instrument::ChangeRequest Instrument::requestOf(ChangeKind kind, int32_t index, float value) {
  ChangeRequest request{};
  request.kind = kind;
  request.index = index;
  request.value = value;
  request.programToSelect = -1;
  request.slot = -1;
  return request;
}

bool Instrument::change(const ChangeRequest& request) {
  if (onAudioThread()) return changeFromAudio(request, false);
  changeFromControl(request);
  return true;
}

// Another thread: one at a time, then the token (which the audio thread may
// hold for a moment), the change, and whatever the audio thread handed over
// meanwhile.
void Instrument::changeFromControl(const ChangeRequest& request) {
  {
    std::lock_guard<std::mutex> turn(controlTurn);
    while (!access.tryTakeToken()) pause();
    runChange(request, Lander::control);
    drainHandovers(Lander::control);
  }
  // Told with nothing held: a host may read the parameters back, or change
  // them, from within.
  if (request.kind == ChangeKind::soundDesign) noteToHost(HostNote::updateDisplay, 0, 0.0f);
}

// The audio thread never waits: its request joins the queue of handed-over
// ones, which it runs itself when it can have the token (free, or from a
// poster that only waits) and, between blocks, the engine is not claimed by a
// block on another thread; otherwise the thread building a change runs them
// once it has landed.
bool Instrument::changeFromAudio(ChangeRequest request, bool inProcess) {
  if (request.kind == ChangeKind::records && !copyToSlot(request)) return false;
  if (!handovers.push(request)) {
    // Full: a host that floods its audio thread with changes while another
    // thread builds one loses this one rather than wait.
    if (request.slot >= 0) chunkSlotBusy[request.slot].store(false, std::memory_order_release);
    return false;
  }
  handoverMeeting.fetch_add(1, std::memory_order_acq_rel);  // see drainHandovers
  const bool tookFromPoster = !access.tryTakeToken();
  if (tookFromPoster && !access.tryTakeWaitingToken()) return true;
  // A block under way on another thread (a host that moved its audio
  // thread) takes the queue up at its end.
  if (!inProcess && !access.tryClaim()) {
    if (tookFromPoster)
      access.markTokenWaiting();
    else
      access.releaseToken();
    return true;
  }
  // The poster's change goes first, as at the stretch it waits for.
  if (mailboxFull.load(std::memory_order_acquire)) landMailbox();
  drainHandovers(inProcess ? Lander::process : Lander::audioCall);
  if (!inProcess) access.releaseClaim();
  return true;
}

// Runs the handed-over requests in the order they came, then lets the token
// go; one that arrives as it does is taken up again.
void Instrument::drainHandovers(Lander lander) {
  for (;;) {
    ChangeRequest request;
    while (handovers.pop(request)) {
      runChange(request, lander);
      if (request.slot >= 0) chunkSlotBusy[request.slot].store(false, std::memory_order_release);
    }
    access.releaseToken();
    // Against changeFromAudio's push then try: whichever of the two meets
    // here second sees what the other did before, so a request never waits
    // in the queue with the token free. (An exchange on one word rather than
    // a fence, which ThreadSanitizer cannot follow.)
    handoverMeeting.fetch_add(1, std::memory_order_acq_rel);
    if (handovers.empty() || !access.tryTakeToken()) return;
  }
}

// A chunk's bytes are the host's only for the call: a handed-over load keeps
// what it needs in a slot of its own. No slot free: the load is refused.
bool Instrument::copyToSlot(ChangeRequest& request) {
  for (int32_t slot = 0; slot < kChunkSlots; ++slot) {
    bool expected = false;
    if (!chunkSlotBusy[slot].compare_exchange_strong(expected, true, std::memory_order_acquire))
      continue;
    unsigned char* bytes = chunkSlots[slot];
    const size_t recordBytes = static_cast<size_t>(request.recordCount) * kRecordSize;
    std::memcpy(bytes, request.records, recordBytes);
    std::memcpy(bytes + recordBytes, request.tail, static_cast<size_t>(request.tailSize));
    request.records = bytes;
    request.tail = bytes + recordBytes;
    request.slot = slot;
    return true;
  }
  return false;
}

// With the change token held: nothing else is built or landed meanwhile, and
// the mailbox is empty.
void Instrument::runChange(const ChangeRequest& request, Lander lander) {
  if (request.kind == ChangeKind::rate) {
    // Rebuilt in place: the engine claimed for the whole set-up.
    if (lander == Lander::control)
      while (!access.tryClaim()) pause();
    setUpRate(request.value, request.remember);
    if (lander == Lander::control) access.releaseClaim();
    return;
  }
  PendingChange pending{};
  buildChange(request, pending);
  if (lander == Lander::control) {
    mailbox = pending;
    mailboxFull.store(true, std::memory_order_release);
    awaitLanding();
  } else {
    landChange(pending);
  }
  afterChange(request);
}

// The poster waits for the audio thread to land its change at its next
// stretch (or for the audio thread to take the token over and land it between
// blocks); while the audio thread is idle (suspended, never started, or no
// block for several of its intervals) it lands the change itself. It returns
// holding the token again.
void Instrument::awaitLanding() {
  access.markTokenWaiting();
  for (;;) {
    if (!mailboxFull.load(std::memory_order_acquire)) break;
    if ((suspended.load() != 0 || access.audioIdle()) && access.tryTakeWaitingToken()) {
      if (access.tryClaim()) {
        if (mailboxFull.load(std::memory_order_acquire)) landMailbox();
        access.releaseClaim();
        return;
      }
      access.markTokenWaiting();
    }
    pause();
  }
  // Landed; the token is still this poster's, waiting, or was taken over and
  // is free again (or about to be).
  while (!access.tryTakeWaitingToken() && !access.tryTakeToken()) pause();
}

void Instrument::landMailbox() {
  landChange(mailbox);
  mailboxFull.store(false, std::memory_order_release);
}

// The first half of every change: it reads only what changes alone write
// (records, the current number, the filters' types, the rate), so it runs
// while the audio thread renders.
void Instrument::buildChange(const ChangeRequest& request, PendingChange& pending) {
  pending.kind = request.kind;
  Engine& engine = *core.engine;
  switch (request.kind) {
    case ChangeKind::parameter:
    case ChangeKind::editorValue:
      prepareParameter(core, request.index, request.value, pending.parameter);
      break;
    case ChangeKind::program:
      pending.publishesProgram = prepareProgram(core, request.index, pending.program);
      pending.programNumber = request.index;
      break;
    case ChangeKind::records: {
      // A bank may name the program to make current: applied from the
      // restored records in the same step.
      const int32_t select = request.programToSelect;
      const bool selects = select >= 0 && select < kNumPrograms && select < core.numPrograms &&
                           select != core.currentProgramNumber;
      const int32_t current = selects ? select : core.currentProgramNumber;
      const int32_t first = request.index != 0 ? current : 0;
      const int32_t count = std::min(request.recordCount, kNumPrograms - first);
      pending.records = request.records;
      pending.first = first;
      pending.count = count;
      pending.programNumber = current;
      const bool replacesCurrent = current >= first && current - first < count;
      pending.publishesProgram = replacesCurrent || selects;
      if (!replacesCurrent) {
        // Not the live record: only changes write it.
        if (selects) prepareProgramFrom(engine, engine.programs[current], pending.program);
      } else {
        ProgramRecord incoming;
        std::memcpy(&incoming, request.records + static_cast<size_t>(current - first) * kRecordSize,
                    sizeof incoming);
        prepareProgramFrom(engine, incoming, pending.program);
        ChunkTrailer trailer{};
        if (request.recordCount > 0 &&
            readChunkTrailer(request.tail, static_cast<size_t>(request.tailSize), trailer)) {
          // Designed in place of the record's filters: the same state as the
          // program's designs installed and these installed after them.
          const float rate = engine.sampleRate;
          pending.program.highPass =
              designFor(engine.highPass.type, trailer.highPass, engine.highPass.q, rate);
          pending.program.lowPass =
              designFor(engine.lowPass.type, trailer.lowPass, engine.lowPass.q, rate);
        }
      }
      if (selects) pending.program.index = current;
      break;
    }
    case ChangeKind::soundDesign: {
      // The tables and designs are built from a copy that already holds the
      // new values; landing stores the same values into the live record. The
      // copy comes from the view, since the audio thread writes the record
      // (controllers 20 and 21: fields no table or design is built from).
      HostView seen;
      readView(seen);
      ProgramRecord updated = seen.programs[seen.currentProgram];
      for (int32_t k = 0; k < request.lineCount; ++k)
        storeSoundDesignLine(k, request.lines[k], updated);
      prepareProgramFrom(engine, updated, pending.program);
      pending.lines = request.lines;
      pending.lineCount = request.lineCount;
      break;
    }
    case ChangeKind::rate:
    case ChangeKind::reset:
      break;
  }
}

// The second half, by the engine's owner: stores and swaps only.
void Instrument::landChange(const PendingChange& pending) {
  Engine& engine = *core.engine;
  switch (pending.kind) {
    case ChangeKind::parameter:
    case ChangeKind::editorValue:
      publishParameter(core, pending.parameter);
      break;
    case ChangeKind::program:
      if (pending.publishesProgram) publishProgram(core, pending.program);
      core.currentProgramNumber = pending.programNumber;
      break;
    case ChangeKind::records:
      std::memmove(&engine.programs[pending.first], pending.records,
                   static_cast<size_t>(pending.count) * kRecordSize);
      if (pending.publishesProgram) publishProgram(core, pending.program);
      core.currentProgramNumber = pending.programNumber;
      break;
    case ChangeKind::soundDesign:
      for (int32_t k = 0; k < pending.lineCount; ++k)
        storeSoundDesignLine(k, pending.lines[k], *engine.currentProgram);
      publishProgram(core, pending.program);
      break;
    case ChangeKind::reset:
      clearSound(core);
      break;
    case ChangeKind::rate:
      break;
  }
  publishView();
}

void Instrument::setUpRate(float rate, bool keepLiveFilters) {
  Engine& engine = *core.engine;
  const ProgramRecord& program = *engine.currentProgram;
  LiveFilter highPass{false, 0.0f}, lowPass{false, 0.0f};
  if (keepLiveFilters) {
    highPass = liveFilter(engine.highPass, program.hpfFreq, engine.sampleRate);
    lowPass = liveFilter(engine.lowPass, program.lpfFreq, engine.sampleRate);
  }
  core.inverseSampleRate = 1.0f / rate;
  // The set-up still sees the previous rate in core.sampleRate.
  setupSampleRate(core, rate);
  core.sampleRate = rate;
  keepLiveFilter(engine.highPass, highPass, rate);
  keepLiveFilter(engine.lowPass, lowPass, rate);
  preparedRate.store(rate, std::memory_order_relaxed);
  publishView();
}

// What a landed change means for the editor and the host.
void Instrument::afterChange(const ChangeRequest& request) {
  switch (request.kind) {
    case ChangeKind::parameter:
      editorAfterParameter(request.index, request.value);
      break;
    case ChangeKind::editorValue:
      if (request.remember) storeParamCache(request.index, request.value);
      break;
    case ChangeKind::program:
      editorAfterRefresh(RepaintRule::setToOne);
      break;
    case ChangeKind::records:
      editorAfterRefresh(RepaintRule::addOne);
      break;
    case ChangeKind::soundDesign:  // the host is told once the change is done
    case ChangeKind::rate:
    case ChangeKind::reset:
      break;
  }
}

}  // namespace corvane
