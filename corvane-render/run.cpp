/*
 * Carries out a parsed command line and turns the outcome into the process exit code. Comparing
 * and measuring WAV files need no plug-in, while the render mode opens one and takes it through
 * setup, state, listings, rendering and saving in that order. The steps hand back a Status, and
 * the first failure makes the later ones be skipped until report prints its message. The MIDI data
 * and the render statistics belong to runPlugin and are passed down by reference, so they outlive
 * the plug-in.
 */
#include "corvane-render/run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "corvane-render/event_schedule.h"
#include "corvane-render/file_io.h"
#include "corvane-render/platform.h"
#include "corvane-render/plugin_info.h"
#include "corvane-render/plugin_open.h"
#include "corvane-render/plugin_state.h"
#include "corvane-render/progress.h"
#include "corvane-render/render_loop.h"
#include "corvane-render/smf_reader.h"
#include "corvane-render/text_format.h"
#include "corvane-render/wav_analysis.h"
#include "corvane-render/wav_reader.h"
#include "corvane-render/wav_writer.h"

#ifndef CORVANE_RENDER_VERSION
// Used when the build does not define a version, so the version mode still has something to print.
#define CORVANE_RENDER_VERSION "unknown"
#endif

namespace render {
namespace {

constexpr size_t kMaxMidiFileBytes = size_t{64} << 20;
constexpr size_t kMaxWavFileBytes = size_t{4} << 30;

// Success prints nothing but still yields its code, so callers can end with report(s) on either
// path.
int report(const Status& status) {
  if (!status.ok()) std::fprintf(stderr, "corvane-render: %s\n", status.message.c_str());
  return static_cast<int>(status.code);
}

// Reads a whole input file and parses it; both kinds of failure are input errors.
template <typename Parsed, typename Parser>
Status readInput(const std::string& path, size_t maxBytes, Parsed& parsed, Parser parse) {
  // Freed on return, so the parsed result must not keep pointers into these bytes.
  std::vector<uint8_t> bytes;
  Status s = readFile(path, maxBytes, ExitCode::input, bytes);
  if (!s.ok()) return s;
  std::string error;
  if (!parse(bytes.data(), bytes.size(), parsed, error)) {
    return failFile(ExitCode::input, path, error);
  }
  return {};
}

Status readWav(const std::string& path, WavData& wav) {
  return readInput(
      path, kMaxWavFileBytes, wav,
      [](const uint8_t* d, size_t n, WavData& w, std::string& e) { return parseWav(d, n, w, e); });
}

// Returns 0 only if the layouts match and the difference is within the tolerance. A file that
// cannot be read gives its own error code, not the one for differing files.
int runCompare(const Options& options) {
  WavData a, b;
  Status s = readWav(options.compareA, a);
  if (s.ok()) s = readWav(options.compareB, b);
  if (!s.ok()) return report(s);
  const WavComparison c = compareWavs(a, b);
  std::printf("largest difference: %.9g at frame %llu, channel %d\n", c.largestDifference,
              static_cast<unsigned long long>(c.frame), c.channel);
  // Checked before the tolerance, so files with unlike layouts count as different even if the
  // largest difference is 0.
  if (!c.sameLayout) {
    std::printf("the files differ in layout: %s\n", c.layoutProblem.c_str());
    return static_cast<int>(ExitCode::differs);
  }
  // Written as a negated <= so that a NaN difference also fails; a plain > would let it pass. A
  // difference equal to the tolerance is accepted.
  if (!(c.largestDifference <= options.tolerance)) {
    std::printf("above the tolerance of %g\n", options.tolerance);
    return static_cast<int>(ExitCode::differs);
  }
  return 0;
}

int runStats(const Options& options) {
  WavData wav;
  Status s = readWav(options.statsFile, wav);
  if (!s.ok()) return report(s);
  std::fputs(describeWav(wav, summariseWav(wav)).c_str(), stdout);
  return 0;
}

// The lambda gives parseSmf the four-argument form that readInput calls and leaves its limits at
// their default.
Status readMidi(const std::string& path, SmfFile& file) {
  return readInput(
      path, kMaxMidiFileBytes, file,
      [](const uint8_t* d, size_t n, SmfFile& f, std::string& e) { return parseSmf(d, n, f, e); });
}

// .fxp and .fxb files and the sound-design text belong to VST 2.4 plug-ins.
Status vstOnly(const PluginBackend& plugin, const char* option, const Plugin*& vst) {
  // Set even on failure, when it is null, so callers must check the Status before using the
  // pointer.
  vst = plugin.vstPlugin();
  if (vst != nullptr) return {};
  return failFile(ExitCode::state, plugin.location(),
                  std::string(option) + " works only with VST 2.4 plug-ins (this one is " +
                      plugin.formatName() + ")");
}

Status applyPresets(const Plugin& plugin, const std::vector<LoadedPreset>& presets,
                    PresetKind kind) {
  // Called once for each kind, which sorts a mixed list: for program A, bank B, program C, the
  // bank pass applies B and the program pass applies A, then C.
  for (const LoadedPreset& preset : presets) {
    if (preset.file.kind != kind) continue;
    Status s = applyPreset(plugin, preset);
    if (!s.ok()) return s;
  }
  return {};
}

// --program: by number or by name.
Status selectProgram(PluginBackend& plugin, const std::string& program) {
  const std::vector<std::string> names = plugin.programNames();
  const int number = findProgram(names, program);
  if (number < 0) {
    return fail(ExitCode::usage, "--program: the plug-in has no program \"" + program +
                                     "\" (it has " + std::to_string(names.size()) +
                                     "; see --list-programs)");
  }
  plugin.selectProgram(number);
  return {};
}

// Every --param, in the order given.
Status setParameters(PluginBackend& plugin, const std::vector<ParamSetting>& params) {
  for (const ParamSetting& p : params) {
    // Indexes start at 0, so with 10 parameters index 10 is refused. Settings before the refused
    // one have already been made.
    if (p.index >= plugin.parameterCount()) {
      return fail(ExitCode::usage, formatText("--param %d: the plug-in has %d parameters", p.index,
                                              plugin.parameterCount()));
    }
    plugin.setParameter(p.index, p.value);
  }
  return {};
}

// Reads and checks every --load-preset before the first is handed over.
Status readPresets(const PluginBackend& plugin, const Options& options,
                   std::vector<LoadedPreset>& presets) {
  if (options.loadPresets.empty()) return {};
  const Plugin* vst = nullptr;
  Status s = vstOnly(plugin, "--load-preset", vst);
  presets.resize(options.loadPresets.size());
  // The s.ok() test also guards the pointer: for another plug-in format vst is null and no file is
  // read.
  for (size_t k = 0; k < presets.size() && s.ok(); ++k) {
    s = readPresetFile(*vst, options.loadPresets[k], presets[k]);
  }
  return s;
}

// Program, chunks and parameters, in the order the help text gives.
Status applyState(PluginBackend& plugin, const Options& options) {
  std::vector<LoadedPreset> presets;
  Status s = readPresets(plugin, options, presets);
  if (!s.ok()) return s;
  // Null for other formats. The preset list is then empty, because readPresets would have failed
  // otherwise, so skipping both applyPresets calls loses nothing.
  const Plugin* vst = plugin.vstPlugin();
  if (!options.loadBank.empty()) {
    s = plugin.loadStateFile(options.loadBank, ChunkKind::bank);
    if (!s.ok()) return s;
  }
  // Bank data goes in before the program is chosen, so the program data further down is applied
  // with that program selected.
  if (vst != nullptr) s = applyPresets(*vst, presets, PresetKind::bank);
  if (!s.ok()) return s;
  if (options.program) {
    s = selectProgram(plugin, *options.program);
    if (!s.ok()) return s;
  }
  if (!options.loadProgram.empty()) {
    s = plugin.loadStateFile(options.loadProgram, ChunkKind::program);
    if (!s.ok()) return s;
  }
  if (vst != nullptr) s = applyPresets(*vst, presets, PresetKind::program);
  if (!s.ok()) return s;
  // Last, so that single parameter values override what the banks, program and presets have set.
  return setParameters(plugin, options.params);
}

Status renderFile(PluginBackend& plugin, const Options& options, const SmfFile& midi,
                  RenderStats& stats) {
  const int outputs = plugin.outputCount();
  // Refused before the output file is opened; it also keeps the channel count below at 1 or more.
  if (outputs <= 0) {
    return failFile(ExitCode::plugin, plugin.location(), "the plug-in has no audio outputs");
  }
  WavFormat format;
  format.sampleFormat = options.pcm16 ? SampleFormat::pcm16 : SampleFormat::float32;
  format.channels =
      static_cast<uint16_t>(options.allOutputs ? std::min(outputs, 65535) : std::min(outputs, 2));
  format.sampleRate = static_cast<uint32_t>(options.sampleRate);

  const int64_t musicFrames = secondsToFrame(midi.lengthSeconds, options.sampleRate);
  // The music may run on to its last event's sample, one past musicFrames.
  const int64_t longest = musicFrames + std::llround(options.tailSeconds * options.sampleRate) + 1;
  // Judged by the longest possible render, although silence may end it sooner. With musicFrames
  // 2646000 and a 10 s tail at 44100 Hz, longest is 2646000 + 441000 + 1 = 3087001.
  if (static_cast<uint64_t>(longest) > maxWavFrames(format)) {
    return failFile(ExitCode::output, options.output,
                    "the render could exceed the 4 GiB size limit of WAV; use --pcm16, a lower "
                    "--rate or a shorter --tail");
  }

  WavWriter writer;
  Status s = openWav(writer, options.output, format);
  if (!s.ok()) return s;

  RenderSettings settings;
  settings.sampleRate = options.sampleRate;
  settings.blockSize = options.blockSize;
  settings.randomBlocks = options.randomBlocks;
  settings.seed = options.seed;
  settings.tailSeconds = options.tailSeconds;
  // Must match the file's format, since the writer takes its samples from the channels the render
  // loop passes on.
  settings.channels = format.channels;

  ProgressLine progress;
  // Otherwise the stream stays null and the progress functions return at once, so redirected
  // output gets no carriage returns.
  if (!options.quiet && stderrIsTerminal()) progress.stream = stderr;
  progress.label = "rendering " + options.input;
  progress.musicFrames = musicFrames;
  progress.sampleRate = options.sampleRate;

  // stop is called only after a successful start, and then even if the render failed.
  s = plugin.start();
  if (s.ok()) {
    s = renderEvents(
        plugin,
        scheduleEvents(midi, options.sampleRate,
                       options.floorEventTimes ? EventPlacement::floor : EventPlacement::nearest),
        musicFrames, settings,
        [&](const float* const* channels, uint32_t count) {
          // A failed write returns through the sink and ends the render loop at that block.
          return appendWav(writer, channels, count);
        },
        [&](int64_t done) { showProgress(progress, done); }, stats);
    plugin.stop();
  }
  // Comes before the error is returned, so the message report prints starts on a fresh line.
  endProgress(progress);
  // The writer is open by now, so a failed start or render has to go through abandonWav, and
  // success through finishWav.
  if (!s.ok()) {
    abandonWav(writer);
    return s;
  }
  return finishWav(writer);
}

void printTiming(const RenderStats& stats, int sampleRate) {
  const double audioSeconds = static_cast<double>(stats.frames) / sampleRate;
  // 441000 frames at 44100 Hz are 10 s; if processing took 0.5 s, the factor is 20. With no
  // measured time it is 0 instead of a division by zero.
  const double factor = stats.processSeconds > 0.0 ? audioSeconds / stats.processSeconds : 0.0;
  std::printf("time: %.3f s of audio in %.3f s of plug-in processing, real-time factor %.2f\n",
              audioSeconds, stats.processSeconds, factor);
}

// The files written after the render; a preset last, since a bank of
// parameter values is saved by visiting every program.
Status saveState(PluginBackend& plugin, const Options& options) {
  // A default Status is a success, so with nothing to save the function succeeds.
  Status s;
  if (!options.saveBank.empty()) s = plugin.saveStateFile(options.saveBank);
  const Plugin* vst = nullptr;
  if (s.ok() && !options.exportSoundDesign.empty()) {
    s = vstOnly(plugin, "--export-sound-design", vst);
    if (s.ok()) s = exportSoundDesign(*vst, options.exportSoundDesign);
  }
  if (s.ok() && !options.savePreset.empty()) {
    s = vstOnly(plugin, "--save-preset", vst);
    if (s.ok()) s = savePresetFile(*vst, options.savePreset);
  }
  return s;
}

// What the options ask of a loaded plug-in, in order: the rate and block size,
// its state, the listings, the render and the files to write.
Status runWithPlugin(PluginBackend& plugin, const Options& options, const SmfFile& midi,
                     RenderStats& stats) {
  Status s = plugin.prepare(options.sampleRate, options.blockSize);
  // Comes before the listings, so they describe the plug-in with the requested state applied.
  if (s.ok()) s = applyState(plugin, options);
  if (s.ok() && options.info) std::fputs(plugin.describe().c_str(), stdout);
  if (s.ok() && options.listPrograms) {
    std::fputs(describePrograms(plugin.programNames()).c_str(), stdout);
  }
  // Pushes the listings out before a render that may take long or not finish.
  std::fflush(stdout);

  if (s.ok() && options.renders()) s = renderFile(plugin, options, midi, stats);
  if (s.ok()) s = saveState(plugin, options);
  return s;
}

int runPlugin(const Options& options, const std::string& executable) {
  SmfFile midi;
  // The MIDI file is read before the plug-in is opened, so a bad input file fails without loading
  // one.
  if (options.renders()) {
    Status s = readMidi(options.input, midi);
    if (!s.ok()) return report(s);
  }
  std::unique_ptr<PluginBackend> plugin;
  Status s = openPlugin(options, executable, plugin);
  if (!s.ok()) return report(s);
  RenderStats stats;
  s = runWithPlugin(*plugin, options, midi, stats);
  // Destroys the plug-in before the timing and any error are printed; stats and s do not depend on
  // it.
  plugin.reset();
  if (s.ok() && options.renders() && options.timing) printTiming(stats, options.sampleRate);
  return report(s);
}

}  // namespace

int runTool(const Options& options, const std::string& executable) {
  switch (options.mode) {
    case Mode::help:
      std::fputs(usageText().c_str(), stdout);
      return 0;
    case Mode::version:
      std::printf("corvane-render %s\n", CORVANE_RENDER_VERSION);
      return 0;
    case Mode::compare:
      return runCompare(options);
    case Mode::stats:
      return runStats(options);
    // Also covers runs that only list or save: options.renders() decides further down whether
    // audio is made.
    case Mode::render:
      break;
  }
  return runPlugin(options, executable);
}

}  // namespace render
