/*
 * Reads a plug-in's ports out of lilv into plain PluginPort records, and works out control values
 * and descriptions from those records. scanPorts makes the vocabulary nodes once, sorts each port
 * into a kind, then fills in control or atom details according to that kind. A control bound or
 * default the plug-in does not give is stored as NaN, and the value functions test for finite
 * numbers to decide when to fall back. After a successful scan the records stand in port order, so
 * a record's position equals its index.
 */
#include "corvane-render/lv2/plugin_ports.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/port-props/port-props.h>
#include <lv2/resize-port/resize-port.h>

#include <algorithm>
#include <cmath>

#include "corvane-render/lv2/lilv_nodes.h"
#include "corvane-render/text_format.h"

namespace render {
namespace {

// The classes and properties a port is read for, made once per scan.
struct PortVocabulary {
  // Each node is owned here and made from the world, which must outlive this object.
  Node input, output, audio, control, cv, atom, midiEvent, connectionOptional;
  Node integer, toggled, enumeration, logarithmic, minimumSize;

  explicit PortVocabulary(LilvWorld* w)
      : input(uriNode(w, LV2_CORE__InputPort)),
        output(uriNode(w, LV2_CORE__OutputPort)),
        audio(uriNode(w, LV2_CORE__AudioPort)),
        control(uriNode(w, LV2_CORE__ControlPort)),
        cv(uriNode(w, LV2_CORE__CVPort)),
        atom(uriNode(w, LV2_ATOM__AtomPort)),
        midiEvent(uriNode(w, LV2_MIDI__MidiEvent)),
        connectionOptional(uriNode(w, LV2_CORE__connectionOptional)),
        integer(uriNode(w, LV2_CORE__integer)),
        toggled(uriNode(w, LV2_CORE__toggled)),
        enumeration(uriNode(w, LV2_CORE__enumeration)),
        logarithmic(uriNode(w, LV2_PORT_PROPS__logarithmic)),
        minimumSize(uriNode(w, LV2_RESIZE_PORT__minimumSize)) {}
};

// The first class that matches decides, in the order audio, control, CV, atom. An input port of
// class ControlPort becomes controlIn.
PortKind kindOf(const LilvPlugin* plugin, const LilvPort* port, const PortVocabulary& v) {
  const bool in = lilv_port_is_a(plugin, port, v.input.get());
  const bool out = lilv_port_is_a(plugin, port, v.output.get());
  if (in == out) return PortKind::unconnected;  // neither, or both: no direction to feed
  if (lilv_port_is_a(plugin, port, v.audio.get()))
    return in ? PortKind::audioIn : PortKind::audioOut;
  if (lilv_port_is_a(plugin, port, v.control.get())) {
    return in ? PortKind::controlIn : PortKind::controlOut;
  }
  if (lilv_port_is_a(plugin, port, v.cv.get())) return in ? PortKind::cvIn : PortKind::cvOut;
  if (lilv_port_is_a(plugin, port, v.atom.get())) return in ? PortKind::atomIn : PortKind::atomOut;
  return PortKind::unconnected;
}

// Takes numbers only: an integer node 5 gives 5.0, while a missing node or one holding text gives
// the fallback.
float floatOr(const LilvNode* node, float otherwise) {
  return node != nullptr && (lilv_node_is_float(node) || lilv_node_is_int(node))
             ? lilv_node_as_float(node)
             : otherwise;
}

void readControl(const LilvPlugin* plugin, const LilvPort* port, const PortVocabulary& v,
                 PluginPort& out) {
  LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
  // lilv hands over the three nodes, null where the plug-in states none, and they must be freed
  // here once their numbers are read.
  lilv_port_get_range(plugin, port, &def, &min, &max);
  out.defaultValue = floatOr(def, NAN);
  out.minimum = floatOr(min, NAN);
  out.maximum = floatOr(max, NAN);
  lilv_node_free(def);
  lilv_node_free(min);
  lilv_node_free(max);
  out.integer = lilv_port_has_property(plugin, port, v.integer.get());
  out.toggled = lilv_port_has_property(plugin, port, v.toggled.get());
  out.enumeration = lilv_port_has_property(plugin, port, v.enumeration.get());
  out.logarithmic = lilv_port_has_property(plugin, port, v.logarithmic.get());
  LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
  // Points are borrowed from the collection, so value and label are stored in the record before
  // the collection is freed.
  LILV_FOREACH(scale_points, i, points) {
    const LilvScalePoint* point = lilv_scale_points_get(points, i);
    out.scalePoints.emplace_back(floatOr(lilv_scale_point_get_value(point), NAN),
                                 nodeText(lilv_scale_point_get_label(point)));
  }
  lilv_scale_points_free(points);
  std::sort(out.scalePoints.begin(), out.scalePoints.end());
}

void readAtom(const LilvPlugin* plugin, const LilvPort* port, const PortVocabulary& v,
              PluginPort& out) {
  // An atom output never counts as taking MIDI, even if it supports the event type.
  out.takesMidi =
      out.kind == PortKind::atomIn && lilv_port_supports_event(plugin, port, v.midiEvent.get());
  Nodes sizes(lilv_port_get_value(plugin, port, v.minimumSize.get()));
  // Only the first stated size is looked at; without an integer there, minimumSize stays 0.
  const LilvNode* size = sizes ? lilv_nodes_get_first(sizes.get()) : nullptr;
  // Far above what any plug-in asks; a larger figure is taken for a mistake.
  constexpr int kLargestMinimum = 1 << 26;
  if (size != nullptr && lilv_node_is_int(size)) {
    // Clamping comes before the cast, since a negative size would otherwise wrap to a huge
    // unsigned one: -1 becomes 0, and anything over 67108864 bytes becomes that.
    out.minimumSize = static_cast<uint32_t>(std::clamp(lilv_node_as_int(size), 0, kLargestMinimum));
  }
}

const char* kindName(PortKind kind) {
  switch (kind) {
    case PortKind::audioIn:
      return "audio input";
    case PortKind::audioOut:
      return "audio output";
    case PortKind::controlIn:
      return "control input";
    case PortKind::controlOut:
      return "control output";
    case PortKind::cvIn:
      return "CV input";
    case PortKind::cvOut:
      return "CV output";
    case PortKind::atomIn:
      return "atom input";
    case PortKind::atomOut:
      return "atom output";
    case PortKind::unconnected:
      return "unconnected";
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return "?";
}

}  // namespace

Status scanPorts(LilvWorld* world, const LilvPlugin* plugin, const std::string& location,
                 std::vector<PluginPort>& ports) {
  const PortVocabulary v(world);
  // Drops what the caller's vector held. On failure it keeps the ports read before the one that
  // failed.
  ports.clear();
  const uint32_t count = lilv_plugin_get_num_ports(plugin);
  for (uint32_t index = 0; index < count; ++index) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
    PluginPort out;
    out.index = index;
    out.symbol = nodeText(lilv_port_get_symbol(plugin, port));
    // lilv gives the name node to the caller, so it needs a holder; the symbol node above is only
    // borrowed.
    Node name(lilv_port_get_name(plugin, port));
    out.name = nodeText(name.get());
    out.kind = kindOf(plugin, port, v);
    // A port of unknown kind is accepted only if the plug-in marks it as optional to connect, and
    // is then recorded as unconnected so that the indexes stay in step.
    if (out.kind == PortKind::unconnected &&
        !lilv_port_has_property(plugin, port, v.connectionOptional.get())) {
      return failFile(ExitCode::plugin, location,
                      formatText("port %u (\"%s\") is of a kind corvane-render cannot connect",
                                 index, out.symbol.c_str()));
    }
    if (out.kind == PortKind::controlIn || out.kind == PortKind::controlOut) {
      readControl(plugin, port, v, out);
    }
    if (out.kind == PortKind::atomIn || out.kind == PortKind::atomOut)
      readAtom(plugin, port, v, out);
    ports.push_back(std::move(out));
  }
  return {};
}

float startValue(const PluginPort& port) {
  float value = std::isfinite(port.defaultValue) ? port.defaultValue
                : std::isfinite(port.minimum)    ? port.minimum
                                                 : 0.0f;
  // Each bound applies on its own if it is finite. A default of 12 with maximum 10 starts at 10;
  // no default with minimum 2 starts at 2.
  if (std::isfinite(port.minimum)) value = std::max(value, port.minimum);
  if (std::isfinite(port.maximum)) value = std::min(value, port.maximum);
  return value;
}

float controlValue(const PluginPort& port, float hostValue) {
  if (!std::isfinite(port.minimum) || !std::isfinite(port.maximum)) return hostValue;
  // Computed in double, because the distance between two large float bounds may not fit a float.
  // From 20 to 20000, a host value of 0.5 gives 10010.
  const double span = static_cast<double>(port.maximum) - port.minimum;
  double value = port.minimum + span * hostValue;
  // An integer control from 0 to 3 at 0.5 gives 1.5, rounded to 2. Rounding can step outside the
  // range, so the clamp follows it: with maximum 2.6, a host value of 1 rounds to 3 and comes back
  // to 2.6.
  if (port.integer || port.toggled || port.enumeration) value = std::round(value);
  return static_cast<float>(
      std::clamp(value, static_cast<double>(port.minimum), static_cast<double>(port.maximum)));
}

std::string describePort(const PluginPort& port, float value) {
  std::string text = formatText("port %u: %s \"%s\" (%s)", port.index, kindName(port.kind),
                                port.symbol.c_str(), port.name.c_str());
  if (port.kind == PortKind::controlIn || port.kind == PortKind::controlOut) {
    text += formatText(" value %g minimum %g maximum %g default %g", static_cast<double>(value),
                       static_cast<double>(port.minimum), static_cast<double>(port.maximum),
                       static_cast<double>(port.defaultValue));
    // The first pair spells out its type so that the braced ones after it can take the same.
    for (const auto& [on, word] : {std::pair{port.integer, "integer"},
                                   {port.toggled, "toggled"},
                                   {port.enumeration, "enumeration"},
                                   {port.logarithmic, "logarithmic"}}) {
      if (on) text += std::string(" ") + word;
    }
    // Each scale point goes on an indented line of its own below the port.
    for (const auto& [point, label] : port.scalePoints) {
      text += formatText("\n  %g = %s", static_cast<double>(point), label.c_str());
    }
  }
  if (port.takesMidi) text += " MIDI";
  return text + "\n";
}

}  // namespace render
