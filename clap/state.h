// The CLAP binary interface: the state extension and the byte streams a host
// hands to save and load (which may move fewer bytes than asked).
#pragma once

#include <cstddef>
#include <cstdint>

#include "clap/plugin.h"

namespace clap {

constexpr const char* kExtState = "clap.state";

// read: bytes read, 0 at the end, -1 on error. write: bytes written, -1 on
// error (0 means failure too).
struct InputStream {
  void* ctx;  // the host's own
  int64_t (*read)(const InputStream* stream, void* buffer, uint64_t size);
};
static_assert(sizeof(InputStream) == 16);

struct OutputStream {
  void* ctx;  // the host's own
  int64_t (*write)(const OutputStream* stream, const void* buffer, uint64_t size);
};
static_assert(sizeof(OutputStream) == 16);

struct PluginState {
  bool (*save)(const Plugin* plugin, const OutputStream* stream);
  bool (*load)(const Plugin* plugin, const InputStream* stream);
};
static_assert(sizeof(PluginState) == 16);

struct HostState {
  void (*markDirty)(const Host* host);
};
static_assert(sizeof(HostState) == 8);

}  // namespace clap
