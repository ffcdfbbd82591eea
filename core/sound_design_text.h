// The text of the sound-design file: eleven lines, each filling one group of
// fields of a program. Read by the plug-in when the editor's title is
// clicked; written by corvane-render --export-sound-design, so that a sound
// designer can start from any program. Knows nothing of files or the plug-in.
#pragma once

#include <string>

#include "core/field_scanner.h"
#include "engine/program_record.h"

namespace corvane {

constexpr int kSoundDesignLines = 11;
constexpr int kMaxLineFields = 12;

// The values one line held, in the order of its fields.
struct SoundDesignLine {
  ScannedValue values[kMaxLineFields];
  int count;
};

// Reads line `line` (0 to 10) as the loader does; line 0 first skips its
// leading text up to a comma.
void parseSoundDesignLine(int line, const char* text, SoundDesignLine& out);

// Stores what a line held into its fields of `program`; fields the line did
// not supply keep their values. An 8-bit field keeps the low 8 bits.
void storeSoundDesignLine(int line, const SoundDesignLine& values, ProgramRecord& program);

// The eleven lines that give every field of `program` its value when loaded,
// each followed by a note of its fields, then a comment line (the loader reads
// no further). The name goes where line 0's skipped text is: loading keeps the
// program's own name, as it keeps the record header and the padding bytes.
// Every float is written in its shortest form that reads back to the same
// bits (a not-a-number keeps only its sign).
std::string formatSoundDesign(const ProgramRecord& program);

}  // namespace corvane
