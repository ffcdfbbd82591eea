// An LV2 plug-in's ports as corvane-render connects them: what each one is,
// and for a control its range and the hints a host reads.
#pragma once

#include <lilv/lilv.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "corvane-render/status.h"

namespace render {

enum class PortKind {
  audioIn,     // given silence
  audioOut,    // the render's channels, in port order
  controlIn,   // a parameter, in port order
  controlOut,  // read by no one
  cvIn,        // given silence
  cvOut,
  atomIn,  // the MIDI events when it takes them, an empty sequence otherwise
  atomOut,
  unconnected,  // an optional port of a kind corvane-render does not know
};

struct PluginPort {
  uint32_t index = 0;
  PortKind kind = PortKind::unconnected;
  std::string symbol, name;
  // Controls; NaN where the plug-in gives none.
  float minimum = 0.0f, maximum = 0.0f, defaultValue = 0.0f;
  bool integer = false, toggled = false, enumeration = false, logarithmic = false;
  std::vector<std::pair<float, std::string>> scalePoints;  // value, label
  bool takesMidi = false;    // an atom input that supports midi:MidiEvent
  uint32_t minimumSize = 0;  // an atom port's rsz:minimumSize, in bytes
};

// Every port of `plugin`; a port that must be connected and is of no kind
// corvane-render can feed is a plug-in failure naming it.
Status scanPorts(LilvWorld* world, const LilvPlugin* plugin, const std::string& location,
                 std::vector<PluginPort>& ports);

// The value a control starts from: its default, else its minimum, else 0,
// kept inside its range.
float startValue(const PluginPort& port);

// A host value from 0 to 1 in the control's own units: across its range
// linearly (a logarithmic hint only shapes a slider), rounded for integer,
// toggled and enumerated controls; the value itself for a control without a
// range.
float controlValue(const PluginPort& port, float hostValue);

// The text --info shows for a port: index, kind, symbol, name, and for a
// control its range, hints and `value`.
std::string describePort(const PluginPort& port, float value);

}  // namespace render
