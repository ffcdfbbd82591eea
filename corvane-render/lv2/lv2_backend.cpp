/*
 * Runs one LV2 plug-in through lilv, from reading its ports and presets to rendering blocks and
 * moving its state in and out. The values in `controls` are shared by all of this: parameters,
 * presets and state files write them, the plug-in reads them through its connected ports, and
 * saving collects them again. prepare creates the instance and connects the ports, so it must come
 * before start, process and saveStateFile; process then repoints only the MIDI-style inputs and
 * the audio outputs before it runs a block.
 */
#include "corvane-render/lv2/lv2_backend.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "corvane-render/file_io.h"
#include "corvane-render/text_format.h"

namespace render {
namespace {

// Far above any plug-in's state; keeps a wrong file from being read whole.
constexpr size_t kMaxStateFileBytes = size_t{256} << 20;
// Room an atom port gets at least; plug-ins that need more say so.
constexpr size_t kAtomBytes = 8192;
// The subject of a saved state; any URI of ours serves, lilv needs one.
constexpr const char* kStateUri = "urn:corvane-render:state";

// lilv takes plain functions, so the backend travels as `user`: saveStateFile passes `this` along
// with this callback, and restore does the same with the one below.
const void* getPortValue(const char* symbol, void* user, uint32_t* size, uint32_t* type) {
  return static_cast<Lv2Backend*>(user)->portValue(symbol, size, type);
}

void setPortValueCallback(const char* symbol, void* user, const void* value, uint32_t size,
                          uint32_t type) {
  static_cast<Lv2Backend*>(user)->setPortValue(symbol, value, size, type);
}

std::string nodeList(const LilvNodes* nodes) {
  std::string text;
  LILV_FOREACH(nodes, i, nodes) {
    if (!text.empty()) text += ' ';
    text += nodeText(lilv_nodes_get(nodes, i));
  }
  return text.empty() ? "none" : text;
}

}  // namespace

// The last three URIs are accepted here but have no entry in featureList, since they describe how
// the host behaves and carry no data.
bool lv2FeatureOffered(const char* uri) {
  static const char* const kOffered[] = {
      LV2_URID__map, LV2_URID__unmap, LV2_OPTIONS__options, LV2_BUF_SIZE__boundedBlockLength,
      // What the host does anyway: no input shares a buffer with an output,
      // and the render runs on one thread at its own pace.
      LV2_CORE__inPlaceBroken, LV2_CORE__isLive, LV2_CORE__hardRTCapable};
  for (const char* offered : kOffered) {
    if (std::strcmp(uri, offered) == 0) return true;
  }
  return false;
}

// `controls` and `atoms` are indexed by port number, and `ports` is read that way too, so
// `scanned` must hold one entry for each port, in index order.
Lv2Backend::Lv2Backend(LilvWorld* w, const LilvPlugin* p, std::string location,
                       std::vector<PluginPort> scanned)
    : world(w), plugin(p), where(std::move(location)), ports(std::move(scanned)) {
  // The map has to be set up before the first mapUri. The numbers it gives are kept, so process
  // and setPortValue compare integers instead of URIs.
  initUridMap(urids);
  sequenceType = mapUri(urids, LV2_ATOM__Sequence);
  midiEventType = mapUri(urids, LV2_MIDI__MidiEvent);
  chunkType = mapUri(urids, LV2_ATOM__Chunk);
  intType = mapUri(urids, LV2_ATOM__Int);
  longType = mapUri(urids, LV2_ATOM__Long);
  floatType = mapUri(urids, LV2_ATOM__Float);
  doubleType = mapUri(urids, LV2_ATOM__Double);
  boolType = mapUri(urids, LV2_ATOM__Bool);

  controls.assign(ports.size(), 0.0f);
  atoms.resize(ports.size());
  for (const PluginPort& port : ports) {
    if (port.kind == PortKind::controlIn) {
      // The position in this list is the parameter number: control inputs at ports 2 and 5 become
      // parameters 0 and 1.
      parameterPorts.push_back(port.index);
      controls[port.index] = startValue(port);
    }
    if (port.kind == PortKind::audioOut) audioOutputs.push_back(port.index);
    if (port.kind == PortKind::atomIn || port.kind == PortKind::atomOut) {
      // A port that asks for 32768 bytes gets them; one that asks for less than 8192 gets 8192.
      reserveAtomBuffer(atoms[port.index], std::max<size_t>(port.minimumSize, kAtomBytes));
    }
  }

  Node presetClass = uriNode(world, LV2_PRESETS__Preset);
  Node label = uriNode(world, LILV_NS_RDFS "label");
  Nodes related(lilv_plugin_get_related(plugin, presetClass.get()));
  LILV_FOREACH(nodes, i, related.get()) {
    const LilvNode* uri = lilv_nodes_get(related.get(), i);
    // A preset's label often sits in a data file of its own, which lilv reads only when asked, so
    // this comes before the lookup of the name.
    lilv_world_load_resource(world, uri);
    Node name(lilv_world_get(world, uri, label.get(), nullptr));
    // `uri` belongs to `related`, which is freed at the end of the constructor, so the preset
    // keeps a duplicate. A preset without a label gets an empty name.
    presets.push_back({Node(lilv_node_duplicate(uri)), nodeText(name.get())});
  }
  // Program numbers are positions in this list, so sorting by URI keeps them independent of the
  // order in which lilv returns the presets.
  std::sort(presets.begin(), presets.end(), [](const Preset& a, const Preset& b) {
    return nodeText(a.uri.get()) < nodeText(b.uri.get());
  });
}

Lv2Backend::~Lv2Backend() {
  if (active) lilv_instance_deactivate(instance);
  if (instance != nullptr) lilv_instance_free(instance);
  // Members are destroyed only after this body ends, by which time the world is gone. The presets'
  // nodes belong to that world, so they are released here first.
  presets.clear();
  lilv_world_free(world);
}

// The entries point at members of this object, so they stay valid as long as the backend does, and
// a later call refreshes the same members. The closing null ends the list for lilv and the
// plug-in.
std::vector<const LV2_Feature*> Lv2Backend::featureList() {
  mapFeature = {LV2_URID__map, &urids.map};
  unmapFeature = {LV2_URID__unmap, &urids.unmap};
  optionsFeature = {LV2_OPTIONS__options, options};
  boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
  return {&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr};
}

std::string Lv2Backend::describe() {
  std::string out;
  out += formatText("file: %s\n", where.c_str());
  out += formatText("format: LV2\nURI: %s\n", nodeText(lilv_plugin_get_uri(plugin)).c_str());
  Node name(lilv_plugin_get_name(plugin));
  out += formatText("name: %s\n", nodeText(name.get()).c_str());
  const LilvPluginClass* pluginClass = lilv_plugin_get_class(plugin);
  out += formatText("class: %s\n", pluginClass != nullptr
                                       ? nodeText(lilv_plugin_class_get_label(pluginClass)).c_str()
                                       : "?");
  Node author(lilv_plugin_get_author_name(plugin));
  out += formatText("author: %s\n", nodeText(author.get()).c_str());
  out += formatText("bundle: %s\n", nodeText(lilv_plugin_get_bundle_uri(plugin)).c_str());
  out += formatText("binary: %s\n", nodeText(lilv_plugin_get_library_uri(plugin)).c_str());
  Nodes required(lilv_plugin_get_required_features(plugin));
  Nodes optional(lilv_plugin_get_optional_features(plugin));
  out += formatText("required features: %s\n", nodeList(required.get()).c_str());
  out += formatText("optional features: %s\n", nodeList(optional.get()).c_str());
  out += formatText("outputs: %d\nparameters: %d\nprograms: %zu\n", outputCount(), parameterCount(),
                    presets.size());
  for (const PluginPort& port : ports) out += describePort(port, controls[port.index]);
  // The number printed here is the index setParameter takes, which differs from the port number
  // whenever other kinds of port come between.
  for (size_t i = 0; i < parameterPorts.size(); ++i) {
    const PluginPort& port = ports[parameterPorts[i]];
    out += formatText("parameter %zu: port %u \"%s\" value %g\n", i, port.index,
                      port.symbol.c_str(), static_cast<double>(controls[port.index]));
  }
  return out;
}

std::vector<std::string> Lv2Backend::programNames() {
  std::vector<std::string> names;
  for (const Preset& preset : presets) names.push_back(preset.name);
  return names;
}

// `number` indexes the sorted presets and must lie between 0 and presets.size() - 1. When lilv
// finds no state for the preset, the current values stay as they are.
void Lv2Backend::selectProgram(int number) {
  LilvState* state =
      lilv_state_new_from_world(world, &urids.map, presets[static_cast<size_t>(number)].uri.get());
  if (state == nullptr) return;
  restore(state);
  lilv_state_free(state);
}

// Nothing is sent to the plug-in: its port is connected to this element of `controls`, so it sees
// the new value at its next run.
void Lv2Backend::setParameter(int index, float value) {
  const PluginPort& port = ports[parameterPorts[static_cast<size_t>(index)]];
  controls[port.index] = controlValue(port, value);
}

Status Lv2Backend::prepare(int sampleRate, int maxBlockFrames) {
  rate = static_cast<float>(sampleRate);
  maxBlock = maxBlockFrames;
  nominalBlock = maxBlockFrames;
  // Each option holds a pointer, not a copy, which is why the values are members and are set
  // before this point. One size serves both types used, as int32_t and float each take 4 bytes.
  const auto option = [&](const char* key, LV2_URID type, const void* value) {
    return LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0,    mapUri(urids, key),
                              sizeof(int32_t),      type, value};
  };
  options[0] = option(LV2_BUF_SIZE__minBlockLength, intType, &minBlock);
  options[1] = option(LV2_BUF_SIZE__maxBlockLength, intType, &maxBlock);
  options[2] = option(LV2_BUF_SIZE__nominalBlockLength, intType, &nominalBlock);
  options[3] = option(LV2_PARAMETERS__sampleRate, floatType, &rate);
  // The entry with key 0 and a null value marks the end of the options.
  options[4] = LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
  const std::vector<const LV2_Feature*> features = featureList();
  instance = lilv_plugin_instantiate(plugin, sampleRate, features.data());
  if (instance == nullptr) {
    return failFile(ExitCode::plugin, where,
                    formatText("the LV2 plug-in would not instantiate at %d Hz", sampleRate));
  }
  // Both buffers hold one block of the largest size, so process must not be given more frames than
  // maxBlockFrames. They are sized before connectFixedPorts takes their addresses.
  silence.assign(static_cast<size_t>(maxBlockFrames), 0.0f);
  discard.assign(static_cast<size_t>(maxBlockFrames), 0.0f);
  connectFixedPorts();
  return {};
}

