#include "corvane-render/plugin_state.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/sound_design_text.h"
#include "corvane-render/file_io.h"
#include "corvane-render/plugin_info.h"

namespace render {
namespace {

// Far above any plug-in's state; keeps a wrong file from being read whole.
constexpr size_t kMaxChunkFileBytes = size_t{256} << 20;

bool takesChunks(const Plugin& plugin) {
  return (plugin.effect->flags & vst::effFlagsProgramChunks) != 0;
}

const char* chunkName(int32_t index) { return index == 0 ? "bank" : "program"; }

// The first bytes of a Corvane program record: format 1, size 328 and its
// complement, and the magic's first six characters, the plug-in's own test.
bool beginsWithCorvaneRecord(const std::vector<uint8_t>& bytes) {
  constexpr size_t kHeaderBytes = offsetof(corvane::ProgramRecord, name);
  if (bytes.size() < kHeaderBytes) return false;
  corvane::ProgramRecord header{};
  std::memcpy(&header, bytes.data(), kHeaderBytes);
  return header.recordFormat == corvane::kRecordFormat &&
         header.recordSize == corvane::kRecordSize &&
         header.recordSizeCheck == ~corvane::kRecordSize &&
         std::strncmp(header.magic, "quv417", 6) == 0;
}

// Corvane answers a chunk whose header passes but that holds no whole record
// as taken, and takes nothing from it; the tool must not report it as loaded.
Status checkWholeRecord(const std::string& path, const std::vector<uint8_t>& chunk) {
  if (!beginsWithCorvaneRecord(chunk) || chunk.size() >= sizeof(corvane::ProgramRecord)) return {};
  return failFile(ExitCode::state, path,
                  "the chunk holds no whole Corvane program record (" +
                      std::to_string(chunk.size()) + " bytes, and a record has " +
                      std::to_string(corvane::kRecordSize) + "), so nothing would be loaded");
}

// effSetChunk with index 0 (bank) or 1 (the current program).
Status sendChunk(const Plugin& plugin, const std::string& path, int32_t index,
                 std::vector<uint8_t> bytes) {
  Status whole = checkWholeRecord(path, bytes);
  if (!whole.ok()) return whole;
  const intptr_t answer =
      dispatch(plugin, vst::effSetChunk, index, static_cast<intptr_t>(bytes.size()), bytes.data());
  if (answer == 0) {
    return failFile(ExitCode::state, path,
                    std::string("the plug-in refused the ") + chunkName(index) + " chunk");
  }
  return {};
}

// effGetChunk; the bytes stay the plug-in's, so they are copied at once.
Status takeChunk(const Plugin& plugin, const std::string& path, int32_t index,
                 std::vector<uint8_t>& bytes) {
  void* data = nullptr;
  const intptr_t size = dispatch(plugin, vst::effGetChunk, index, 0, &data);
  if (size <= 0 || data == nullptr) {
    return failFile(ExitCode::state, path,
                    std::string("the plug-in gave no ") + chunkName(index) + " chunk");
  }
  const auto* start = static_cast<const uint8_t*>(data);
  bytes.assign(start, start + size);
  return {};
}

bool selectsProgram(const PresetFile& file) {
  return file.kind == PresetKind::bank && file.version == 2;
}

Status presetProblem(const std::string& path, const std::string& problem) {
  return failFile(ExitCode::state, path, problem);
}

Status checkFit(const Plugin& plugin, const std::string& path, const PresetFile& file) {
  const vst::AEffect& e = *plugin.effect;
  if (file.pluginId != e.uniqueID) {
    return presetProblem(path, "the preset is for the plug-in " + uniqueIdText(file.pluginId) +
                                   ", and this plug-in is " + uniqueIdText(e.uniqueID));
  }
  if (file.opaque && !takesChunks(plugin)) {
    return presetProblem(path,
                         "the preset holds a chunk, and the plug-in does not take its "
                         "state as chunks (no program-chunks flag)");
  }
  if (file.opaque && file.chunk.empty()) return presetProblem(path, "the preset's chunk is empty");
  if (file.opaque) {
    Status whole = checkWholeRecord(path, file.chunk);
    if (!whole.ok()) return whole;
  }
  if (file.kind == PresetKind::bank && file.opaque &&
      (file.numPrograms <= 0 || file.numPrograms > e.numPrograms)) {
    return presetProblem(path, "the bank says it holds " + std::to_string(file.numPrograms) +
                                   " programs, and the plug-in has " +
                                   std::to_string(e.numPrograms));
  }
  for (size_t k = 0; k < file.programs.size() && !file.opaque; ++k) {
    const size_t count = file.programs[k].params.size();
    if (count != static_cast<size_t>(e.numParams)) {
      return presetProblem(path, "program " + std::to_string(k) + " holds " +
                                     std::to_string(count) +
                                     " parameter values, and the plug-in "
                                     "has " +
                                     std::to_string(e.numParams) + " parameters");
    }
  }
  if (file.kind == PresetKind::bank && !file.opaque &&
      file.programs.size() > static_cast<size_t>(e.numPrograms)) {
    return presetProblem(path, "the bank holds " + std::to_string(file.programs.size()) +
                                   " programs, and the plug-in has " +
                                   std::to_string(e.numPrograms));
  }
  if (selectsProgram(file) && (file.currentProgram < 0 || file.currentProgram >= e.numPrograms)) {
    return presetProblem(path, "the bank's current program " + std::to_string(file.currentProgram) +
                                   " is not one of the plug-in's " + std::to_string(e.numPrograms));
  }
  return {};
}

void sendValues(const Plugin& plugin, const PresetProgram& program) {
  for (size_t i = 0; i < program.params.size(); ++i) {
    plugin.effect->setParameter(plugin.effect, static_cast<int32_t>(i), program.params[i]);
  }
  std::string name = program.name.substr(0, vst::kVstMaxProgNameLen);
  dispatch(plugin, vst::effSetProgramName, 0, 0, name.data());
}

PresetProgram takeValues(const Plugin& plugin) {
  PresetProgram program;
  program.name = dispatchText(plugin, vst::effGetProgramName);
  for (int32_t i = 0; i < plugin.effect->numParams; ++i) {
    const float v = plugin.effect->getParameter(plugin.effect, i);
    // A file holds values from 0 to 1; a plug-in that reads back others (or
    // not-a-number) would write a file no host takes.
    program.params.push_back(v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f);
  }
  return program;
}

int32_t currentProgram(const Plugin& plugin) {
  return static_cast<int32_t>(dispatch(plugin, vst::effGetProgram));
}

}  // namespace

Status loadChunkFile(const Plugin& plugin, const std::string& path, ChunkKind kind) {
  std::vector<uint8_t> bytes;
  Status s = readFile(path, kMaxChunkFileBytes, ExitCode::state, bytes);
  if (!s.ok()) return s;
  if (bytes.empty()) return failFile(ExitCode::state, path, "the chunk file is empty");
  if (!takesChunks(plugin)) {
    return failFile(ExitCode::state, path,
                    "the plug-in does not take its state as chunks (no program-chunks flag)");
  }
  return sendChunk(plugin, path, kind == ChunkKind::bank ? 0 : 1, std::move(bytes));
}

Status saveBankFile(const Plugin& plugin, const std::string& path) {
  if (!takesChunks(plugin)) {
    return failFile(ExitCode::state, path,
                    "the plug-in does not give its state as chunks (no program-chunks flag)");
  }
  std::vector<uint8_t> bank;
  Status s = takeChunk(plugin, path, 0, bank);
  return s.ok() ? writeFile(path, bank.data(), bank.size()) : s;
}

Status readPresetFile(const Plugin& plugin, const std::string& path, LoadedPreset& preset) {
  std::vector<uint8_t> bytes;
  Status s = readFile(path, kMaxChunkFileBytes, ExitCode::state, bytes);
  if (!s.ok()) return s;
  preset.path = path;
  std::string error;
  if (!parsePreset(bytes.data(), bytes.size(), preset.file, error)) {
    return presetProblem(path, error);
  }
  return checkFit(plugin, path, preset.file);
}

Status applyPreset(const Plugin& plugin, const LoadedPreset& preset) {
  const PresetFile& file = preset.file;
  if (file.kind == PresetKind::program) {
    if (file.opaque) return sendChunk(plugin, preset.path, 1, file.chunk);
    sendValues(plugin, file.programs.front());
    return {};
  }
  if (file.opaque) {
    // The program the bank will select is current while the chunk loads: a
    // plug-in that applies the current program from the chunk (Corvane, with
    // the live settings of its trailer) then has it as it was saved, and the
    // selection after the load, of the program already current, keeps it.
    if (selectsProgram(file)) dispatch(plugin, vst::effSetProgram, 0, file.currentProgram);
    Status s = sendChunk(plugin, preset.path, 0, file.chunk);
    if (!s.ok()) return s;
  } else {
    const int32_t before = currentProgram(plugin);
    for (size_t k = 0; k < file.programs.size(); ++k) {
      dispatch(plugin, vst::effSetProgram, 0, static_cast<intptr_t>(k));
      sendValues(plugin, file.programs[k]);
    }
    if (!selectsProgram(file)) dispatch(plugin, vst::effSetProgram, 0, before);
  }
  if (selectsProgram(file)) dispatch(plugin, vst::effSetProgram, 0, file.currentProgram);
  return {};
}

// The current program as a preset: its chunk, or its parameter values.
Status takeProgramPreset(const Plugin& plugin, const std::string& path, PresetFile& file) {
  file.numParams = plugin.effect->numParams;
  if (!file.opaque) {
    file.programs.push_back(takeValues(plugin));
    return {};
  }
  file.programs.push_back({dispatchText(plugin, vst::effGetProgramName), {}});
  return takeChunk(plugin, path, 1, file.chunk);
}

// The bank as a preset: its chunk, or every program's parameter values read by
// selecting each in turn (the current program is selected again afterwards).
Status takeBankPreset(const Plugin& plugin, const std::string& path, int32_t current,
                      PresetFile& file) {
  file.version = 2;
  file.currentProgram = current;
  file.numPrograms = plugin.effect->numPrograms;
  if (file.opaque) return takeChunk(plugin, path, 0, file.chunk);
  for (int32_t k = 0; k < file.numPrograms; ++k) {
    dispatch(plugin, vst::effSetProgram, 0, k);
    file.programs.push_back(takeValues(plugin));
  }
  dispatch(plugin, vst::effSetProgram, 0, current);
  return {};
}

Status savePresetFile(const Plugin& plugin, const std::string& path) {
  const std::optional<PresetKind> kind = presetKindForPath(path);
  if (!kind) return failFile(ExitCode::usage, path, "a preset file ends in .fxp or .fxb");
  PresetFile file;
  file.kind = *kind;
  file.opaque = takesChunks(plugin);
  file.pluginId = plugin.effect->uniqueID;
  file.pluginVersion = plugin.effect->version;
  const int32_t current = currentProgram(plugin);
  Status s = file.kind == PresetKind::program ? takeProgramPreset(plugin, path, file)
                                              : takeBankPreset(plugin, path, current, file);
  if (!s.ok()) return s;
  const std::vector<uint8_t> bytes = serializePreset(file);
  return writeFile(path, bytes.data(), bytes.size());
}

Status exportSoundDesign(const Plugin& plugin, const std::string& path) {
  std::vector<uint8_t> chunk;
  Status s = takesChunks(plugin) ? takeChunk(plugin, path, 1, chunk) : Status{};
  if (!s.ok()) return s;
  // The chunk's first record is the program; what follows it (the plug-in's
  // trailer of live settings) is no part of the sound-design file.
  corvane::ProgramRecord record{};
  if (chunk.size() < sizeof record || !beginsWithCorvaneRecord(chunk)) {
    return failFile(ExitCode::state, path,
                    "the plug-in's program is not a Corvane program record (its chunk has " +
                        std::to_string(chunk.size()) +
                        " bytes), and only Corvane has a sound-design file");
  }
  std::memcpy(&record, chunk.data(), sizeof record);
  const std::string text = corvane::formatSoundDesign(record);
  return writeFile(path, text.data(), text.size());
}

}  // namespace render
