// What corvane-render asks of a loaded plug-in, whatever its format: each
// format is one backend behind this interface, and the rest of the tool (state
// options, listings, the render loop) talks only to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "corvane-render/event_schedule.h"
#include "corvane-render/status.h"

namespace render {

struct Plugin;

// Which state a chunk file holds: the whole bank, or the current program.
enum class ChunkKind { bank, program };

// One loaded plug-in instance. A backend is made by its format's loader
// (loadVstBackend, openLv2Plugin, ...) and unloads the plug-in when destroyed.
// The calls come in the order a host makes them: prepare, state and
// listings, start, process for every block, stop, more state or listings.
class PluginBackend {
 public:
  virtual ~PluginBackend() = default;

  // The format as the user reads it ("VST 2.4", "LV2"), for messages.
  virtual const char* formatName() const = 0;
  // What the user named (a file, a bundle, a URI): the subject of errors.
  virtual const std::string& location() const = 0;
  // The --info text: what the plug-in says about itself, one fact per line.
  virtual std::string describe() = 0;

  virtual int outputCount() const = 0;
  virtual int parameterCount() const = 0;

  // The programs by number, as --program and --list-programs see them.
  virtual std::vector<std::string> programNames() = 0;
  // `number` is one of programNames().
  virtual void selectProgram(int number) = 0;
  // `index` below parameterCount(); `value` in host units, 0 to 1.
  virtual void setParameter(int index, float value) = 0;

  // The sample rate and the longest block the render will ask for; before
  // any state is applied, as hosts do.
  virtual Status prepare(int sampleRate, int maxBlockFrames) = 0;
  // Around the blocks of a render.
  virtual Status start() = 0;
  virtual void stop() = 0;
  // One block of `frames` (at most the prepared block): the events, which
  // lie in the block, at their frame less `blockStart`; `outputs` holds at
  // least two channels and at least outputCount(), each of `frames` floats.
  virtual void process(const ScheduledEvent* events, size_t count, int64_t blockStart,
                       float** outputs, int frames) = 0;

  // --load-bank and --load-program: a state file this format writes.
  virtual Status loadStateFile(const std::string& path, ChunkKind kind) = 0;
  // --save-bank: the whole state, in the form loadStateFile reads back.
  virtual Status saveStateFile(const std::string& path) = 0;

  // The VST 2.4 plug-in underneath, for what only that format has (.fxp and
  // .fxb files, the program chunk the sound-design text is made from); null
  // for every other format.
  virtual const Plugin* vstPlugin() const { return nullptr; }
};

}  // namespace render
