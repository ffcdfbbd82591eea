#include "shell/host_notes.h"

#include "shell/quv_vst.h"

namespace corvane {

namespace {
constexpr intptr_t kFirstHostVersionWithEdits = 2400;
}  // namespace

void tellHost(PluginCore& core, HostNote note, int32_t index, float value) {
  if (core.context == nullptr) return;
  quvVst& plugin = core.context->plugin;
  if (plugin.hostVersion() < kFirstHostVersionWithEdits) return;
  switch (note) {
    case HostNote::beginEdit:
      plugin.beginEdit(index);
      break;
    case HostNote::automate:
      plugin.automate(index, value);
      break;
    case HostNote::endEdit:
      plugin.endEdit(index);
      break;
    case HostNote::updateDisplay:
      plugin.updateDisplay();
      break;
  }
}

}  // namespace corvane
