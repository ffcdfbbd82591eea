// The CLAP binary interface: the params extension (the parameter list, plain
// values and their texts, the flush outside process) and the host's side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clap/events.h"
#include "clap/plugin.h"

namespace clap {

// Lays out how a plug-in describes its parameters and how both sides keep them in step. The host
// walks the indices below count, reads a ParamInfo for each, and from then on addresses a
// parameter by its id. Values change through event lists, either in process or in flush, while
// getValue reads them back. The host's table carries the opposite direction: telling it what to
// read again, what to drop, and that a flush is wanted.
constexpr const char* kExtParams = "clap.params";

// The finer bits add to the general one instead of replacing it: automation per note id is 0x20 |
// 0x40 = 0x60.
constexpr uint32_t kParamIsStepped = 0x1;
constexpr uint32_t kParamIsPeriodic = 0x2;
constexpr uint32_t kParamIsHidden = 0x4;
constexpr uint32_t kParamIsReadonly = 0x8;
constexpr uint32_t kParamIsBypass = 0x10;
constexpr uint32_t kParamIsAutomatable = 0x20;
constexpr uint32_t kParamIsAutomatablePerNoteId = 0x40;
constexpr uint32_t kParamIsAutomatablePerKey = 0x80;
constexpr uint32_t kParamIsAutomatablePerChannel = 0x100;
constexpr uint32_t kParamIsAutomatablePerPort = 0x200;
constexpr uint32_t kParamIsModulatable = 0x400;
constexpr uint32_t kParamIsModulatablePerNoteId = 0x800;
constexpr uint32_t kParamIsModulatablePerKey = 0x1000;
constexpr uint32_t kParamIsModulatablePerChannel = 0x2000;
constexpr uint32_t kParamIsModulatablePerPort = 0x4000;
constexpr uint32_t kParamRequiresProcess = 0x8000;
constexpr uint32_t kParamIsEnum = 0x10000;

struct ParamInfo {
  Id id;  // stable forever; not the index
  uint32_t flags;
  // The host hands this pointer back in parameter events so the plug-in can skip a lookup by id;
  // since it may arrive as null there, the id has to suffice.
  void* cookie;
  // The texts lie inside the struct, so nobody has to free them. The offsets show the room: 272 -
  // 16 = 256 bytes for the name and 1296 - 272 = 1024 for the module, terminator included.
  char name[kNameSize];
  char module[kPathSize];
  double minValue;
  double maxValue;
  double defaultValue;
};
static_assert(sizeof(ParamInfo) == 1320);
static_assert(offsetof(ParamInfo, flags) == 4);
static_assert(offsetof(ParamInfo, cookie) == 8);
static_assert(offsetof(ParamInfo, name) == 16);
static_assert(offsetof(ParamInfo, module) == 272);
static_assert(offsetof(ParamInfo, minValue) == 1296);
static_assert(offsetof(ParamInfo, maxValue) == 1304);
static_assert(offsetof(ParamInfo, defaultValue) == 1312);

struct PluginParams {
  uint32_t (*count)(const Plugin* plugin);
  // This call takes an index, the ones below an id; mixing them up compiles, because both are
  // plain integers.
  bool (*getInfo)(const Plugin* plugin, uint32_t paramIndex, ParamInfo* info);
  bool (*getValue)(const Plugin* plugin, Id paramId, double* value);
  bool (*valueToText)(const Plugin* plugin, Id paramId, double value, char* out,
                      uint32_t outCapacity);
  bool (*textToValue)(const Plugin* plugin, Id paramId, const char* text, double* value);
  // It takes the same event lists as process and must not run at the same time as process.
  void (*flush)(const Plugin* plugin, const InputEvents* in, const OutputEvents* out);
};
static_assert(sizeof(PluginParams) == 48);
static_assert(offsetof(PluginParams, getInfo) == 8);
static_assert(offsetof(PluginParams, getValue) == 16);
static_assert(offsetof(PluginParams, valueToText) == 24);
static_assert(offsetof(PluginParams, textToValue) == 32);
static_assert(offsetof(PluginParams, flush) == 40);

constexpr uint32_t kParamRescanValues = 1;
constexpr uint32_t kParamRescanText = 2;
constexpr uint32_t kParamRescanInfo = 4;
// This is a bit of its own, not the union of the others, which would be 1 | 2 | 4 = 7; a test for
// kParamRescanValues does not match it. kParamClearAll below is likewise a separate bit.
constexpr uint32_t kParamRescanAll = 8;

constexpr uint32_t kParamClearAll = 1;
constexpr uint32_t kParamClearAutomations = 2;
constexpr uint32_t kParamClearModulations = 4;

struct HostParams {
  void (*rescan)(const Host* host, uint32_t flags);
  void (*clear)(const Host* host, Id paramId, uint32_t flags);
  // Only a request: the host answers later with a flush or a process call, where the plug-in can
  // push its output events.
  void (*requestFlush)(const Host* host);
};
static_assert(sizeof(HostParams) == 24);

}  // namespace clap
