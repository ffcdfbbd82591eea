/*
 * Turns a named source into MIDI events at frame positions, plays them through a newly built
 * plug-in and hashes each output sample into one number. The events come from an example file or
 * from a passage generated here in seconds, which is sorted and converted for the sample rate of
 * the layout. Text helpers write a result as a line and read such lines back under the same key,
 * so a fresh render can be looked up among recorded ones. A small thread pool spreads the work
 * over the processors.
 */
#include "render_digest.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "corvane-render/event_schedule.h"
#include "corvane-render/file_io.h"
#include "corvane-render/render_loop.h"
#include "corvane-render/smf_reader.h"
#include "corvane-render/vst_backend.h"
#include "vst/aeffect.h"

namespace corvane::sound {

intptr_t host2400(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// The state moves by a fixed odd step and so passes through all 2^64 values before it repeats; the
// mixing works on a copy and never feeds back into it.
uint64_t nextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

namespace {

constexpr const char* kStressSource = "stress";
constexpr double kTailSeconds = 10.0;

// n must be above zero, since it is the divisor. The result lies in 0..n-1.
int below(uint64_t& state, int n) {
  return static_cast<int>(nextRandom(state) % static_cast<uint64_t>(n));
}

struct TimedMessage {
  double seconds;
  uint8_t bytes[3];
};

void add(std::vector<TimedMessage>& m, double seconds, int status, int data1, int data2) {
  m.push_back(
      {seconds,
       {static_cast<uint8_t>(status), static_cast<uint8_t>(data1), static_cast<uint8_t>(data2)}});
}

// Everything the engine reacts to, densely: chords past eight voices on
// several channels, same-note restarts, bend sweeps and bend-range changes,
// every controller that reaches the sound, both all-notes-off controllers,
// extreme notes and velocities.
std::vector<TimedMessage> stressMessages() {
  std::vector<TimedMessage> m;
  // Eleven notes within 10 ms, alternating between channels 0 and 1, so the eight voices run out
  // while all the keys are still held.
  for (int k = 0; k < 11; ++k) add(m, 0.001 * k, 0x90 | (k % 2), 36 + 4 * k, 20 + 10 * k);
  for (int k = 0; k <= 450; ++k) {
    const double t = 0.2 + 0.004 * k;
    // The 14-bit bend value is sent as its low seven bits, then its high seven. At k = 225 it is
    // 16200 = 126 * 128 + 72, so the data bytes are 72 and 126; the centre would be 8192.
    const int phase = k <= 225 ? k * 72 : (450 - k) * 72;  // up to 16200 and back
    add(m, t, 0xE0, phase & 0x7F, (phase >> 7) & 0x7F);
  }
  // Controllers 101 and 100 at zero select the bend range, which controller 6 then sets in
  // semitones. The order matters although all three share one time. The ranges 12, 0 and 24 arrive
  // while the sweep above, which lasts until 2.0 s, is still moving.
  add(m, 1.0, 0xB0, 101, 0);
  add(m, 1.0, 0xB0, 100, 0);
  add(m, 1.0, 0xB0, 6, 12);
  add(m, 1.5, 0xB0, 6, 0);
  add(m, 1.8, 0xB0, 6, 24);
  for (int k = 0; k < 60; ++k) {
    const double t = 0.5 + 0.05 * k;
    add(m, t, 0xB0, 7, k < 30 ? 127 - 3 * k : 37 + 3 * (k - 30));
    // 37 and 53 are odd, so multiples taken modulo 128 do not repeat within the 60 steps and the
    // values jump widely instead of gliding as controller 7 does.
    add(m, t + 0.02, 0xB0, 11, (k * 37) % 128);
    add(m, t + 0.01, 0xB0, 10, (k * 53) % 128);
  }
  add(m, 1.2, 0xB0, 20, 0);
  add(m, 1.7, 0xB0, 20, 127);
  add(m, 2.2, 0xB0, 20, 64);
  add(m, 1.3, 0xB0, 21, 127);
  add(m, 1.9, 0xB0, 21, 0);
  add(m, 2.3, 0xB0, 21, 40);
  add(m, 2.5, 0xB0, 123, 0);
  add(m, 2.5, 0xB1, 123, 0);
  for (int k = 0; k < 10; ++k) add(m, 2.6 + 0.002 * k, 0x91, 100 - 7 * k, 127 - 12 * k);
  add(m, 3.0, 0x90, 0, 100);
  add(m, 3.1, 0x90, 127, 1);
  add(m, 3.2, 0x90, 64, 127);
  add(m, 3.25, 0x90, 64, 90);  // the same note again while it sounds
  add(m, 3.5, 0xB1, 120, 0);
  add(m, 3.6, 0x80, 0, 0);
  // In MIDI a note-on with velocity 0 is a release, so both forms of note-off occur here.
  add(m, 3.6, 0x90, 127, 0);
  add(m, 3.7, 0x80, 64, 0);
  // Every draw advances this one state, so adding or removing a draw changes all the random notes
  // after it, and with them the fingerprints of this source.
  uint64_t state = 0x5EED;
  for (int k = 0; k < 100; ++k) {
    const double t = 4.0 + 0.03 * k;
    const int channel = below(state, 3);
    const int note = below(state, 128);
    add(m, t, 0x90 | channel, note, 1 + below(state, 127));
    // Notes start 30 ms apart but are held for 5 to 404 ms, so long ones overlap many later ones.
    const double off = t + 0.005 + 0.001 * below(state, 400);
    add(m, off, below(state, 2) == 0 ? 0x80 | channel : 0x90 | channel, note, 0);
    if (k % 9 == 0) add(m, t + 0.001, 0xE0, below(state, 128), below(state, 128));
  }
  // Data bytes 0 and 64 make 64 * 128 = 8192, the centre. The last random release comes before 7.4
  // s, so this follows them all.
  add(m, 7.5, 0xE0, 0, 64);
  add(m, 8.0, 0xB0, 123, 0);
  return m;
}

std::vector<render::ScheduledEvent> stressEvents(double rate) {
  std::vector<TimedMessage> m = stressMessages();
  // The passage is written by theme, not by time, so it needs sorting. The sort must be stable:
  // the three messages at 1.0 s that set the bend range have to stay in the order they were added.
  std::stable_sort(m.begin(), m.end(), [](const TimedMessage& a, const TimedMessage& b) {
    return a.seconds < b.seconds;
  });
  std::vector<render::ScheduledEvent> events;
  for (const TimedMessage& t : m) {
    render::ScheduledEvent e;
    e.frame = render::secondsToFrame(t.seconds, rate);
    std::memcpy(e.bytes, t.bytes, 3);
    events.push_back(e);
  }
  return events;
}

bool sourceEvents(const std::string& source, double rate,
                  std::vector<render::ScheduledEvent>& events, int64_t& musicFrames,
                  std::string& error) {
  if (source == kStressSource) {
    events = stressEvents(rate);
    // The music ends with its last message, the one at 8.0 s; back() relies on the passage never
    // being empty.
    musicFrames = events.back().frame;
    return true;
  }
  const std::string path = std::string(CORVANE_SOURCE_DIR) + "/examples/" + source;
  std::vector<uint8_t> bytes;
  render::Status s = render::readFile(path, size_t{1} << 20, render::ExitCode::input, bytes);
  render::SmfFile file;
  // Parsing is tried only after a good read, so the message below comes from the reader or from
  // the parser, whichever failed.
  if (!s.ok() || !render::parseSmf(bytes.data(), bytes.size(), file, error)) {
    error = path + ": " + (s.ok() ? error : s.message);
    return false;
  }
  events = render::scheduleEvents(file, rate);
  musicFrames = render::secondsToFrame(file.lengthSeconds, rate);
  return true;
}

// FNV-1a over the bytes of every sample, both outputs frame by frame.
struct Fingerprint {
  uint64_t hash = 0xCBF29CE484222325ull;
  void add(float v) {
    uint32_t bits;
    // Hashing the bits rather than the value tells -0.0f from 0.0f. Shifting takes the low byte
    // first whatever the machine's byte order: 1.0f, 0x3F800000, enters as 00, 00, 80, 3F.
    std::memcpy(&bits, &v, sizeof bits);
    for (int b = 0; b < 4; ++b) {
      hash ^= (bits >> (8 * b)) & 0xFF;
      hash *= 0x100000001B3ull;
    }
  }
};

std::string hex(uint64_t v) {
  // Sixteen digits and the terminating zero; the padding keeps leading zeros, so equal hashes are
  // equal as text too.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

}  // namespace

const std::vector<Layout>& digestLayouts() {
  // Static, because each DigestCase keeps a pointer to an element of this vector. The name becomes
  // part of the digest key, so it must be unique and free of spaces.
  static const std::vector<Layout> layouts = {
      {"44k-b17", 44100, 17, false, 0, false},         {"44k-b256", 44100, 256, false, 0, false},
      {"44k-b1024", 44100, 1024, false, 0, false},     {"44k-random", 44100, 1024, true, 7, false},
      {"44k-b256-params", 44100, 256, false, 0, true}, {"48k-b256", 48000, 256, false, 0, false},
      {"96k-random", 96000, 300, true, 11, false},
  };
  return layouts;
}

const std::vector<std::string>& digestSources() {
  static const std::vector<std::string> sources = {"sax_phrase.mid", "brass_stabs.mid",
                                                   "eight_voices.mid", kStressSource};
  return sources;
}

std::vector<DigestCase> allDigestCases() {
  std::vector<DigestCase> cases;
  for (const std::string& source : digestSources()) {
    // The program changes fastest and the source slowest: 4 sources x 7 layouts give 28 runs
    // through the programs.
    for (const Layout& layout : digestLayouts()) {
      for (int program = 0; program < kNumPrograms; ++program) {
        cases.push_back({source, program, &layout});
      }
    }
  }
  return cases;
}

bool renderDigest(const DigestCase& c, Digest& out, std::string& error,
                  const PluginPreparation& prepare) {
  const Layout& layout = *c.layout;
  std::vector<render::ScheduledEvent> events;
  int64_t musicFrames = 0;
  if (!sourceEvents(c.source, layout.sampleRate, events, musicFrames, error)) return false;

  quvVst plugin(&host2400);
  if (prepare) prepare(plugin);
  vst::AEffect* effect = plugin.getAeffect();
  auto dispatch = [effect](int32_t opcode, int32_t index, intptr_t value, float opt) {
    return effect->dispatcher(effect, opcode, index, value, nullptr, opt);
  };
  // Rate and block size are set while the plug-in is still switched off, as VST 2 expects;
  // processing is started last.
  dispatch(vst::effSetSampleRate, 0, 0, static_cast<float>(layout.sampleRate));
  dispatch(vst::effSetBlockSize, 0, layout.blockSize, 0.0f);
  dispatch(vst::effSetProgram, 0, c.program, 0.0f);
  // Set after the program was chosen, so that these values replace the ones it brings.
  if (layout.changedParameters) {
    const float values[6] = {0.3f, 0.85f, 0.1f, 0.9f, 0.45f, 0.2f};
    for (int32_t p = 0; p < 6; ++p) effect->setParameter(effect, p, values[p]);
  }
  dispatch(vst::effMainsChanged, 0, 1, 0.0f);
  dispatch(vst::effStartProcess, 0, 0, 0.0f);

  render::RenderSettings settings;
  settings.sampleRate = layout.sampleRate;
  settings.blockSize = layout.blockSize;
  settings.randomBlocks = layout.randomBlocks;
  settings.seed = layout.seed;
  settings.tailSeconds = kTailSeconds;
  Fingerprint fingerprint;
  int64_t frames = 0;
  // Both channels go in frame by frame, so the hash does not depend on how the output was cut into
  // blocks: the same samples in blocks of 17 or 256 give the same number.
  const render::FrameSink sink = [&](const float* const* channels, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      fingerprint.add(channels[0][i]);
      fingerprint.add(channels[1][i]);
    }
    frames += count;
    return render::Status{};
  };
  render::RenderStats stats;
  render::VstBackend backend(effect);
  const render::Status s =
      render::renderEvents(backend, events, musicFrames, settings, sink, {}, stats);
  // Shut down in the reverse order of the start, before the status is looked at, so a failed
  // render is stopped as well.
  dispatch(vst::effStopProcess, 0, 0, 0.0f);
  dispatch(vst::effMainsChanged, 0, 0, 0.0f);
  if (!s.ok()) {
    error = s.message;
    return false;
  }
  // Written on success only; after a failure the caller's Digest is unchanged.
  out.frames = frames;
  out.hash = fingerprint.hash;
  return true;
}

std::string digestKey(const DigestCase& c) {
  return c.source + " " + std::to_string(c.program) + " " + c.layout->name;
}

std::string digestLine(const DigestCase& c, const Digest& d) {
  return digestKey(c) + " " + std::to_string(d.frames) + " " + hex(d.hash);
}

bool readDigestFile(const std::string& path, std::vector<std::pair<std::string, std::string>>& out,
                    std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string source, program, layout, frames, hash;
    if (!(fields >> source >> program >> layout >> frames >> hash)) {
      error = path + ": a line without five fields: " + line;
      return false;
    }
    // Rebuilds the key exactly as digestKey writes it, for example "stress 3 44k-b17". Pairs are
    // appended in file order, and those read before a bad line stay in `out`.
    out.emplace_back(source + " " + program + " " + layout, frames + " " + hash);
  }
  return true;
}

void runParallel(size_t count, unsigned threads, const std::function<void(size_t)>& work) {
  // The shared counter gives each index to exactly one worker, in no fixed order of completion, so
  // work must bear being called from several threads at once.
  std::atomic<size_t> next{0};
  auto worker = [&]() {
    for (size_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread is a worker too; with threads at 0 or 1 it does
  // everything itself.
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
}

unsigned digestThreads() {
  if (const char* text = std::getenv("CORVANE_TEST_THREADS")) {
    const int n = std::atoi(text);
    // atoi gives 0 for text that is no number, which falls back to the default below.
    if (n > 0) return static_cast<unsigned>(n);
  }
  // Half the processors, at most eight: ctest runs other tests beside these.
  const unsigned half = std::thread::hardware_concurrency() / 2;
  // hardware_concurrency may return 0 when the count is unknown, and one processor halves to 0;
  // both give one thread. 12 processors give 6, 32 give 8.
  return half == 0 ? 1 : (half < 8 ? half : 8);
}

}  // namespace corvane::sound
