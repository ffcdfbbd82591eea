// The VST 2.4 backend: a plug-in loaded through its entry point, or one made
// in-process, driven through its AEffect record as any VST 2.4 host does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "corvane-render/plugin_backend.h"
#include "corvane-render/plugin_host.h"
#include "corvane-render/vst_events.h"

namespace render {

class VstBackend final : public PluginBackend {
 public:
  // Over an effect made in-process (the tests' probe, the digests' plug-in):
  // the caller keeps it and closes it.
  explicit VstBackend(vst::AEffect* effect);
  // Takes over a plug-in loadPlugin opened, and unloads it when destroyed.
  explicit VstBackend(Plugin&& loaded);
  ~VstBackend() override;
  VstBackend(const VstBackend&) = delete;
  VstBackend& operator=(const VstBackend&) = delete;

  const char* formatName() const override { return "VST 2.4"; }
  const std::string& location() const override { return plugin.path; }
  std::string describe() override;
  int outputCount() const override { return plugin.effect->numOutputs; }
  int parameterCount() const override { return plugin.effect->numParams; }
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
  const Plugin* vstPlugin() const override { return &plugin; }

 private:
  Plugin plugin;
  bool owned;
  EventBatch batch;
  // Silent inputs: the interface hands every plug-in input buffers, and
  // some read them whatever they report.
  std::vector<std::vector<float>> inputs;
  std::vector<float*> inputPointers;
};

// Loads the VST 2.4 plug-in at `path` (see loadPlugin).
Status loadVstBackend(const std::string& path, std::unique_ptr<PluginBackend>& backend);

}  // namespace render