// Gives each port its first buffer. Those for controls, CV and atom outputs stay connected for the
// life of the instance, so `controls`, `silence` and `discard` must not be resized afterwards.
void Lv2Backend::connectFixedPorts() {
  for (const PluginPort& port : ports) {
    void* buffer = nullptr;
    switch (port.kind) {
      case PortKind::controlIn:
      case PortKind::controlOut:
        buffer = &controls[port.index];
        break;
      case PortKind::audioIn:
      case PortKind::cvIn:
        buffer = silence.data();
        break;
      case PortKind::audioOut:
      case PortKind::cvOut:
        // Audio outputs start here as well, until process points them at the caller's buffers.
        buffer = discard.data();
        break;
      case PortKind::atomIn:
      case PortKind::atomOut:
        buffer = atoms[port.index].words.data();
        break;
      // A null buffer tells the plug-in that the port is not in use.
      case PortKind::unconnected:
        break;
    }
    lilv_instance_connect_port(instance, port.index, buffer);
  }
}

Status Lv2Backend::start() {
  lilv_instance_activate(instance);
  active = true;
  return {};
}

// The flag pairs one deactivate with each activate, so a second stop, or the destructor after a
// stop, does not deactivate again.
void Lv2Backend::stop() {
  if (active) lilv_instance_deactivate(instance);
  active = false;
}

