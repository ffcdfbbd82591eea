/*
 * Moves plug-in state between files and the plug-in through the chunk opcodes; both directions
 * require effFlagsProgramChunks, and failures found here carry ExitCode::state.
 */
#include "tools/corvane-render/plugin_state.h"

#include <cstdint>
#include <vector>

#include "tools/corvane-render/file_io.h"

namespace render {
namespace {

// Far above any plug-in's state; keeps a wrong file from being read whole.
constexpr size_t kMaxChunkFileBytes = size_t{256} << 20;

}  // namespace

Status loadChunkFile(const Plugin& plugin, const std::string& path, ChunkKind kind) {
  std::vector<uint8_t> bytes;
  Status s = readFile(path, kMaxChunkFileBytes, ExitCode::state, bytes);
  if (!s.ok()) return s;
  if (bytes.empty()) return failFile(ExitCode::state, path, "the chunk file is empty");
  if ((plugin.effect->flags & vst::effFlagsProgramChunks) == 0) {
    return failFile(ExitCode::state, path,
                    "the plug-in does not take its state as chunks (no program-chunks flag)");
  }
  // The dispatcher in vst/audio_effect.cpp tests this index against 0 to tell a bank from a
  // program.
  const int32_t index = kind == ChunkKind::bank ? 0 : 1;
  // value carries the byte count and ptr the bytes. The buffer dies when this function returns, so
  // the plug-in has to take what it needs during the call.
  const intptr_t answer = dispatch(plugin, vst::effSetChunk, index,
                                   static_cast<intptr_t>(bytes.size()), bytes.data());
  if (answer == 0) {
    return failFile(ExitCode::state, path,
                    std::string("the plug-in refused the ") +
                        (kind == ChunkKind::bank ? "bank" : "program") + " chunk");
  }
  return {};
}

Status saveBankFile(const Plugin& plugin, const std::string& path) {
  if ((plugin.effect->flags & vst::effFlagsProgramChunks) == 0) {
    return failFile(ExitCode::state, path,
                    "the plug-in does not give its state as chunks (no program-chunks flag)");
  }
  void* data = nullptr;
  const intptr_t size = dispatch(plugin, vst::effGetChunk, 0, 0, &data);
  if (size <= 0 || data == nullptr) {
    return failFile(ExitCode::state, path, "the plug-in gave no bank chunk");
  }
  // The bytes stay the plug-in's: they are written out at once and not freed here.
  return writeFile(path, data, static_cast<size_t>(size));
}

}  // namespace render
