#include "corvane-render/clap/clap_host.h"

#include <cstring>

namespace render {

namespace {

ClapHost& of(const clap::Host* host) { return *static_cast<ClapHost*>(host->hostData); }

}  // namespace

ClapHost::ClapHost() {
  host_.clapVersion = clap::kVersion;
  host_.hostData = this;
  host_.name = "corvane-render";
  host_.vendor = "quv";
  host_.url = "";
  host_.version = CORVANE_RENDER_VERSION;
  host_.getExtension = &ClapHost::getExtension;
  // A render has no one to ask for a restart, and it calls process and
  // flush on its own schedule.
  host_.requestRestart = [](const clap::Host*) {};
  host_.requestProcess = [](const clap::Host*) {};
  host_.requestCallback = [](const clap::Host*) {};
  log_.log = [](const clap::Host* host, int32_t severity, const char* message) {
    if (severity >= clap::kLogWarning && severity != clap::kLogHostMisbehaving)
      of(host).problems.emplace_back(message ? message : "");
  };
  // Every call comes on the one thread: the main thread, audio thread too.
  threadCheck_.isMainThread = [](const clap::Host*) { return true; };
  threadCheck_.isAudioThread = [](const clap::Host* host) { return of(host).inProcess; };
  params_.rescan = [](const clap::Host*, uint32_t) {};
  params_.clear = [](const clap::Host*, clap::Id, uint32_t) {};
  params_.requestFlush = [](const clap::Host*) {};
  state_.markDirty = [](const clap::Host*) {};
}

const void* ClapHost::getExtension(const clap::Host* host, const char* id) {
  if (id == nullptr) return nullptr;
  ClapHost& self = of(host);
  if (std::strcmp(id, clap::kExtLog) == 0) return &self.log_;
  if (std::strcmp(id, clap::kExtThreadCheck) == 0) return &self.threadCheck_;
  if (std::strcmp(id, clap::kExtParams) == 0) return &self.params_;
  if (std::strcmp(id, clap::kExtState) == 0) return &self.state_;
  return nullptr;
}

}  // namespace render
