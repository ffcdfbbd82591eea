// The plug-in's state as raw chunk files: loading a bank or a program chunk
// into it, and saving its bank.
#pragma once

#include <string>

#include "tools/corvane-render/plugin_host.h"
#include "tools/corvane-render/status.h"

namespace render {

enum class ChunkKind { bank, program };

// Sends the file's bytes through effSetChunk; a 0 answer is a refused chunk.
Status loadChunkFile(const Plugin& plugin, const std::string& path, ChunkKind kind);

// Writes the plug-in's bank chunk (effGetChunk, index 0) to `path`.
Status saveBankFile(const Plugin& plugin, const std::string& path);

}  // namespace render
