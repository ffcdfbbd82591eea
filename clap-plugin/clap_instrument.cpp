// The plug-in record's life: construction, init with the host's extensions,
// activation at a rate, processing on and off, reset, and the extension
// tables a host asks for.
#include "clap-plugin/clap_instrument.h"

#include <cstring>

#include "clap-plugin/extensions.h"
#include "clap/ports.h"

namespace corvane {

namespace {

ClapInstrument& self(const clap::Plugin* plugin) { return ClapInstrument::of(plugin); }

// The record's slots: each forwards to the instrument, and none lets an
// exception reach the host.
bool recordInit(const clap::Plugin* plugin) { return self(plugin).init(); }
void recordDestroy(const clap::Plugin* plugin) { delete &self(plugin); }
bool recordActivate(const clap::Plugin* plugin, double rate, uint32_t, uint32_t) {
  return self(plugin).activate(rate);
}
void recordDeactivate(const clap::Plugin* plugin) { self(plugin).deactivate(); }
bool recordStartProcessing(const clap::Plugin* plugin) { return self(plugin).startProcessing(); }
void recordStopProcessing(const clap::Plugin* plugin) { self(plugin).stopProcessing(); }
void recordReset(const clap::Plugin* plugin) { self(plugin).reset(); }
clap::ProcessStatus recordProcess(const clap::Plugin* plugin, const clap::Process* call) {
  if (call == nullptr) return clap::kProcessError;
  return self(plugin).process(*call);
}
const void* recordExtension(const clap::Plugin* plugin, const char* id) {
  return self(plugin).extension(id);
}
void recordOnMainThread(const clap::Plugin* plugin) { self(plugin).onMainThread(); }

template <typename Table>
const Table* hostExtension(const clap::Host* host, const char* id) {
  return host->getExtension ? static_cast<const Table*>(host->getExtension(host, id)) : nullptr;
}

}  // namespace

ClapInstrument::ClapInstrument(const clap::Host* host, const clap::PluginDescriptor* descriptor)
    : Instrument(false), host_(host) {
  plugin_.desc = descriptor;
  plugin_.pluginData = this;
  plugin_.init = recordInit;
  plugin_.destroy = recordDestroy;
  plugin_.activate = recordActivate;
  plugin_.deactivate = recordDeactivate;
  plugin_.startProcessing = recordStartProcessing;
  plugin_.stopProcessing = recordStopProcessing;
  plugin_.reset = recordReset;
  plugin_.process = recordProcess;
  plugin_.getExtension = recordExtension;
  plugin_.onMainThread = recordOnMainThread;
  clearNotes(notes_);
}

// A host that destroys the plug-in with its editor still made gets its timer
// back all the same.
ClapInstrument::~ClapInstrument() { guiDestroy(); }

// The host may be asked for its extensions only from here on.
bool ClapInstrument::init() {
  hostExtensions_.params = hostExtension<clap::HostParams>(host_, clap::kExtParams);
  hostExtensions_.state = hostExtension<clap::HostState>(host_, clap::kExtState);
  hostExtensions_.log = hostExtension<clap::HostLog>(host_, clap::kExtLog);
  hostExtensions_.gui = hostExtension<clap::HostGui>(host_, clap::kExtGui);
  hostExtensions_.timers = hostExtension<clap::HostTimerSupport>(host_, clap::kExtTimerSupport);
  hostExtensions_.fds = hostExtension<clap::HostPosixFdSupport>(host_, clap::kExtPosixFdSupport);
  rememberValues();
  for (int32_t k = 0; k < kNumParameters; ++k) defaults_[k] = toldValues_[k];
  markReady();
  return true;
}

// Only a new rate sets everything up again, keeping the live filters a host
// or a loaded state set (a CLAP host expects its values to outlast a
// reactivation, and loads a project's state before it activates). Whatever
// played before is gone, as in a new instance.
bool ClapInstrument::activate(double hostRate) {
  if (active_) return false;
  const auto rate = static_cast<float>(hostRate);
  if (!prepared_ || rate != sampleRate()) {
    if (!prepare(rate, true)) return false;
    prepared_ = true;
  }
  resetSound();
  clearNotes(notes_);
  active_ = true;
  return true;
}

void ClapInstrument::deactivate() {
  suspendProcessing();
  processing_ = false;
  active_ = false;
}

bool ClapInstrument::startProcessing() {
  if (!active_) return false;
  resumeProcessing();
  processing_ = true;
  return true;
}

void ClapInstrument::stopProcessing() {
  suspendProcessing();
  processing_ = false;
}

void ClapInstrument::reset() {
  if (!active_) return;
  resetSound();
}

const void* ClapInstrument::extension(const char* id) const {
  if (id == nullptr) return nullptr;
  const std::pair<const char*, const void*> tables[] = {
      {clap::kExtAudioPorts, &kAudioPortsTable}, {clap::kExtNotePorts, &kNotePortsTable},
      {clap::kExtParams, &kParamsTable},         {clap::kExtState, &kStateTable},
      {clap::kExtVoiceInfo, &kVoiceInfoTable},   {clap::kExtGui, &kGuiTable},
      {clap::kExtTimerSupport, &kTimerTable},
  };
  for (const auto& [name, table] : tables)
    if (std::strcmp(name, id) == 0) return table;
  return nullptr;
}

void ClapInstrument::onMainThread() {}

}  // namespace corvane
