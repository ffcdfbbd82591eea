// The host's events and blocks: VST 2.4 event lists into the instrument's
// queue, and processReplacing as one render.
#include "shell/quv_vst.h"

namespace corvane {

int32_t quvVst::processEvents(vst::VstEvents* events) {
  if (!processing()) return 0;
  if (!events) return 1;
  const int32_t n = events->numEvents;
  if (n <= 0) return 1;
  reserveEvents(n);
  // Hosts allocate numEvents pointers where the record declares two: reach
  // them through a pointer to the first, never by indexing the array past
  // its declared bound (undefined behaviour that UBSan reports).
  vst::VstEvent* const* list = events->events;
  for (int32_t k = 0; k < n; ++k) {
    const vst::VstEvent* event = list[k];
    if (!event || event->type != vst::kVstMidiType) continue;
    const auto* midi = reinterpret_cast<const vst::VstMidiEvent*>(event);
    queueMidi(midi->deltaFrames, static_cast<uint8_t>(midi->midiData[0]),
              static_cast<uint8_t>(midi->midiData[1]), static_cast<uint8_t>(midi->midiData[2]));
  }
  return 1;
}

void quvVst::processReplacing(float**, float** outputs, int32_t sampleFrames) {
  process(outputs, sampleFrames);
}

}  // namespace corvane
