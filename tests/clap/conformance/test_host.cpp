/*
 * Fills the host record and its extension tables with static functions and captureless lambdas,
 * which get back to their TestHost through hostData. The instance sets inCreate and inAudioCall
 * around its calls, and the callbacks compare these flags and the calling thread with what the
 * interface allows. A breach is reported to the check's context and the callback then carries on,
 * so one run can collect several. Timers and descriptors stay in maps until the plug-in removes
 * them, which lets expectNothingRegistered find leftovers.
 */
#include "tests/clap/conformance/test_host.h"

#include <cstring>

namespace conformance {

TestHost::TestHost(CheckContext& context, bool offerExtensions)
    : context_(context), offerExtensions_(offerExtensions) {
  host_.clapVersion = clap::kVersion;
  // The record points back at this object, so a TestHost must stay where it is while a plug-in
  // holds the record; copying is deleted for that reason.
  host_.hostData = this;
  host_.name = "Corvane conformance host";
  host_.vendor = "Corvane";
  host_.url = "";
  host_.version = "1.0";
  host_.getExtension = &TestHost::getExtension;
  // CLAP allows these three requests from any thread, so they only count, on atomics, and check no
  // thread.
  host_.requestRestart = [](const clap::Host* h) { ++of(h).restartRequests; };
  host_.requestProcess = [](const clap::Host* h) { ++of(h).processRequests; };
  host_.requestCallback = [](const clap::Host* h) { ++of(h).callbackRequests; };

  log_.log = &TestHost::log;
  threadCheck_.isMainThread = &TestHost::isMainThread;
  threadCheck_.isAudioThread = &TestHost::isAudioThread;
  params_.rescan = &TestHost::paramsRescan;
  params_.clear = &TestHost::paramsClear;
  params_.requestFlush = &TestHost::requestFlush;
  state_.markDirty = &TestHost::markDirty;
  audioPorts_.isRescanFlagSupported = [](const clap::Host*, uint32_t) { return true; };
  audioPorts_.rescan = [](const clap::Host* h, uint32_t) {
    of(h).mainThreadOnly("audio-ports rescan");
  };
  notePorts_.supportedDialects = [](const clap::Host*) {
    return clap::kNoteDialectClap | clap::kNoteDialectMidi;
  };
  notePorts_.rescan = [](const clap::Host* h, uint32_t) {
    of(h).mainThreadOnly("note-ports rescan");
  };
  gui_.resizeHintsChanged = [](const clap::Host*) {};
  // Resize, show and hide are all refused, so a plug-in cannot count on the host to grant them.
  gui_.requestResize = [](const clap::Host*, uint32_t, uint32_t) { return false; };
  gui_.requestShow = [](const clap::Host*) { return false; };
  gui_.requestHide = [](const clap::Host*) { return false; };
  gui_.closed = [](const clap::Host*, bool) {};
  timerSupport_.registerTimer = &TestHost::registerTimer;
  timerSupport_.unregisterTimer = &TestHost::unregisterTimer;
  fdSupport_.registerFd = &TestHost::registerFd;
  fdSupport_.modifyFd = &TestHost::modifyFd;
  fdSupport_.unregisterFd = &TestHost::unregisterFd;
  latency_.changed = [](const clap::Host*) {};
  tail_.changed = [](const clap::Host*) {};
  voiceInfo_.changed = [](const clap::Host* h) { of(h).mainThreadOnly("voice-info changed"); };
}

TestHost& TestHost::of(const clap::Host* host) { return *static_cast<TestHost*>(host->hostData); }

void TestHost::fail(const std::string& message) { context_.fail(message); }

const void* TestHost::getExtension(const clap::Host* host, const char* id) {
  TestHost& self = of(host);
  // The failure is noted but the lookup still answers, so creation runs on. This comes before the
  // offerExtensions_ test, so a host without extensions enforces the rule too.
  if (self.inCreate) self.fail("the plug-in called host get_extension inside create_plugin");
  if (!id || !self.offerExtensions_) return nullptr;
  // The tables are members of the host, so the pointers handed out stay valid as long as it does.
  const std::pair<const char*, const void*> tables[] = {
      {clap::kExtLog, &self.log_},
      {clap::kExtThreadCheck, &self.threadCheck_},
      {clap::kExtParams, &self.params_},
      {clap::kExtState, &self.state_},
      {clap::kExtAudioPorts, &self.audioPorts_},
      {clap::kExtNotePorts, &self.notePorts_},
      {clap::kExtGui, &self.gui_},
      {clap::kExtTimerSupport, &self.timerSupport_},
      {clap::kExtPosixFdSupport, &self.fdSupport_},
      {clap::kExtLatency, &self.latency_},
      {clap::kExtTail, &self.tail_},
      {clap::kExtVoiceInfo, &self.voiceInfo_},
  };
  for (const auto& [name, table] : tables)
    if (std::strcmp(name, id) == 0) return table;
  return nullptr;
}

// Reports at most one failure a call. The second test catches what the thread id cannot: a call
// made on the main thread while that thread is itself running an audio call.
void TestHost::mainThreadOnly(const char* what) {
  if (std::this_thread::get_id() != mainThread)
    fail(cat("the plug-in called host ", what, " from a thread other than the main thread"));
  else if (inAudioCall)
    fail(cat("the plug-in called host ", what, " inside an audio-thread call"));
}

void TestHost::log(const clap::Host* host, int32_t severity, const char* message) {
  TestHost& self = of(host);
  const std::string text = message ? message : "(null)";
  if (severity == clap::kLogPluginMisbehaving || severity == clap::kLogHostMisbehaving)
    self.fail(cat("the plug-in logged misbehaviour: ", text));
  // Plug-ins may log from any thread, so the list needs a lock; the other lists belong to calls
  // reserved for the main thread.
  std::lock_guard<std::mutex> hold(self.logLock_);
  self.logLines.push_back(text);
}

bool TestHost::isMainThread(const clap::Host* host) {
  return std::this_thread::get_id() == of(host).mainThread;
}

// Goes by the flag and not by thread id, so an audio call made on the main thread counts as audio.
bool TestHost::isAudioThread(const clap::Host* host) { return of(host).inAudioCall; }

void TestHost::paramsRescan(const clap::Host* host, uint32_t flags) {
  TestHost& self = of(host);
  self.mainThreadOnly("params rescan");
  // The flags are kept even when the call came from the wrong thread.
  self.paramRescans.push_back(flags);
}

void TestHost::paramsClear(const clap::Host* host, clap::Id, uint32_t) {
  of(host).mainThreadOnly("params clear");
}

void TestHost::requestFlush(const clap::Host* host) {
  TestHost& self = of(host);
  // CLAP allows this request from any thread except the audio thread, so mainThreadOnly would be
  // too strict here.
  if (self.inAudioCall) self.fail("the plug-in called host request_flush from the audio thread");
  ++self.flushRequests;
}

void TestHost::markDirty(const clap::Host* host) {
  TestHost& self = of(host);
  self.mainThreadOnly("state mark_dirty");
  ++self.dirtyMarks;
}

bool TestHost::registerTimer(const clap::Host* host, uint32_t periodMs, clap::Id* id) {
  TestHost& self = of(host);
  self.mainThreadOnly("register_timer");
  if (!id) {
    self.fail("register_timer was given no place for the timer id");
    return false;
  }
  *id = self.nextTimer_++;
  // Ids count up from 1 and a removed one is not handed out again, so unregistering the same timer
  // twice is caught even if others were registered in between.
  self.timers[*id] = periodMs;
  return true;
}

bool TestHost::unregisterTimer(const clap::Host* host, clap::Id id) {
  TestHost& self = of(host);
  self.mainThreadOnly("unregister_timer");
  if (self.timers.erase(id) == 0) {
    self.fail(cat("unregister_timer of timer ", id, ", which is not registered"));
    return false;
  }
  return true;
}

bool TestHost::registerFd(const clap::Host* host, int fd, uint32_t flags) {
  TestHost& self = of(host);
  self.mainThreadOnly("register_fd");
  // A second registration is a failure and leaves the first one's flags alone; changing them is
  // modifyFd's job.
  if (fd < 0 || self.fds.count(fd) != 0) {
    self.fail(cat("register_fd of descriptor ", fd, ", negative or already registered"));
    return false;
  }
  self.fds[fd] = flags;
  return true;
}

bool TestHost::modifyFd(const clap::Host* host, int fd, uint32_t flags) {
  TestHost& self = of(host);
  self.mainThreadOnly("modify_fd");
  auto found = self.fds.find(fd);
  if (found == self.fds.end()) {
    self.fail(cat("modify_fd of descriptor ", fd, ", which is not registered"));
    return false;
  }
  found->second = flags;
  return true;
}

bool TestHost::unregisterFd(const clap::Host* host, int fd) {
  TestHost& self = of(host);
  self.mainThreadOnly("unregister_fd");
  if (self.fds.erase(fd) == 0) {
    self.fail(cat("unregister_fd of descriptor ", fd, ", which is not registered"));
    return false;
  }
  return true;
}

// Leaves the maps as they are, so a second call reports the same leftovers again.
void TestHost::expectNothingRegistered(const char* when) {
  for (const auto& [id, period] : timers)
    fail(cat("timer ", id, " (", period, " ms) is still registered ", when));
  for (const auto& [fd, flags] : fds)
    fail(cat("file descriptor ", fd, " is still registered ", when));
}

}  // namespace conformance
