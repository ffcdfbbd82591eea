// The CLAP binary interface, part two: the plug-in object a factory creates
// and the host object it is given, with the process status numbers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clap/entry.h"

namespace clap {

// Lays out the two objects that host and plug-in hold of each other, each a struct of data and C
// function pointers that takes itself as first argument. A plug-in's life runs init, activate,
// startProcessing, any number of process calls, then stopProcessing, deactivate and destroy. Both
// sides find further tables by id through getExtension. Process is only named here, because a
// pointer to it is all the process entry needs.
struct Process;

using ProcessStatus = int32_t;
// Error is the zero value, so a zeroed status reads as a failure and not as "keep going".
constexpr ProcessStatus kProcessError = 0;
constexpr ProcessStatus kProcessContinue = 1;
constexpr ProcessStatus kProcessContinueIfNotQuiet = 2;
constexpr ProcessStatus kProcessTail = 3;
constexpr ProcessStatus kProcessSleep = 4;

struct Plugin {
  const PluginDescriptor* desc;
  void* pluginData;  // the plug-in's own; the host never touches it
  bool (*init)(const Plugin* plugin);
  void (*destroy)(const Plugin* plugin);
  // Later blocks stay within these two frame counts, so buffers sized for maxFramesCount here need
  // no allocation in process.
  bool (*activate)(const Plugin* plugin, double sampleRate, uint32_t minFramesCount,
                   uint32_t maxFramesCount);
  void (*deactivate)(const Plugin* plugin);
  bool (*startProcessing)(const Plugin* plugin);
  void (*stopProcessing)(const Plugin* plugin);
  void (*reset)(const Plugin* plugin);
  ProcessStatus (*process)(const Plugin* plugin, const Process* process);
  // The result is untyped: the caller casts it to the table that belongs to the id, and null means
  // the extension is not supported.
  const void* (*getExtension)(const Plugin* plugin, const char* id);
  // The host's reply to requestCallback, which lets work begun on another thread finish on the
  // main one.
  void (*onMainThread)(const Plugin* plugin);
};
static_assert(sizeof(Plugin) == 96);
static_assert(offsetof(Plugin, pluginData) == 8);
static_assert(offsetof(Plugin, init) == 16);
static_assert(offsetof(Plugin, destroy) == 24);
static_assert(offsetof(Plugin, activate) == 32);
static_assert(offsetof(Plugin, deactivate) == 40);
static_assert(offsetof(Plugin, startProcessing) == 48);
static_assert(offsetof(Plugin, stopProcessing) == 56);
static_assert(offsetof(Plugin, reset) == 64);
static_assert(offsetof(Plugin, process) == 72);
static_assert(offsetof(Plugin, getExtension) == 80);
static_assert(offsetof(Plugin, onMainThread) == 88);

struct Host {
  // Version and its padding fill the first 16 bytes, which puts hostData at 16.
  Version clapVersion;
  void* hostData;  // the host's own; the plug-in never touches it
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  const void* (*getExtension)(const Host* host, const char* extensionId);
  // The three requests return nothing and act later: this one asks for a deactivate and a new
  // activate, which the plug-in must not perform itself.
  void (*requestRestart)(const Host* host);
  void (*requestProcess)(const Host* host);
  void (*requestCallback)(const Host* host);
};
static_assert(sizeof(Host) == 88);
static_assert(offsetof(Host, hostData) == 16);
static_assert(offsetof(Host, name) == 24);
static_assert(offsetof(Host, vendor) == 32);
static_assert(offsetof(Host, url) == 40);
static_assert(offsetof(Host, version) == 48);
static_assert(offsetof(Host, getExtension) == 56);
static_assert(offsetof(Host, requestRestart) == 64);
static_assert(offsetof(Host, requestProcess) == 72);
static_assert(offsetof(Host, requestCallback) == 80);

}  // namespace clap
