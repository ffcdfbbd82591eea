// The CLAP backend: a plug-in of a .clap file, created through the file's
// factory and driven as a CLAP host drives it. Its programs are the texts of
// its enumerated "Program" parameter (a CLAP plug-in has no program list of
// its own), its parameters the others that a host may change, each 0 to 1
// across its range, and its state the bytes its state extension saves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "clap/params.h"
#include "clap/plugin.h"
#include "clap/ports.h"
#include "clap/process.h"
#include "clap/state.h"
#include "corvane-render/clap/clap_events.h"
#include "corvane-render/clap/clap_host.h"
#include "corvane-render/plugin_backend.h"

namespace render {

// What opening a .clap file leaves: the library, its entry initialised, and
// one plug-in created and initialised. Tears them down in reverse order.
struct ClapPluginHandle {
  std::string path;
  void* library = nullptr;
  const clap::PluginEntry* entry = nullptr;  // initialised when set
  std::unique_ptr<ClapHost> host;
  const clap::Plugin* plugin = nullptr;  // initialised when set
  ClapPluginHandle() = default;
  // The moved-from handle lets go of everything, so that only one tears down.
  ClapPluginHandle(ClapPluginHandle&& other) noexcept;
  ClapPluginHandle& operator=(ClapPluginHandle&&) = delete;
  ~ClapPluginHandle();
};

class ClapBackend final : public PluginBackend {
 public:
  explicit ClapBackend(ClapPluginHandle&& opened);
  ~ClapBackend() override;
  ClapBackend(const ClapBackend&) = delete;
  ClapBackend& operator=(const ClapBackend&) = delete;

  const char* formatName() const override { return "CLAP"; }
  const std::string& location() const override { return handle_.path; }
  std::string describe() override;
  int outputCount() const override;
  int parameterCount() const override { return static_cast<int>(parameters_.size()); }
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

 private:
  template <typename Table>
  const Table* extension(const char* id) const {
    return static_cast<const Table*>(handle_.plugin->getExtension(handle_.plugin, id));
  }
  void readLayout();
  // A parameter's text for a plain value, empty when it has none.
  std::string valueText(const clap::ParamInfo& info, double value) const;
  void flushValue(clap::Id id, double value);

  ClapPluginHandle handle_;
  const clap::PluginParams* params_ = nullptr;
  const clap::PluginState* state_ = nullptr;
  std::vector<uint32_t> outputChannels_;  // per output port
  NoteDialects dialects_;
  std::vector<clap::ParamInfo> parameters_;  // those --param reaches, in list order
  bool hasProgram_ = false;
  clap::ParamInfo program_{};  // the enumerated "Program" parameter
  bool active_ = false;
  bool processing_ = false;
  int64_t steadyTime_ = 0;
  ClapEventList events_;
  ClapEventSink sink_;
  std::vector<clap::AudioBuffer> buffers_;
  std::vector<float*> channels_;
};

}  // namespace render