// Buffers are filled and connected first, since the plug-in reads and writes them during run.
// `outputs` needs one pointer for each audio output, each with room for `frames` samples.
void Lv2Backend::process(const ScheduledEvent* events, size_t count, int64_t blockStart,
                         float** outputs, int frames) {
  bool midiSent = false;
  for (const PluginPort& port : ports) {
    AtomBuffer& atom = atoms[port.index];
    if (port.kind == PortKind::atomIn) {
      // The events go to the first MIDI input; every other input hears nothing.
      const bool gets = port.takesMidi && !midiSent;
      // With MIDI inputs at ports 3 and 7, port 3 gets the events and sets the flag; port 7 then
      // gets a count of 0, which still makes a valid empty sequence.
      midiSent = midiSent || gets;
      packMidiSequence(atom, sequenceType, midiEventType, events, gets ? count : 0, blockStart,
                       frames);
      // The sequence may have grown into new memory.
      lilv_instance_connect_port(instance, port.index, atom.words.data());
    } else if (port.kind == PortKind::atomOut) {
      // The last run may have replaced the type and size, so both are set afresh. This never grows
      // the buffer, so the port needs no new connection.
      clearOutputAtom(atom, chunkType);
    }
  }
  // A plug-in may have written into the silence it was given.
  std::fill(silence.begin(), silence.begin() + frames, 0.0f);
  // `outputs` follows the port order of the audio outputs, and its pointers may change from block
  // to block, so they are connected each time.
  for (size_t k = 0; k < audioOutputs.size(); ++k) {
    lilv_instance_connect_port(instance, audioOutputs[k], outputs[k]);
  }
  lilv_instance_run(instance, static_cast<uint32_t>(frames));
}

