#include "corvane-render/render_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace render {
namespace {

constexpr double kSilenceSecondsToStop = 0.1;

// splitmix64: tiny, and unlike the standard distributions its output is the
// same with every compiler, so Linux and Windows renders cut blocks alike.
uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The output buffers, at least two: the backends hand a stereo pair to
// plug-ins that report fewer outputs, since some write one whatever they say.
struct AudioBuffers {
  std::vector<std::vector<float>> outputs;
  std::vector<float*> outputPointers;
};

void makeBuffers(AudioBuffers& b, int numOutputs, int frames) {
  b.outputs.assign(static_cast<size_t>(std::max(numOutputs, 2)),
                   std::vector<float>(static_cast<size_t>(frames)));
  b.outputPointers.clear();
  for (auto& v : b.outputs) b.outputPointers.push_back(v.data());
}

// Where a render stands: the next event to send, the frames written so far,
// the run of exactly silent frames at their end.
struct RenderPosition {
  size_t nextEvent = 0;
  int64_t written = 0;
  int64_t silentRun = 0;
};

// When a render is over: every event sent, the music played, then either
// enough silence or the end of the tail.
struct RenderEnd {
  size_t eventCount;
  int64_t musicEnd;
  int64_t lastFrame;
  int64_t silenceToStop;

  bool reached(const RenderPosition& at, int64_t frame) const {
    return at.nextEvent == eventCount && frame >= musicEnd &&
           (at.silentRun >= silenceToStop || frame >= lastFrame);
  }
};

// How many of the block's frames belong to the render: it is cut where the
// render ends, so the length of the output does not depend on how the blocks
// fell. Counts the silent run along.
int framesToKeep(const AudioBuffers& buffers, int channels, int frames, const RenderEnd& end,
                 RenderPosition& at) {
  int keep = 0;
  while (keep < frames && !end.reached(at, at.written + keep)) {
    bool silent = true;
    for (size_t c = 0; c < static_cast<size_t>(channels); ++c)
      silent = silent && buffers.outputs[c][static_cast<size_t>(keep)] == 0.0f;
    at.silentRun = silent ? at.silentRun + 1 : 0;
    ++keep;
  }
  return keep;
}

}  // namespace

int64_t silenceFramesToStop(int sampleRate) {
  return static_cast<int64_t>(std::lround(sampleRate * kSilenceSecondsToStop));
}

int nextBlockSize(BlockSizer& sizer) {
  if (!sizer.random || sizer.blockSize <= 1) return sizer.blockSize;
  return 1 + static_cast<int>(splitmix64(sizer.state) % static_cast<uint64_t>(sizer.blockSize));
}

Status renderEvents(PluginBackend& plugin, const std::vector<ScheduledEvent>& events,
                    int64_t musicFrames, const RenderSettings& settings, const FrameSink& sink,
                    const ProgressSink& progress, RenderStats& stats) {
  stats = RenderStats{};
  AudioBuffers buffers;
  makeBuffers(buffers, plugin.outputCount(), settings.blockSize);
  const int channels = std::clamp(settings.channels, 1, static_cast<int>(buffers.outputs.size()));
  // The sample of the last event is part of the music, so what it starts
  // there is heard before any silence can end the render.
  const int64_t musicEnd =
      events.empty() ? musicFrames : std::max(musicFrames, events.back().frame + 1);
  const RenderEnd end{
      events.size(), musicEnd,
      musicEnd + static_cast<int64_t>(std::llround(settings.tailSeconds * settings.sampleRate)),
      silenceFramesToStop(settings.sampleRate)};
  BlockSizer sizer{settings.blockSize, settings.randomBlocks, settings.seed};
  RenderPosition at;
  using Clock = std::chrono::steady_clock;

  while (!end.reached(at, at.written)) {
    const int frames = nextBlockSize(sizer);
    const int64_t blockEnd = at.written + frames;
    size_t endEvent = at.nextEvent;
    while (endEvent < events.size() && events[endEvent].frame < blockEnd) ++endEvent;

    const auto start = Clock::now();
    plugin.process(events.data() + at.nextEvent, endEvent - at.nextEvent, at.written,
                   buffers.outputPointers.data(), frames);
    stats.processSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    ++stats.blocks;
    at.nextEvent = endEvent;

    const int keep = framesToKeep(buffers, channels, frames, end, at);
    Status s = sink(buffers.outputPointers.data(), static_cast<uint32_t>(keep));
    if (!s.ok()) return s;
    at.written += keep;
    stats.frames = at.written;
    if (progress) progress(at.written);
  }
  return {};
}

}  // namespace render
