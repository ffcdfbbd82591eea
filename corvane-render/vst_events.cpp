#include "corvane-render/vst_events.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace render {
namespace {

constexpr uint8_t kNoteOff = 0x80;

}  // namespace

vst::VstEvents* packEvents(EventBatch& batch, const ScheduledEvent* events, size_t count,
                           int64_t blockStart) {
  batch.midi.assign(count, vst::VstMidiEvent{});
  for (size_t i = 0; i < count; ++i) {
    vst::VstMidiEvent& m = batch.midi[i];
    m.type = vst::kVstMidiType;
    m.byteSize = sizeof(vst::VstMidiEvent);
    const int64_t delta = events[i].frame - blockStart;
    m.deltaFrames = delta > 0 ? static_cast<int32_t>(delta) : 0;
    for (int b = 0; b < 3; ++b) m.midiData[b] = static_cast<char>(events[i].bytes[b]);
    if ((events[i].bytes[0] & 0xF0) == kNoteOff) {
      m.noteOffVelocity = static_cast<char>(events[i].bytes[2]);
    }
  }
  // Laid out as the interface has it: the count, a reserved word, then one
  // pointer per event, written as a word of its own because the declared array
  // has only two entries.
  constexpr size_t kHeaderWords = offsetof(vst::VstEvents, events) / sizeof(uint64_t);
  batch.record.assign(kHeaderWords + std::max<size_t>(count, 2), 0);
  const int32_t numEvents = static_cast<int32_t>(count);
  std::memcpy(batch.record.data(), &numEvents, sizeof numEvents);
  static_assert(sizeof(vst::VstEvent*) == sizeof(uint64_t));
  for (size_t i = 0; i < count; ++i) {
    batch.record[kHeaderWords + i] = reinterpret_cast<uintptr_t>(&batch.midi[i]);
  }
  return reinterpret_cast<vst::VstEvents*>(batch.record.data());
}

}  // namespace render