// lilv hands the plug-in its saved properties and calls setPortValue for the port values, so both
// halves of a state arrive through this one call.
void Lv2Backend::restore(const LilvState* state) {
  const std::vector<const LV2_Feature*> features = featureList();
  lilv_state_restore(state, instance, &setPortValueCallback, this, 0, features.data());
}

// Gives lilv a pointer straight into `controls`. A symbol that is not a control input yields null
// with size and type 0, which means there is no value to save.
const void* Lv2Backend::portValue(const char* symbol, uint32_t* size, uint32_t* type) {
  for (const PluginPort& port : ports) {
    if (port.kind == PortKind::controlIn && port.symbol == symbol) {
      *size = sizeof(float);
      *type = floatType;
      return &controls[port.index];
    }
  }
  *size = 0;
  *type = 0;
  return nullptr;
}

void Lv2Backend::setPortValue(const char* symbol, const void* value, uint32_t size, uint32_t type) {
  // Stays NAN unless both type and size match a case below, so one test further down drops unknown
  // types along with infinite values.
  double number = NAN;
  if (type == floatType && size == sizeof(float)) {
    float v;
    // `value` comes with no promise of alignment, so the bytes are copied rather than read through
    // a cast pointer.
    std::memcpy(&v, value, sizeof v);
    number = v;
  } else if (type == doubleType && size == sizeof(double)) {
    std::memcpy(&number, value, sizeof number);
  } else if ((type == intType || type == boolType) && size == sizeof(int32_t)) {
    int32_t v;
    std::memcpy(&v, value, sizeof v);
    number = v;
  } else if (type == longType && size == sizeof(int64_t)) {
    int64_t v;
    std::memcpy(&v, value, sizeof v);
    number = static_cast<double>(v);
  }
  if (!std::isfinite(number)) return;  // a value of no number type, or none
  for (const PluginPort& port : ports) {
    if (port.kind == PortKind::controlIn && port.symbol == symbol) {
      // Ports hold floats, so large integers lose precision: 16777217 is stored as 16777216.
      controls[port.index] = static_cast<float>(number);
    }
  }
}

// The checks run from the cheapest to the most specific, and the plug-in is touched only after the
// last one, so a refused file leaves its state unchanged.
Status Lv2Backend::loadStateFile(const std::string& path, ChunkKind kind) {
  if (kind == ChunkKind::program) {
    return failFile(ExitCode::state, path,
                    "an LV2 plug-in keeps its state whole, with no program chunk: load it with "
                    "--load-bank");
  }
  std::vector<uint8_t> bytes;
  Status s = readFile(path, kMaxStateFileBytes, ExitCode::state, bytes);
  if (!s.ok()) return s;
  // lilv takes a C string, which would end at the first zero byte and silently drop the rest.
  if (std::find(bytes.begin(), bytes.end(), uint8_t{0}) != bytes.end()) {
    return failFile(ExitCode::state, path, "not an LV2 state: a Turtle text holds no zero byte");
  }
  const std::string text(bytes.begin(), bytes.end());
  LilvState* state = lilv_state_new_from_string(world, &urids.map, text.c_str());
  if (state == nullptr) {
    return failFile(ExitCode::state, path,
                    "not an LV2 state (Turtle that describes a plug-in's state)");
  }
  // Both URIs are copied into strings, so the message below can still use them after the state is
  // freed.
  const std::string stateFor = nodeText(lilv_state_get_plugin_uri(state));
  const std::string ours = nodeText(lilv_plugin_get_uri(plugin));
  if (stateFor != ours) {
    lilv_state_free(state);
    return failFile(
        ExitCode::state, path,
        "the state is for the LV2 plug-in <" + stateFor + ">, and this one is <" + ours + ">");
  }
  restore(state);
  lilv_state_free(state);
  return {};
}

// Takes the plug-in's own properties and, through getPortValue, its control inputs. The four null
// arguments are lilv's directories for files that belong to a state; none is used here.
Status Lv2Backend::saveStateFile(const std::string& path) {
  const std::vector<const LV2_Feature*> features = featureList();
  LilvState* state = lilv_state_new_from_instance(
      plugin, instance, &urids.map, nullptr, nullptr, nullptr, nullptr, &getPortValue, this,
      LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
  if (state == nullptr) return failFile(ExitCode::state, path, "the plug-in gave no state");
  // The text stands on its own once made, so the state can go at once, before either outcome is
  // handled.
  char* text = lilv_state_to_string(world, &urids.map, &urids.unmap, state, kStateUri, nullptr);
  lilv_state_free(state);
  if (text == nullptr) return failFile(ExitCode::state, path, "the state could not be written");
  Status s = writeFile(path, text, std::strlen(text));
  // lilv allocated the text, so lilv frees it, whether or not the write succeeded.
  lilv_free(text);
  return s;
}

}  // namespace render
