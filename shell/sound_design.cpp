// Loading the sound-design file into the current program when the editor's
// title is clicked. The file is read and parsed before the engine is taken, so
// the audio thread waits only for the stores and the re-application.
#include "shell/sound_design.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "shell/field_scanner.h"
#include "shell/quv_vst.h"

namespace corvane {

namespace {

constexpr int kSoundDesignLines = 11;
constexpr int kLineBufferSize = 260;  // one read takes at most 259 characters
constexpr int kMaxLineFields = 12;
// Line 0 begins with a free text ended by a comma, looked for this far.
constexpr size_t kLeadingTextLimit = 32;

constexpr const char* kComponentFormat = "%d, %d, %f, %f, %f, %f, %f, %f, %f, %f,";
constexpr const char* kEnvelopeFormat = "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d,";
constexpr const char* kLineFormats[kSoundDesignLines] = {
    "%d, %d,",        "%d, %d, %f, %d, %d", "%d, %d, %d,",   "%f, %f,",
    kComponentFormat, kComponentFormat,     kComponentFormat, kComponentFormat,
    kEnvelopeFormat,  kEnvelopeFormat,      kEnvelopeFormat,
};

enum class FieldType : uint8_t { Int8, Int32, Float };

// Where one scanned value of a line goes in the program.
struct FieldRef {
  FieldType type;
  void* at;
};

struct ParsedLine {
  ScannedValue values[kMaxLineFields];
  int count;
};

int componentFields(WaveComponent& component, FieldRef* out) {
  out[0] = {FieldType::Int8, &component.kind};
  out[1] = {FieldType::Int8, &component.repeats};
  out[2] = {FieldType::Float, &component.level};
  for (int j = 0; j < 7; ++j) out[3 + j] = {FieldType::Float, &component.shape[j]};
  return 10;
}

int envelopeFields(EnvelopeParams& envelope, FieldRef* out) {
  out[0] = {FieldType::Int8, &envelope.keySplit};
  out[1] = {FieldType::Int8, &envelope.keyScaling};
  for (int j = 0; j < 5; ++j) out[2 + j] = {FieldType::Int8, &envelope.levels[j]};
  for (int j = 0; j < 4; ++j) out[7 + j] = {FieldType::Int32, &envelope.times[j]};
  out[11] = {FieldType::Int32, &envelope.releaseTime};
  return 12;
}

// The fields line k fills, in the order of its format.
int lineFields(int line, ProgramRecord& p, FieldRef* out) {
  switch (line) {
    case 0:
      out[0] = {FieldType::Int8, &p.windowAmount};
      out[1] = {FieldType::Int8, &p.modDepth};
      return 2;
    case 1:
      out[0] = {FieldType::Int8, &p.lfoRate};
      out[1] = {FieldType::Int8, &p.lfoDepth};
      out[2] = {FieldType::Float, &p.bandFreq};
      out[3] = {FieldType::Int8, &p.crossMix};
      out[4] = {FieldType::Int8, &p.delayTime};
      return 5;
    case 2:
      out[0] = {FieldType::Int8, &p.velTimeAmount};
      out[1] = {FieldType::Int8, &p.attackScale};
      out[2] = {FieldType::Int8, &p.sustainStretch};
      return 3;
    case 3:
      out[0] = {FieldType::Float, &p.hpfFreq};
      out[1] = {FieldType::Float, &p.lpfFreq};
      return 2;
    case 4:
    case 5:
    case 6:
      return componentFields(p.carrierComponents[line - 4], out);
    case 7:
      return componentFields(p.modulatorComponent, out);
    default:
      return envelopeFields(p.envelopes[line - 8], out);
  }
}

// An 8-bit field keeps the low 8 bits of the value (200 is stored as -56).
void storeField(const FieldRef& field, const ScannedValue& value) {
  switch (field.type) {
    case FieldType::Int8: {
      auto low = static_cast<int8_t>(static_cast<uint8_t>(value.integer & 0xFF));
      std::memcpy(field.at, &low, sizeof low);
      break;
    }
    case FieldType::Int32:
      std::memcpy(field.at, &value.integer, sizeof value.integer);
      break;
    case FieldType::Float:
      std::memcpy(field.at, &value.real, sizeof value.real);
      break;
  }
}

// Where line 0's numbers begin: after the first comma among its first 32
// characters, else at the 33rd character (or the line's end, if sooner).
const char* afterLeadingText(const char* line) {
  size_t limit = strnlen(line, kLeadingTextLimit);
  for (size_t i = 0; i < limit; ++i) {
    if (line[i] == ',') return line + i + 1;
  }
  return line + limit;
}

// Reads up to eleven lines; false when the file cannot be opened.
bool readSoundDesignFile(const std::string& path, ParsedLine* lines, int& lineCount) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  char buffer[kLineBufferSize];
  for (lineCount = 0; lineCount < kSoundDesignLines; ++lineCount) {
    if (std::fgets(buffer, kLineBufferSize, file) == nullptr) break;
    const char* text = lineCount == 0 ? afterLeadingText(buffer) : buffer;
    ParsedLine& line = lines[lineCount];
    line.count = scanFields(text, kLineFormats[lineCount], line.values, kMaxLineFields);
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
void quvVst::loadSoundDesignFile(PluginCore* core, int32_t paramIndex, uint32_t message,
                                 PluginCore*) {
  if (paramIndex != kTitleControlIndex || message != kMessageLeftButtonUp) return;
  if (core == nullptr || core->owner == nullptr || core->engine == nullptr) return;
  std::string path = soundDesignPath(core->modulePath);
  if (path.empty()) return;
  ParsedLine lines[kSoundDesignLines];
  int lineCount = 0;
  if (!readSoundDesignFile(path, lines, lineCount)) return;

  auto* plugin = static_cast<quvVst*>(core->owner);
  EditScope edit(plugin->gate);
  ProgramRecord& program = *core->engine->currentProgram;
  FieldRef fields[kMaxLineFields];
  for (int k = 0; k < lineCount; ++k) {
    int available = lineFields(k, program, fields);
    for (int j = 0; j < lines[k].count && j < available; ++j) storeField(fields[j], lines[k].values[j]);
  }
  applyProgram(*core, -1);
}

}  // namespace corvane
