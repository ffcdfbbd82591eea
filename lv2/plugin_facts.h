// The LV2 plug-in's fixed facts, shared by the plug-in and the program that
// writes its description: its URIs and its ports, in index order.
#pragma once

#include <cstdint>

#include "dsp/parameters.h"

namespace corvane::lv2 {

inline constexpr const char* kPluginUri = "urn:corvane:instrument";
// Program n's preset is this and n in two digits, so that presets sort in
// program order by URI.
inline constexpr const char* kPresetUriPrefix = "urn:corvane:instrument:program-";
// The state's two properties: the bank chunk (with its trailer of live
// settings) and the current program's number.
inline constexpr const char* kBankStateUri = "urn:corvane:instrument:state#bank";
inline constexpr const char* kProgramStateUri = "urn:corvane:instrument:state#program";

// The editor's UI (an X11 UI in the same bundle) and the message it sends
// through the MIDI input when the title is clicked: an atom object of this
// type, no properties, asking the plug-in to reload its current program from
// debug.txt beside its library.
inline constexpr const char* kUiUri = "urn:corvane:instrument#ui";
inline constexpr const char* kUiBinary = "corvane_ui.so";
inline constexpr const char* kReloadSoundDesignUri = "urn:corvane:instrument#reloadSoundDesign";

enum PortIndex : uint32_t {
  kPortMidiIn = 0,
  kPortLeft = 1,
  kPortRight = 2,
  kPortFirstParameter = 3,  // the six parameters, in the table's order
  kPortProgram = kPortFirstParameter + kNumParameters,
  kPortCount,
};

}  // namespace corvane::lv2
