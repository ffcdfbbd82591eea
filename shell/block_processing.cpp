// Event intake and block processing: the block is cut at the queued events'
// positions, the engine renders the stretches between them, and each event
// updates its channel record before it reaches the engine.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "dsp/single_math.h"
#include "engine/midi_codes.h"
#include "shell/quv_vst.h"

namespace corvane {

namespace {

constexpr float kInv8192 = 0.00012207031f;
constexpr float kPanLeftStep = 0.016190477f;  // 1.02 / 63
constexpr float kPanRightStep = 0.015625f;    // 1 / 64
constexpr int kPanCentre = 63;
constexpr int32_t kBendCentre = 8192;
constexpr uint8_t kDataMask = 0x7F;


constexpr int kDataEntry = 6;
constexpr int kVolume = 7;
constexpr int kPan = 10;
constexpr int kExpression = 11;
constexpr int kRpnLsb = 100;
constexpr int kRpnMsb = 101;
constexpr int kAllSoundOff = 120;
constexpr int kAllNotesOff = 123;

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

void setPan(MidiChannelState& channel, int value) {
  if (value == kPanCentre) {
    channel.firstOutputGain = 1.0f;
    channel.secondOutputGain = 1.0f;
  } else if (value < kPanCentre) {
    channel.firstOutputGain = 1.0f;
    channel.secondOutputGain = static_cast<float>(value) * kPanLeftStep;
  } else {
    channel.firstOutputGain = 1.0f - static_cast<float>(value - kPanCentre) * kPanRightStep;
    channel.secondOutputGain = 1.0f;
  }
}

// Linear from 1/bendRange at 0 through 1 at the centre to almost bendRange.
float bendFactorFor(int32_t bend, float bendRange) {
  if (bend > kBendCentre)
    return 1.0f + static_cast<float>(bend - kBendCentre) * kInv8192 * (bendRange - 1.0f);
  if (bend == kBendCentre) return 1.0f;
  const float lowest = bendRange == 0.0f ? 1.0f : 1.0f / bendRange;
  return lowest + (1.0f - lowest) * static_cast<float>(bend) * kInv8192;
}

}  // namespace

int32_t quvVst::processEvents(vst::VstEvents* events) {
  if (suspended.load()) return 0;
  if (!events) return 1;
  const int32_t n = events->numEvents;
  if (n <= 0) return 1;
  const int64_t needed = static_cast<int64_t>(eventCount) + n;
  if (needed > eventCapacity)
    growQueue(eventQueue, eventCount, eventCapacity, grownCapacity(eventCapacity, needed));
  // Hosts allocate numEvents pointers where the record declares two: reach
  // them through a pointer to the first, never by indexing the array past
  // its declared bound (undefined behaviour that UBSan reports).
  vst::VstEvent* const* list = events->events;
  for (int32_t k = 0; k < n; ++k) {
    const vst::VstEvent* event = list[k];
    if (!event || event->type != vst::kVstMidiType) continue;
    if (eventCount >= eventCapacity) continue;
    const auto* midi = reinterpret_cast<const vst::VstMidiEvent*>(event);
    QueuedEvent& entry = eventQueue[eventCount++];
    entry.deltaFrames = midi->deltaFrames;
    entry.status = static_cast<uint8_t>(midi->midiData[0]);
    entry.data1 = static_cast<uint8_t>(midi->midiData[1]);
    entry.data2 = static_cast<uint8_t>(midi->midiData[2]);
  }
  return 1;
}

void quvVst::processReplacing(float**, float** outputs, int32_t sampleFrames) {
  const int32_t frames = sampleFrames;
  if (frames <= 0) return;
  const int32_t stretchLimit =
      core.blockSize > 0 && core.blockSize <= kBlockLimit ? core.blockSize : kBlockLimit;
  const int32_t outputCount = std::min<int32_t>(core.numOutputs, kMaxChannels);

  // Samples the engine does not produce (a skipped stretch, a stop) are silent:
  // the host's buffer may still hold an older block.
  auto silence = [&](int64_t from, int64_t to) {
    if (!outputs || from >= frames) return;
    const int64_t end = std::min<int64_t>(to, frames);
    for (int32_t k = 0; k < outputCount; ++k)
      if (outputs[k])
        std::fill(outputs[k] + from, outputs[k] + end, 0.0f);
  };
  // A stop part-way keeps the events not yet handled for the next block.
  auto keepUnhandled = [&](int32_t handled) {
    if (handled <= 0 || eventCount == 0) return;
    const int32_t rest = eventCount - handled;
    if (rest > 0)
      std::memmove(eventQueue, eventQueue + handled, sizeof(QueuedEvent) * static_cast<size_t>(rest));
    eventCount = std::max(rest, 0);
  };

  int64_t pos = 0;
  int32_t next = 0;
  int32_t last = frames;
  // Events at or past the end of the block (or passed over by skipped
  // stretches) are still handled once, after the last stretch.
  while (pos < frames || next < eventCount) {
    if (suspended.load()) {
      silence(pos, frames);
      keepUnhandled(next);
      return;
    }
    int32_t boundary;
    if (next < eventCount) {
      boundary = std::min(eventQueue[next].deltaFrames, frames);
    } else {
      eventCount = 0;
      boundary = frames;
    }
    while (pos < boundary) {
      if (suspended.load()) break;
      if (gate.editPending()) {
        silence(pos, pos + last);
        pos += last;
        continue;
      }
      last = static_cast<int32_t>(std::min<int64_t>(boundary - pos, stretchLimit));
      float* stretch[kMaxChannels] = {};
      for (int32_t k = 0; k < outputCount; ++k)
        stretch[k] = outputs && outputs[k] ? outputs[k] + pos : nullptr;
      for (int k = 0; k < 2; ++k)
        if (!stretch[k]) stretch[k] = discardBuffers[k];
      gate.enterRender();
      renderStretch(stretch, last);
      gate.leaveRender();
      pos += last;
    }
    if (suspended.load()) continue;  // the check at the top ends the block
    if (eventCount != 0) {
      handleEvent(eventQueue[next]);
      ++next;
    }
  }
  eventCount = 0;
}

void quvVst::handleEvent(const QueuedEvent& event) {
  const int status = event.status;
  if (status >= kSystem) return;
  // The note table has 128 entries and MIDI data bytes are 7 bits: a byte with
  // the top bit set is taken as its low seven.
  const int d1 = event.data1 & kDataMask;
  const int d2 = event.data2 & kDataMask;
  MidiChannelState& channel = core.midiChannels[status & 0x0F];
  const int kind = status & 0xF0;
  int32_t passedData1 = d1;

  switch (kind) {
    case kNoteOff:
      channel.noteVelocity[d1] = 0;
      break;
    case kNoteOn:
      channel.noteVelocity[d1] = static_cast<uint8_t>(d2);
      break;
    case kController:
      switch (d1) {
        case kDataEntry:
          // Only the pitch-bend sensitivity parameter (0/0) is understood.
          if (channel.rpnLsb == 0 && channel.rpnMsb == 0)
            channel.bendRange = powSingle(2.0f, static_cast<float>(d2) * kInv12);
          break;
        case kVolume:
          channel.volume = static_cast<float>(d2) * kInv127;
          break;
        case kPan:
          setPan(channel, d2);
          break;
        case kExpression:
          channel.expression = static_cast<float>(d2) * kInv127;
          break;
        case kRpnLsb:
          channel.rpnLsb = static_cast<int8_t>(d2);
          break;
        case kRpnMsb:
          channel.rpnMsb = static_cast<int8_t>(d2);
          break;
        case kAllSoundOff:
        case kAllNotesOff:
          for (int note = 0; note < 128; ++note) {
            if (channel.noteVelocity[note] == 0) continue;
            channel.noteVelocity[note] = 0;
            gate.enterRender();
            deliverMidi(kNoteOff, static_cast<int16_t>(note), 0);
            gate.leaveRender();
          }
          break;
        default:
          break;
      }
      break;
    case kPitchBend: {
      const int32_t bend = d1 + 128 * d2;
      channel.bendFactor = bendFactorFor(bend, channel.bendRange);
      passedData1 = bend;
      break;
    }
    default:
      break;
  }

  if (kind == 0) return;
  gate.enterRender();
  deliverMidi(kind, static_cast<int16_t>(passedData1), static_cast<int16_t>(d2));
  gate.leaveRender();
}

void quvVst::renderStretch(float** outputs, int32_t frames) { renderBlock(core, outputs, frames); }

void quvVst::deliverMidi(int32_t status, int16_t data1, int16_t data2) {
  processMidi(core, status, data1, data2);
}

}  // namespace corvane
