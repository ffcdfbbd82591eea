// The CLAP binary interface: the smaller extensions (latency, render mode,
// tail, voice info, preset loading) and the host's log and thread check.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clap/plugin.h"

namespace clap {

// Lays out the tables of several small, independent extensions, each looked up by its id string
// through getExtension. Latency, tail and voice info share one pattern: the plug-in announces a
// change without a value, and the host reads the new one back through get. Render mode and preset
// loading are calls into the plug-in, with preset results reported to the host. Log and thread
// check are offered by the host alone.
constexpr const char* kExtLatency = "clap.latency";
constexpr const char* kExtRender = "clap.render";
constexpr const char* kExtTail = "clap.tail";
constexpr const char* kExtVoiceInfo = "clap.voice-info";
// The suffix after the slash is part of the id, so a lookup has to match the whole string; the
// draft id is a separate one.
constexpr const char* kExtPresetLoad = "clap.preset-load/2";
constexpr const char* kExtPresetLoadDraft = "clap.preset-load.draft/2";
constexpr const char* kExtLog = "clap.log";
constexpr const char* kExtThreadCheck = "clap.thread-check";

struct PluginLatency {
  uint32_t (*get)(const Plugin* plugin);
};
struct HostLatency {
  void (*changed)(const Host* host);
};
static_assert(sizeof(PluginLatency) == 8 && sizeof(HostLatency) == 8);

constexpr int32_t kRenderRealtime = 0;
constexpr int32_t kRenderOffline = 1;

struct PluginRender {
  bool (*hasHardRealtimeRequirement)(const Plugin* plugin);
  bool (*set)(const Plugin* plugin, int32_t mode);
};
static_assert(sizeof(PluginRender) == 16);

struct PluginTail {
  // Compare the result as unsigned: 0x80000000 counts as endless but would turn negative in an
  // int32_t.
  uint32_t (*get)(const Plugin* plugin);  // INT32_MAX and above: endless
};
struct HostTail {
  void (*changed)(const Host* host);
};
static_assert(sizeof(PluginTail) == 8 && sizeof(HostTail) == 8);

constexpr uint64_t kVoiceInfoSupportsOverlappingNotes = 1;

struct VoiceInfo {
  // This is how many voices the current patch may use, not how many sound now, and it stays within
  // 1 to voiceCapacity: a synth with 64 voices limited to 8 reports 8 and 64.
  uint32_t voiceCount;
  uint32_t voiceCapacity;
  uint64_t flags;
};
static_assert(sizeof(VoiceInfo) == 16);
static_assert(offsetof(VoiceInfo, voiceCapacity) == 4);
static_assert(offsetof(VoiceInfo, flags) == 8);

struct PluginVoiceInfo {
  bool (*get)(const Plugin* plugin, VoiceInfo* info);
};
struct HostVoiceInfo {
  void (*changed)(const Host* host);
};
static_assert(sizeof(PluginVoiceInfo) == 8 && sizeof(HostVoiceInfo) == 8);

constexpr uint32_t kPresetLocationFile = 0;
constexpr uint32_t kPresetLocationPlugin = 1;

struct PluginPresetLoad {
  // For kPresetLocationFile the location is a path; for kPresetLocationPlugin it is null and
  // loadKey alone picks the preset. loadKey also selects one preset inside a file that holds
  // several.
  bool (*fromLocation)(const Plugin* plugin, uint32_t locationKind, const char* location,
                       const char* loadKey);
};
static_assert(sizeof(PluginPresetLoad) == 8);

struct HostPresetLoad {
  void (*onError)(const Host* host, uint32_t locationKind, const char* location,
                  const char* loadKey, int32_t osError, const char* message);
  void (*loaded)(const Host* host, uint32_t locationKind, const char* location,
                 const char* loadKey);
};
static_assert(sizeof(HostPresetLoad) == 16);

// The numbers are not purely a scale of severity: 5 and 6 say which side broke the rules, so a
// filter of "at least kLogError" lets them through too.
constexpr int32_t kLogDebug = 0;
constexpr int32_t kLogInfo = 1;
constexpr int32_t kLogWarning = 2;
constexpr int32_t kLogError = 3;
constexpr int32_t kLogFatal = 4;
constexpr int32_t kLogHostMisbehaving = 5;
constexpr int32_t kLogPluginMisbehaving = 6;

struct HostLog {
  void (*log)(const Host* host, int32_t severity, const char* message);
};
static_assert(sizeof(HostLog) == 8);

struct HostThreadCheck {
  bool (*isMainThread)(const Host* host);
  bool (*isAudioThread)(const Host* host);
};
static_assert(sizeof(HostThreadCheck) == 16);

}  // namespace clap
