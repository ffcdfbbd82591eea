// The progress line on a terminal: percent of the music rendered, rewritten in
// place, then the tail's seconds while the sound dies away.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace render {

struct ProgressLine {
  std::FILE* stream = nullptr;  // null: no progress shown
  std::string label;
  int64_t musicFrames = 0;
  int sampleRate = 44100;
  int lastShown = -1;  // percent, or 100 + tenths of a second of tail
};

// Shows the line when the shown value changes.
void showProgress(ProgressLine& line, int64_t framesDone);

// Ends the line so later output starts on a fresh one.
void endProgress(ProgressLine& line);

}  // namespace render
