/*
 * Turns a program record into eleven lines of text and back, one group of fields per line. Both
 * directions use the same two descriptions of a line: its format string and the list of places
 * that lineFields builds inside a record. For loading, parseSoundDesignLine scans a line into
 * plain values without touching a record, and storeSoundDesignLine later copies them in. For
 * writing, formatSoundDesign walks the same formats and puts a field's text where each conversion
 * stands. A line is known by its position alone, so the order of the tables is the file's layout.
 */
#include "core/sound_design_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace corvane {

namespace {

// Line 0 begins with a free text ended by a comma, looked for this far.
constexpr size_t kLeadingTextLimit = 32;

constexpr const char* kComponentFormat = "%d, %d, %f, %f, %f, %f, %f, %f, %f, %f,";
constexpr const char* kEnvelopeFormat = "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d,";
// Each entry must agree with lineFields in the number, order and kind of its conversions: %d for
// the int8 and int32 fields, %f for float32. storeField picks the integer or the real by field
// type, and formatSoundDesign takes one field per conversion without checking the count.
constexpr const char* kLineFormats[kSoundDesignLines] = {
    "%d, %d,",        "%d, %d, %f, %d, %d", "%d, %d, %d,",    "%f, %f,",
    kComponentFormat, kComponentFormat,     kComponentFormat, kComponentFormat,
    kEnvelopeFormat,  kEnvelopeFormat,      kEnvelopeFormat,
};

constexpr const char* kComponentFields = "kind, repeats, level, shape 1 to 7";
constexpr const char* kEnvelopeFields =
    "key split, key scaling, levels 1 to 5 (%), times 1 to 4 (ms), release (ms)";
// Indexed like kLineFormats. The entries ending in a colon are completed with the shared field
// lists when the line is written.
constexpr const char* kLineNotes[kSoundDesignLines] = {
    "window amount, modulation depth",
    "LFO rate, LFO depth, band filter (Hz), cross mix, delay time",
    "velocity to time, attack scale, sustain stretch",
    "high-pass (Hz), low-pass (Hz)",
    "carrier component 1:",
    "carrier component 2:",
    "carrier component 3:",
    "modulator component:",
    "amplitude envelope:",
    "pitch envelope:",
    "modulation depth envelope:",
};

enum class FieldType : uint8_t { int8, int32, float32 };

// Where one scanned value of a line goes in the program.
struct FieldRef {
  FieldType type;
  // Points into the caller's record, so it is valid only as long as that record.
  void* at;
};

int componentFields(WaveComponent& component, FieldRef* out) {
  out[0] = {FieldType::int8, &component.kind};
  out[1] = {FieldType::int8, &component.repeats};
  out[2] = {FieldType::float32, &component.level};
  for (int j = 0; j < 7; ++j) out[3 + j] = {FieldType::float32, &component.shape[j]};
  return 10;
}

// Uses all twelve places of a kMaxLineFields array: levels at 2 to 6, times at 7 to 10, release at
// 11.
int envelopeFields(EnvelopeParams& envelope, FieldRef* out) {
  out[0] = {FieldType::int8, &envelope.keySplit};
  out[1] = {FieldType::int8, &envelope.keyScaling};
  for (int j = 0; j < 5; ++j) out[2 + j] = {FieldType::int8, &envelope.levels[j]};
  for (int j = 0; j < 4; ++j) out[7 + j] = {FieldType::int32, &envelope.times[j]};
  out[11] = {FieldType::int32, &envelope.releaseTime};
  return 12;
}

// The fields line k fills, in the order of its format.
int lineFields(int line, ProgramRecord& p, FieldRef* out) {
  // The line must be 0 to 10: default takes whatever is left, so 8 to 10 become envelopes 0 to 2
  // and a larger number would index past them.
  switch (line) {
    case 0:
      out[0] = {FieldType::int8, &p.windowAmount};
      out[1] = {FieldType::int8, &p.modDepth};
      return 2;
    case 1:
      out[0] = {FieldType::int8, &p.lfoRate};
      out[1] = {FieldType::int8, &p.lfoDepth};
      out[2] = {FieldType::float32, &p.bandFreq};
      out[3] = {FieldType::int8, &p.crossMix};
      out[4] = {FieldType::int8, &p.delayTime};
      return 5;
    case 2:
      out[0] = {FieldType::int8, &p.velTimeAmount};
      out[1] = {FieldType::int8, &p.attackScale};
      out[2] = {FieldType::int8, &p.sustainStretch};
      return 3;
    case 3:
      out[0] = {FieldType::float32, &p.hpfFreq};
      out[1] = {FieldType::float32, &p.lpfFreq};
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
    case FieldType::int8: {
      auto low = static_cast<int8_t>(static_cast<uint8_t>(value.integer & 0xFF));
      std::memcpy(field.at, &low, sizeof low);
      break;
    }
    case FieldType::int32:
      std::memcpy(field.at, &value.integer, sizeof value.integer);
      break;
    case FieldType::float32:
      std::memcpy(field.at, &value.real, sizeof value.real);
      break;
  }
}

// An int8 is printed signed, so a stored -56 is written as "-56" and its low 8 bits give -56 again
// on loading. 64 characters hold the longest int32 or shortest-form float, so the result needs no
// error check.
void appendField(std::string& text, const FieldRef& field) {
  char digits[64];
  std::to_chars_result written{};
  switch (field.type) {
    case FieldType::int8: {
      int8_t v;
      std::memcpy(&v, field.at, sizeof v);
      written = std::to_chars(digits, digits + sizeof digits, static_cast<int>(v));
      break;
    }
    case FieldType::int32: {
      int32_t v;
      std::memcpy(&v, field.at, sizeof v);
      written = std::to_chars(digits, digits + sizeof digits, v);
      break;
    }
    case FieldType::float32: {
      float v;
      std::memcpy(&v, field.at, sizeof v);
      written = std::to_chars(digits, digits + sizeof digits, v);
      break;
    }
  }
  text.append(digits, written.ptr);
}

// Where line 0's numbers begin: after the first comma among its first 32
// characters, else at the 33rd character (or the line's end, if sooner).
const char* afterLeadingText(const char* line) {
  // With "Bell, 40, 3," the comma is at index 4 and scanning starts at index 5.
  size_t limit = strnlen(line, kLeadingTextLimit);
  for (size_t i = 0; i < limit; ++i) {
    if (line[i] == ',') return line + i + 1;
  }
  return line + limit;
}

// The name as line 0's leading text: no comma, no line break, and short
// enough that its comma falls among the characters the loader searches.
std::string leadingText(const ProgramRecord& program) {
  // The bound matters when the name fills its array and has no terminator.
  std::string name(program.name, strnlen(program.name, sizeof program.name));
  for (char& c : name) {
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
    // would turn into spaces.
    if (c == ',' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  if (name.find_first_not_of(' ') == std::string::npos) name = "(no name)";
  // At most 30 characters remain, so the comma added after them is at index 30 at the latest,
  // within the 32 searched.
  return name.substr(0, kLeadingTextLimit - 2);
}

}  // namespace

void parseSoundDesignLine(int line, const char* text, SoundDesignLine& out) {
  if (line == 0) text = afterLeadingText(text);
  out.count = scanFields(text, kLineFormats[line], out.values, kMaxLineFields);
}

void storeSoundDesignLine(int line, const SoundDesignLine& values, ProgramRecord& program) {
  FieldRef fields[kMaxLineFields];
  const int available = lineFields(line, program, fields);
  for (int j = 0; j < values.count && j < available; ++j) storeField(fields[j], values.values[j]);
}

std::string formatSoundDesign(const ProgramRecord& program) {
  ProgramRecord fieldsOf = program;  // lineFields hands out writable places
  std::string text;
  for (int line = 0; line < kSoundDesignLines; ++line) {
    if (line == 0) text += leadingText(program) + ", ";
    FieldRef fields[kMaxLineFields];
    lineFields(line, fieldsOf, fields);
    // The line's own format, with each conversion replaced by its field.
    int next = 0;
    for (const char* f = kLineFormats[line]; *f != '\0'; ++f) {
      if (*f == '%') {
        appendField(text, fields[next++]);
        // Steps over the conversion letter, so a conversion must be exactly two characters; the
        // digits of a width would end up in the text.
        ++f;
      } else {
        text += *f;
      }
    }
    // The note follows the numbers because it holds commas and digits itself. Numbers and note
    // together must stay within the 259 characters the loader reads at a time, or the rest would
    // be taken for the next line.
    text += std::string("    # ") + kLineNotes[line];
    if (line >= 4 && line <= 7) text += std::string(" ") + kComponentFields;
    if (line >= 8) text += std::string(" ") + kEnvelopeFields;
    text += '\n';
  }
  // Has to come after the eleven lines: the loader counts lines and does not skip those starting
  // with '#'.
  text +=
      "# Corvane sound-design file: put it beside the plug-in as debug.txt, click the editor's "
      "title.\n# The eleven lines above set every field of the current program; the name on "
      "line 1 is not read back.\n";
  return text;
}

}  // namespace corvane
