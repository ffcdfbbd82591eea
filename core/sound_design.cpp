// Loading the sound-design file into the current program when the editor's
// title is clicked. The file is read and parsed, and the program's tables and
// designs built, before the engine is held, so the audio thread waits only for
// the stores and the swap.
#include "core/sound_design.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "core/instrument.h"
#include "core/sound_design_text.h"
#include "engine/engine.h"
#include "engine/program_apply.h"

namespace corvane {

namespace {

constexpr int kLineBufferSize = 260;  // one read takes at most 259 characters

// Reads up to eleven lines; false when the file cannot be opened.
bool readSoundDesignFile(const std::string& path, SoundDesignLine* lines, int& lineCount) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  char buffer[kLineBufferSize];
  for (lineCount = 0; lineCount < kSoundDesignLines; ++lineCount) {
    if (std::fgets(buffer, kLineBufferSize, file) == nullptr) break;
    parseSoundDesignLine(lineCount, buffer, lines[lineCount]);
  }
  std::fclose(file);
  return true;
}

}  // namespace

std::string soundDesignPath(const char* modulePath) {
  if (modulePath == nullptr) return {};
  std::string_view path(modulePath);
  size_t separator = path.find_last_of("\\/");
  if (separator == std::string_view::npos) return {};
  std::string result(path.substr(0, separator + 1));
  result += "debug.txt";
  return result;
}

// The title's release loads the file into the current program and re-applies it.
void Instrument::loadSoundDesignFile(PluginCore* core, int32_t paramIndex, uint32_t message,
                                     PluginCore*) {
  if (paramIndex != kTitleControlIndex || message != kMessageLeftButtonUp) return;
  if (core == nullptr || core->context == nullptr || core->engine == nullptr) return;
  std::string path = soundDesignPath(core->modulePath);
  if (path.empty()) return;
  SoundDesignLine lines[kSoundDesignLines];
  int lineCount = 0;
  if (!readSoundDesignFile(path, lines, lineCount)) return;

  Instrument* plugin = &core->context->plugin;
  Engine& engine = *core->engine;
  {
    // The tables and designs are built from a copy that already holds the new
    // values; the hold then stores the same values and swaps the result in.
    ChangeScope change(plugin->gate);
    ProgramRecord updated;
    {
      ReadScope read(plugin->gate);  // the audio thread writes the record too
      updated = *engine.currentProgram;
    }
    for (int k = 0; k < lineCount; ++k) storeSoundDesignLine(k, lines[k], updated);
    StagedProgram staged;
    prepareProgramFrom(engine, updated, staged);
    PublishScope publish(plugin->gate);
    for (int k = 0; k < lineCount; ++k) storeSoundDesignLine(k, lines[k], *engine.currentProgram);
    publishProgram(*core, staged);
    // The host reads back after the display update below; a value it read
    // before the load must not be served as the answer.
    plugin->cachedParamIndex = -1;
  }
  // Outside every hold: a host may read the parameters back from within.
  plugin->noteToHost(HostNote::updateDisplay, 0, 0.0f);
}

}  // namespace corvane
