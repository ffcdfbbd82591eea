// The VST 2 preset files every host reads and writes: .fxp (one program) and
// .fxb (a bank), each either an opaque chunk or plain parameter values. All
// numbers on disk are big-endian. Only the bytes are handled here; what a
// plug-in makes of them is plugin_state's concern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace render {

enum class PresetKind { program, bank };

// One program stored as parameter values (an 'FxCk' record), or the name of a
// program stored as a chunk.
struct PresetProgram {
  std::string name;           // at most 27 characters survive a write
  std::vector<float> params;  // each from 0 to 1; empty for a chunk
  bool operator==(const PresetProgram&) const = default;
};

struct PresetFile {
  PresetKind kind = PresetKind::program;
  bool opaque = true;    // 'FPCh' / 'FBCh': a chunk; 'FxCk' / 'FxBk': values
  int32_t version = 1;   // banks: 1, or 2 with a current program
  int32_t pluginId = 0;  // the plug-in's unique ID
  int32_t pluginVersion = 0;
  int32_t numParams = 0;        // a program chunk's parameter count (informative)
  int32_t numPrograms = 0;      // a bank chunk's program count (informative)
  int32_t currentProgram = -1;  // version 2 banks; -1 otherwise
  std::vector<uint8_t> chunk;   // opaque files
  // A program file: exactly one entry (its name, and its values unless
  // opaque). A bank of values: one per program. A bank chunk: none.
  std::vector<PresetProgram> programs;
  bool operator==(const PresetFile&) const = default;
};

// The kind a file name asks for by its extension (.fxp or .fxb, any case).
std::optional<PresetKind> presetKindForPath(const std::string& path);

// Reads a whole preset file. Every size is checked against the bytes there
// are before anything is kept; parameter values outside 0 to 1 are refused.
// On failure `error` says what is wrong.
bool parsePreset(const uint8_t* data, size_t size, PresetFile& preset, std::string& error);

// The file's bytes. Names are cut to 27 characters.
std::vector<uint8_t> serializePreset(const PresetFile& preset);

}  // namespace render
