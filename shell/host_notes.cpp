// What the plug-in tells its host on its own initiative: the changes the user
// makes in the editor, so that the host can record a knob's moves as
// automation, keep its own view of the parameters current and know that the
// project changed. Only the editor's handlers and the sound-design loader send
// them, on the user-interface thread: never the audio thread, and never a
// parameter the host itself set.
#include "shell/quv_vst.h"

namespace corvane {

// Hosts that answered the version query with less than 2400 are told nothing:
// the calls are VST 2.4's.
void quvVst::noteToHost(HostNote note, int32_t index, float value) {
  if (hostVersion < vst::kVstVersion) return;
  switch (note) {
    case HostNote::beginEdit:
      beginEdit(index);
      break;
    case HostNote::automate:
      automate(index, value);
      break;
    case HostNote::endEdit:
      endEdit(index);
      break;
    case HostNote::updateDisplay:
      updateDisplay();
      break;
  }
}

}  // namespace corvane
