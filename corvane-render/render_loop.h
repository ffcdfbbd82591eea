// The render itself: blocks of audio from the plug-in with the MIDI events
// placed sample-accurately inside them, until the music has ended and the
// sound has died away.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane-render/event_schedule.h"
#include "corvane-render/plugin_backend.h"
#include "corvane-render/status.h"

namespace render {

struct RenderSettings {
  int sampleRate = 44100;
  int blockSize = 256;
  bool randomBlocks = false;
  uint64_t seed = 1;
  double tailSeconds = 10.0;
  int channels = 2;  // outputs passed on to the sink, at most the plug-in's count
};

struct RenderStats {
  int64_t frames = 0;           // frames handed to the sink
  double processSeconds = 0.0;  // time spent inside the plug-in's event and audio calls
  int64_t blocks = 0;
};

// Receives each block's audio: channels[c][i], `count` frames.
using FrameSink = std::function<Status(const float* const* channels, uint32_t count)>;

// Told about progress after every block: frames rendered so far.
using ProgressSink = std::function<void(int64_t framesDone)>;

// Frames of exact silence that end the tail.
int64_t silenceFramesToStop(int sampleRate);

// Lengths of successive blocks: fixed, or drawn between 1 and the block size
// from a seeded generator that gives the same sequence on every platform.
struct BlockSizer {
  int blockSize;
  bool random;
  uint64_t state;
};
int nextBlockSize(BlockSizer& sizer);

// Renders `events` (sorted by frame) through a started plug-in. The music lasts
// `musicFrames`, or up to and including the last event's sample if that is
// later. The output ends at the first frame after the music that follows 0.1 s
// of exact silence, or `tailSeconds` after the music, whichever comes first.
Status renderEvents(PluginBackend& plugin, const std::vector<ScheduledEvent>& events,
                    int64_t musicFrames, const RenderSettings& settings, const FrameSink& sink,
                    const ProgressSink& progress, RenderStats& stats);

}  // namespace render
