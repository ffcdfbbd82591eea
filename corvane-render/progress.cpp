/*
 * Redraws one terminal line in place and keeps the last value shown in the caller's struct, which
 * is how endProgress knows whether there is a line to end.
 */
#include "corvane-render/progress.h"

namespace render {

void showProgress(ProgressLine& line, int64_t framesDone) {
  if (line.stream == nullptr) return;
  int shown = 0;
  if (framesDone < line.musicFrames) {
    shown = static_cast<int>(framesDone * 100 / line.musicFrames);
  } else {
    // Tenths of a second above 100: at 44100 Hz, 66150 frames past the music give 115, printed as
    // 1.5 s.
    shown = 100 + static_cast<int>((framesDone - line.musicFrames) * 10 / line.sampleRate);
  }
  if (shown == line.lastShown) return;
  line.lastShown = shown;
  if (shown < 100) {
    std::fprintf(line.stream, "\r%s: %3d%%", line.label.c_str(), shown);
  } else {
    std::fprintf(line.stream, "\r%s: 100%%, tail %.1f s", line.label.c_str(), (shown - 100) / 10.0);
  }
  std::fflush(line.stream);
}

void endProgress(ProgressLine& line) {
  if (line.stream == nullptr || line.lastShown < 0) return;
  std::fputc('\n', line.stream);
  std::fflush(line.stream);
  line.lastShown = -1;
}

}  // namespace render
