// The host corvane-render is to a CLAP plug-in: the host record and the few
// extensions an offline host keeps (log, thread check, params, state). One
// thread makes every call, so it is the main and the audio thread at once.
#pragma once

#include <string>
#include <vector>

#include "clap/host_services.h"
#include "clap/params.h"
#include "clap/plugin.h"
#include "clap/state.h"

namespace render {

class ClapHost {
 public:
  ClapHost();
  ClapHost(const ClapHost&) = delete;
  ClapHost& operator=(const ClapHost&) = delete;

  const clap::Host* record() const { return &host_; }
  // Set around process, so that the plug-in's thread check answers truly.
  bool inProcess = false;
  // What the plug-in logged at warning level or above, for the user.
  std::vector<std::string> problems;

 private:
  static const void* getExtension(const clap::Host* host, const char* id);
  clap::Host host_{};
  clap::HostLog log_{};
  clap::HostThreadCheck threadCheck_{};
  clap::HostParams params_{};
  clap::HostState state_{};
};

}  // namespace render
