// Loading the sound-design file into the current program when the editor's
// title is clicked. The file is read and parsed, and the program's tables and
// designs built, before the change goes to the audio thread, which only
// stores the values and swaps the tables in.
#include "core/sound_design.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "core/instrument.h"
#include "core/sound_design_text.h"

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

  // Reading a file is no audio-thread work: wherever the call comes from, the
  // load takes the way of other threads (core/changes.cpp).
  Instrument& plugin = core->context->plugin;
  ChangeRequest request = requestOf(ChangeKind::soundDesign, 0, 0.0f);
  request.lines = lines;
  request.lineCount = lineCount;
  plugin.changeFromControl(request);
}

}  // namespace corvane
