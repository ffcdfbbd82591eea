// Event intake and block processing: the block is cut at the queued events'
// positions, the engine renders the stretches between them, and each event
// updates its channel record before it reaches the engine.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "core/instrument.h"
#include "engine/midi.h"
#include "engine/midi_codes.h"
#include "engine/render.h"

namespace corvane {

namespace {

// The capacity a queue that must hold `needed` entries grows to: at least
// double the present one, so that a host handing over many small lists before
// a block costs a number of copies that grows with the events, not with their
// square (100,000 lists of 10 took 36 s at "needed + 32" each time), and never
// less than what is needed plus the margin.
int64_t grownCapacity(int32_t capacity, int64_t needed) {
  return std::max<int64_t>(needed + kQueueGrowthMargin, 2 * int64_t{capacity});
}

// Moves the queue to storage for `wanted` entries; on failure the queue stays
// as it is and the caller keeps only what fits.
void growQueue(QueuedEvent*& queue, int32_t count, int32_t& capacity, int64_t wanted) {
  const int64_t limit = std::numeric_limits<int32_t>::max();
  const int32_t newCapacity = static_cast<int32_t>(std::min(wanted, limit));
  if (newCapacity <= capacity) return;
  QueuedEvent* grown = new (std::nothrow) QueuedEvent[static_cast<size_t>(newCapacity)];
  if (!grown) return;
  if (count > 0) std::memcpy(grown, queue, sizeof(QueuedEvent) * static_cast<size_t>(count));
  delete[] queue;
  queue = grown;
  capacity = newCapacity;
}

}  // namespace

void Instrument::reserveEvents(int32_t count) {
  if (count <= 0) return;
  const int64_t needed = static_cast<int64_t>(eventCount) + count;
  if (needed > eventCapacity)
    growQueue(eventQueue, eventCount, eventCapacity, grownCapacity(eventCapacity, needed));
}

bool Instrument::queueEvent(const QueuedEvent& event) {
  if (suspended.load() || eventCount >= eventCapacity) return false;
  eventQueue[eventCount++] = event;
  return true;
}

bool Instrument::queueMidi(int32_t frame, uint8_t status, uint8_t data1, uint8_t data2) {
  return queueEvent({frame, EventKind::midi, status, data1, data2, 0.0f});
}

bool Instrument::queueNote(int32_t frame, bool on, int32_t channel, int32_t key, int32_t velocity) {
  const auto low7 = [](int32_t v) { return static_cast<uint8_t>(v & 0x7F); };
  const uint8_t status = static_cast<uint8_t>((on ? kNoteOn : kNoteOff) | (channel & 0x0F));
  return queueMidi(frame, status, low7(key), on ? low7(velocity) : 0);
}

bool Instrument::queueParameter(int32_t frame, int32_t index, float value) {
  if (index < 0 || index >= core.numParams || index > UINT8_MAX) return !suspended.load();
  return queueEvent({frame, EventKind::parameter, 0, static_cast<uint8_t>(index), 0, value});
}

bool Instrument::queueProgram(int32_t frame, int32_t program) {
  if (program < 0 || program >= programCount() || program > UINT8_MAX) return !suspended.load();
  return queueEvent({frame, EventKind::program, 0, static_cast<uint8_t>(program), 0, 0.0f});
}

// Samples the engine does not produce (a skipped stretch, a stop) are silent:
// the host's buffer may still hold an older block.
void Instrument::silence(const BlockOutputs& block, int64_t from, int64_t to) {
  if (!block.outputs || from >= block.frames) return;
  const int64_t end = std::min<int64_t>(to, block.frames);
  for (int32_t k = 0; k < block.outputCount; ++k)
    if (block.outputs[k]) std::fill(block.outputs[k] + from, block.outputs[k] + end, 0.0f);
}

// A stop part-way keeps the events not yet handled for the next block.
void Instrument::keepUnhandled(int32_t handled) {
  if (handled <= 0 || eventCount == 0) return;
  const int32_t rest = eventCount - handled;
  if (rest > 0)
    std::memmove(eventQueue, eventQueue + handled, sizeof(QueuedEvent) * static_cast<size_t>(rest));
  eventCount = std::max(rest, 0);
}

// Where the stretch that starts now ends: at the next event, at the end of the
// block for events at or past it, or at the end when no event is left (the
// queue is then empty).
int32_t Instrument::nextBoundary(int32_t next, int32_t frames) {
  if (next < eventCount) return std::min(eventQueue[next].deltaFrames, frames);
  eventCount = 0;
  return frames;
}

// Renders from block.position up to the boundary in stretches of at most the
// stretch limit; a change another thread posted meanwhile lands before the
// stretch that starts after it.
void Instrument::renderUntil(BlockOutputs& block, int32_t boundary) {
  while (block.position < boundary) {
    if (suspended.load()) return;
    if (mailboxFull.load(std::memory_order_acquire)) landMailbox();
    block.lastStretch =
        static_cast<int32_t>(std::min<int64_t>(boundary - block.position, block.stretchLimit));
    float* stretch[kMaxChannels] = {};
    for (int32_t k = 0; k < block.outputCount; ++k)
      stretch[k] = block.outputs && block.outputs[k] ? block.outputs[k] + block.position : nullptr;
    for (int k = 0; k < 2; ++k)
      if (!stretch[k]) stretch[k] = discardBuffers[k];
    renderStretch(stretch, block.lastStretch);
    block.position += block.lastStretch;
  }
}

// The engine is this thread's for the whole call, unless another thread
// claimed it first (a sample-rate set-up, or a change landed while the audio
// thread was idle): then the block is silent and its events wait for the
// next one.
void Instrument::process(float** outputs, int32_t sampleFrames) {
  if (sampleFrames <= 0) return;
  noteAudioThread();
  BlockOutputs block;
  block.outputs = outputs;
  block.frames = sampleFrames;
  block.outputCount = std::min<int32_t>(core.numOutputs, kMaxChannels);
  block.stretchLimit =
      core.blockSize > 0 && core.blockSize <= kBlockLimit ? core.blockSize : kBlockLimit;
  block.lastStretch = sampleFrames;
  if (!access.enterProcess()) {
    silence(block, 0, block.frames);
    return;
  }
  if (mailboxFull.load(std::memory_order_acquire)) landMailbox();

  int32_t next = 0;
  // Events at or past the end of the block (or passed over by skipped
  // stretches) are still handled once, after the last stretch.
  while (block.position < block.frames || next < eventCount) {
    if (suspended.load()) {
      silence(block, block.position, block.frames);
      keepUnhandled(next);
      finishBlock();
      return;
    }
    renderUntil(block, nextBoundary(next, block.frames));
    if (suspended.load()) continue;  // the check at the top ends the block
    if (eventCount != 0) {
      handleEvent(eventQueue[next]);
      ++next;
    }
  }
  eventCount = 0;
  finishBlock();
}

// What the block leaves for others: a change posted during its last stretch
// lands, the requests handed over meanwhile run, and read-backs see what the
// block's controllers wrote.
void Instrument::finishBlock() {
  if (mailboxFull.load(std::memory_order_acquire)) landMailbox();
  if (!handovers.empty() && access.tryTakeToken()) drainHandovers(Lander::process);
  if (viewDirty) publishView();
  access.leaveProcess();
}

void Instrument::releaseHeldNotes(MidiChannelState& channel) {
  for (int note = 0; note < 128; ++note) {
    if (channel.noteVelocity[note] == 0) continue;
    channel.noteVelocity[note] = 0;
    deliverMidi(kNoteOff, static_cast<int16_t>(note), 0);
  }
}

void Instrument::handleEvent(const QueuedEvent& event) {
  if (event.kind == EventKind::parameter) {
    changeFromAudio(requestOf(ChangeKind::parameter, event.data1, event.value), true);
    return;
  }
  if (event.kind == EventKind::program) {
    if (event.data1 >= programCount()) return;
    changeFromAudio(requestOf(ChangeKind::program, event.data1, 0.0f), true);
    return;
  }
  if (event.status >= kSystem) return;
  MidiChannelState& channel = core.midiChannels[event.status & 0x0F];
  const ChannelMessage message = updateChannel(channel, event.status, event.data1, event.data2);
  if (message.releaseHeld) releaseHeldNotes(channel);
  if (message.kind == 0) return;
  deliverMidi(message.kind, static_cast<int16_t>(message.data1),
              static_cast<int16_t>(message.data2));
  // Controllers 20 and 21 write the current record, which hosts read back.
  if (message.kind == kController) viewDirty = true;
}

void Instrument::renderStretch(float** outputs, int32_t frames) {
  renderBlock(core, outputs, frames);
}

void Instrument::deliverMidi(int32_t status, int16_t data1, int16_t data2) {
  processMidi(core, status, data1, data2);
}

}  // namespace corvane
