// The plug-in's state as files: raw chunk files (a bank or a program chunk as
// the plug-in gives it) and the VST 2 preset files .fxp and .fxb.
#pragma once

#include <string>

#include "corvane-render/plugin_backend.h"
#include "corvane-render/plugin_host.h"
#include "corvane-render/preset_file.h"
#include "corvane-render/status.h"

namespace render {

// Sends the file's bytes through effSetChunk; a 0 answer is a refused chunk,
// and so is a chunk of Corvane's that holds no whole record.
Status loadChunkFile(const Plugin& plugin, const std::string& path, ChunkKind kind);

// Writes the plug-in's bank chunk (effGetChunk, index 0) to `path`.
Status saveBankFile(const Plugin& plugin, const std::string& path);

// A preset file that has been read and found to fit the plug-in.
struct LoadedPreset {
  std::string path;
  PresetFile file;
};

// Reads an .fxp or .fxb file and checks, before anything reaches the plug-in,
// that it is for this plug-in (unique ID) and fits it: a chunk only for a
// plug-in that takes chunks, values only in the plug-in's parameter count, no
// more programs than it has (a bank chunk must say it holds from one to that
// many), a current program among them, and a chunk of Corvane's that holds at
// least one whole record.
Status readPresetFile(const Plugin& plugin, const std::string& path, LoadedPreset& preset);

// Hands a checked preset over: a program chunk to the current program, a bank
// chunk to the bank, values through setParameter and the program name, program
// by program for a bank. A version 2 bank then selects its current program (a
// bank chunk also before it is sent); a bank of values otherwise returns to
// the program that was current.
Status applyPreset(const Plugin& plugin, const LoadedPreset& preset);

// Writes the current program (.fxp) or the bank (.fxb), by the file's
// extension: as a chunk when the plug-in gives its state as chunks, otherwise as
// parameter values (a bank of values visits every program and returns to the
// current one). Banks are written as version 2, with the current program.
Status savePresetFile(const Plugin& plugin, const std::string& path);

// Writes Corvane's current program as the text of its sound-design file
// (debug.txt), from the program chunk; other plug-ins have no such file.
Status exportSoundDesign(const Plugin& plugin, const std::string& path);

}  // namespace render
