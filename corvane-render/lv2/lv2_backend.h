// The LV2 backend: one plug-in instance hosted through lilv, with the
// features an offline host can keep (URID map and unmap, options, bounded
// block lengths), its control inputs as the parameters, its presets as the
// programs, and its whole state as Turtle.
#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corvane-render/lv2/atom_buffers.h"
#include "corvane-render/lv2/lilv_nodes.h"
#include "corvane-render/lv2/plugin_ports.h"
#include "corvane-render/lv2/urid_map.h"
#include "corvane-render/plugin_backend.h"

namespace render {

// True for a feature URI the backend gives every plug-in, or one that asks
// only what corvane-render does anyway (separate buffers, a live thread).
bool lv2FeatureOffered(const char* uri);

class Lv2Backend final : public PluginBackend {
 public:
  // Takes over `world`, in which `plugin` was found and its ports scanned.
  Lv2Backend(LilvWorld* world, const LilvPlugin* plugin, std::string location,
             std::vector<PluginPort> ports);
  ~Lv2Backend() override;
  Lv2Backend(const Lv2Backend&) = delete;
  Lv2Backend& operator=(const Lv2Backend&) = delete;

  const char* formatName() const override { return "LV2"; }
  const std::string& location() const override { return where; }
  std::string describe() override;
  int outputCount() const override { return static_cast<int>(audioOutputs.size()); }
  int parameterCount() const override { return static_cast<int>(parameterPorts.size()); }
  std::vector<std::string> programNames() override;
  void selectProgram(int number) override;
  void setParameter(int index, float value) override;
  Status prepare(int sampleRate, int maxBlockFrames) override;
  Status start() override;
  void stop() override;
  void process(const ScheduledEvent* events, size_t count, int64_t blockStart, float** outputs,
               int frames) override;
  Status loadStateFile(const std::string& path, ChunkKind kind) override;
  Status saveStateFile(const std::string& path) override;

  // lilv's port-value callbacks for state: a control input's value by symbol.
  const void* portValue(const char* symbol, uint32_t* size, uint32_t* type);
  void setPortValue(const char* symbol, const void* value, uint32_t size, uint32_t type);

 private:
  struct Preset {
    Node uri;
    std::string name;
  };

  void restore(const LilvState* state);
  void connectFixedPorts();
  std::vector<const LV2_Feature*> featureList();

  LilvWorld* world;
  const LilvPlugin* plugin;
  LilvInstance* instance = nullptr;
  bool active = false;
  std::string where;
  std::vector<PluginPort> ports;
  std::vector<float> controls;           // by port index
  std::vector<uint32_t> parameterPorts;  // the control inputs, in port order
  std::vector<uint32_t> audioOutputs;
  std::vector<AtomBuffer> atoms;  // by port index
  std::vector<float> silence;     // every audio and CV input
  std::vector<float> discard;     // every CV output and the unused audio outputs
  std::vector<Preset> presets;    // in URI order

  UridMap urids;
  LV2_URID sequenceType, midiEventType, chunkType, intType, floatType, doubleType, boolType,
      longType;
  int32_t minBlock = 1, maxBlock = 0, nominalBlock = 0;
  float rate = 0.0f;
  LV2_Options_Option options[5] = {};
  LV2_Feature mapFeature{}, unmapFeature{}, optionsFeature{}, boundedFeature{};
};

}  // namespace render
