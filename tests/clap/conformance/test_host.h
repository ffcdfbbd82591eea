// The host side a check hands to each plug-in instance: the clap_host record
// with the extensions a DAW offers (log, thread check, params, state, ports,
// gui, timers, file descriptors, latency, tail, voice info), recording what
// the plug-in asks for and failing the check when it calls the host where
// the interface forbids it (inside create_plugin, main-thread calls from the
// audio thread).
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clap/gui.h"
#include "clap/host_services.h"
#include "clap/params.h"
#include "clap/plugin.h"
#include "clap/ports.h"
#include "clap/state.h"
#include "tests/clap/conformance/check.h"

namespace conformance {

class TestHost {
 public:
  // A host that offers no extension at all is what the simplest hosts are.
  explicit TestHost(CheckContext& context, bool offerExtensions = true);
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  const clap::Host* record() const { return &host_; }
  CheckContext& context() { return context_; }
  void fail(const std::string& message);

  // Where the host stands, set by the instance around its calls.
  std::atomic<bool> inCreate{false};
  std::atomic<bool> inAudioCall{false};
  std::thread::id mainThread = std::this_thread::get_id();

  // What the plug-in asked for.
  std::atomic<int> callbackRequests{0};
  std::atomic<int> restartRequests{0};
  std::atomic<int> processRequests{0};
  std::atomic<int> flushRequests{0};
  int dirtyMarks = 0;
  std::vector<uint32_t> paramRescans;
  std::map<clap::Id, uint32_t> timers;  // id → period in ms
  std::map<int, uint32_t> fds;          // fd → flags
  std::vector<std::string> logLines;

  // Fails the check for every timer and descriptor still registered; `when`
  // names the moment ("after gui destroy").
  void expectNothingRegistered(const char* when);

  // Takes the pending request_callback (true when there was one).
  bool takeCallbackRequest() { return callbackRequests.exchange(0) > 0; }

 private:
  static TestHost& of(const clap::Host* host);
  static const void* getExtension(const clap::Host* host, const char* id);
  // A host function the interface reserves for the main thread outside the
  // audio calls.
  void mainThreadOnly(const char* what);

  static void log(const clap::Host* host, int32_t severity, const char* message);
  static bool isMainThread(const clap::Host* host);
  static bool isAudioThread(const clap::Host* host);
  static void paramsRescan(const clap::Host* host, uint32_t flags);
  static void paramsClear(const clap::Host* host, clap::Id id, uint32_t flags);
  static void requestFlush(const clap::Host* host);
  static void markDirty(const clap::Host* host);
  static bool registerTimer(const clap::Host* host, uint32_t periodMs, clap::Id* id);
  static bool unregisterTimer(const clap::Host* host, clap::Id id);
  static bool registerFd(const clap::Host* host, int fd, uint32_t flags);
  static bool modifyFd(const clap::Host* host, int fd, uint32_t flags);
  static bool unregisterFd(const clap::Host* host, int fd);

  CheckContext& context_;
  bool offerExtensions_;
  std::mutex logLock_;
  clap::Id nextTimer_ = 1;
  clap::Host host_{};
  clap::HostLog log_{};
  clap::HostThreadCheck threadCheck_{};
  clap::HostParams params_{};
  clap::HostState state_{};
  clap::HostAudioPorts audioPorts_{};
  clap::HostNotePorts notePorts_{};
  clap::HostGui gui_{};
  clap::HostTimerSupport timerSupport_{};
  clap::HostPosixFdSupport fdSupport_{};
  clap::HostLatency latency_{};
  clap::HostTail tail_{};
  clap::HostVoiceInfo voiceInfo_{};
};

}  // namespace conformance
