// The extension tables Corvane hands a host, one per concern, each defined
// beside the calls it forwards to.
#pragma once

#include "clap/gui.h"
#include "clap/host_services.h"
#include "clap/params.h"
#include "clap/ports.h"
#include "clap/state.h"

namespace corvane {

extern const clap::PluginAudioPorts kAudioPortsTable;  // clap-plugin/clap_ports.cpp
extern const clap::PluginNotePorts kNotePortsTable;    // clap-plugin/clap_ports.cpp
extern const clap::PluginVoiceInfo kVoiceInfoTable;    // clap-plugin/clap_ports.cpp
extern const clap::PluginParams kParamsTable;          // clap-plugin/clap_params.cpp
extern const clap::PluginState kStateTable;            // clap-plugin/clap_state.cpp
extern const clap::PluginGui kGuiTable;                // clap-plugin/clap_gui.cpp
extern const clap::PluginTimerSupport kTimerTable;     // clap-plugin/clap_gui.cpp

}  // namespace corvane
