// The CLAP plug-in as a host of any manners but the interface's order of
// calls drives it, through clap_entry and nothing else: activation at rates
// hosts use and some none should, processing switched on and off, reset,
// blocks of any length with event lists of every kind (notes with any ids,
// addresses and velocities, MIDI of any bytes, parameter values and
// modulation of any bit pattern, gestures, transport, sysex, MIDI 2, types
// no one knows, other spaces, wrong sizes, times out of order or past the
// block), flushes, parameter reads and texts both ways into buffers of any
// capacity, and states saved and loaded through streams that move any number
// of bytes a call or fail part-way, their bytes the input's own, a good
// state cut or changed, or a good one. Until a state of the input's bytes is
// accepted every sample must be finite; pushed events must be well formed
// always; every input ends with the recovery check: the factory state
// loaded, a program chosen and a note played must sound finite.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "byte_reader.h"
#include "clap/entry.h"
#include "clap/events.h"
#include "clap/params.h"
#include "clap/plugin.h"
#include "clap/process.h"
#include "clap/state.h"

// Plays a CLAP host whose decisions come from the input bytes, so the same input repeats the same
// run. Each input gets a fresh Session, which creates a plug-in, carries out up to 48 drawn
// operations and ends in recover. The session's active_ and processing_ flags decide which calls
// are allowed at each step. InList, OutList and Streams are the host's side of the callbacks and
// find themselves again through the ctx pointer. A broken rule ends in finding, which aborts the
// process.
extern "C" const clap::PluginEntry clap_entry;

using corvane_fuzz::ByteReader;

namespace {

constexpr int kMaxOperations = 48;
// Limits the samples of the drawn blocks over a whole session, which bounds the time one input can
// take.
constexpr int64_t kFrameBudget = 4096;
constexpr uint32_t kMaxBlock = 2048;
constexpr int kMaxEvents = 48;

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "fuzz_clap: %s\n", what);
  std::abort();
}

// A host that offers nothing: the plug-in must do without its extensions.
const clap::Host* bareHost() {
  // Static, because a plug-in may keep the host pointer for as long as it lives.
  static const clap::Host host = {
      clap::kVersion,
      nullptr,
      "fuzz",
      "",
      "",
      "1",
      [](const clap::Host*, const char*) -> const void* { return nullptr; },
      [](const clap::Host*) {},
      [](const clap::Host*) {},
      [](const clap::Host*) {}};
  return &host;
}

// Receives and checks what the plug-in pushes. A flush has no block, so frames then stays at
// UINT32_MAX and the end-of-block test is off; process sets the real length. The record holds this
// object's address, so a copied or moved list would still report to the old one; the same holds
// for InList and Streams.
struct OutList {
  std::vector<clap::EventHeader> headers;
  uint32_t frames = UINT32_MAX;
  clap::OutputEvents record{
      this, [](const clap::OutputEvents* list, const clap::EventHeader* e) {
        auto* self = static_cast<OutList*>(list->ctx);
        if (e == nullptr || e->size < sizeof(clap::EventHeader) || e->size > 128)
          finding("a pushed event that is no event");
        // Equal times pass; only a step backwards is a finding.
        if (!self->headers.empty() && e->time < self->headers.back().time)
          finding("pushed events out of time order");
        if (self->frames != UINT32_MAX && e->time >= self->frames)
          finding("a pushed event past the block");
        // Only the header is copied, which is enough for the time test on the next event.
        self->headers.push_back(*e);
        return self->headers.size() < 256;
      }};
};

struct InList {
  std::vector<std::vector<uint64_t>> events;  // 8-byte aligned storage
  clap::InputEvents record{
      this,
      [](const clap::InputEvents* list) {
        return static_cast<uint32_t>(static_cast<const InList*>(list->ctx)->events.size());
      },
      [](const clap::InputEvents* list, uint32_t index) -> const clap::EventHeader* {
        const auto* self = static_cast<const InList*>(list->ctx);
        if (index >= self->events.size()) return nullptr;
        return reinterpret_cast<const clap::EventHeader*>(self->events[index].data());
      }};
  void add(const void* event, size_t size) {
    // Whole 64-bit words give the alignment the event structs need. The size is rounded up and one
    // zeroed word added: 104 bytes take 13 + 1 words. Moving the inner vector keeps its heap
    // block, so the event's address stays the same when the outer vector grows.
    std::vector<uint64_t> storage((size + 7) / 8 + 1, 0);
    std::memcpy(storage.data(), event, size);
    events.push_back(std::move(storage));
  }
};

// One byte store that serves as either stream, with short transfers and a failure point. With step
// 3 and failAt 8, a long write is taken as 3, 3 and 2 bytes, and the call after that answers -1.
struct Streams {
  std::vector<uint8_t> bytes;
  size_t position = 0;
  uint64_t step = 0;        // most bytes a call (0: all)
  uint64_t failAt = ~0ull;  // the position where a call answers -1
  clap::OutputStream out{this, [](const clap::OutputStream* s, const void* data, uint64_t size) {
                           auto* self = static_cast<Streams*>(s->ctx);
                           if (self->bytes.size() >= self->failAt) return int64_t{-1};
                           uint64_t n = self->step ? std::min(size, self->step) : size;
                           n = std::min<uint64_t>(n, self->failAt - self->bytes.size());
                           const auto* from = static_cast<const uint8_t*>(data);
                           self->bytes.insert(self->bytes.end(), from, from + n);
                           return static_cast<int64_t>(n);
                         }};
  clap::InputStream in{this, [](const clap::InputStream* s, void* data, uint64_t size) {
                         auto* self = static_cast<Streams*>(s->ctx);
                         if (self->position >= self->failAt) return int64_t{-1};
                         uint64_t n = std::min<uint64_t>(size, self->bytes.size() - self->position);
                         if (self->step) n = std::min(n, self->step);
                         n = std::min<uint64_t>(n, self->failAt - self->position);
                         // At the end of the bytes n is 0, which tells the reader that the stream
                         // is over; the copy is skipped because an empty vector may have no data
                         // pointer.
                         if (n) std::memcpy(data, self->bytes.data() + self->position, n);
                         self->position += n;
                         return static_cast<int64_t>(n);
                       }};
};

double anyDouble(ByteReader& in) {
  const uint64_t bits = in.any<uint64_t>();
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Mostly a value a host sends, sometimes any bit pattern.
double paramValue(ByteReader& in, const clap::ParamInfo& info) {
  // Five of the eight choices fall between the limits and two are the limits themselves. An
  // exhausted reader answers 0, which picks the first case and gives 0.0.
  switch (in.intInRange(0, 7)) {
    case 0:
      return anyDouble(in);
    case 1:
      return info.minValue;
    case 2:
      return info.maxValue;
    default:
      return info.minValue + (info.maxValue - info.minValue) * in.unit();
  }
}

class Session {
 public:
  // Extensions are asked for only after init, as CLAP requires. The reader is held by reference
  // and has to outlive the session.
  Session(const clap::PluginFactory& factory, ByteReader& in) : in_(in) {
    plugin_ = factory.createPlugin(&factory, bareHost(), "org.quv.corvane");
    if (plugin_ == nullptr || !plugin_->init(plugin_)) finding("no plug-in");
    params_ =
        static_cast<const clap::PluginParams*>(plugin_->getExtension(plugin_, clap::kExtParams));
    state_ = static_cast<const clap::PluginState*>(plugin_->getExtension(plugin_, clap::kExtState));
    for (uint32_t k = 0; k < params_->count(plugin_); ++k) {
      clap::ParamInfo info{};
      if (params_->getInfo(plugin_, k, &info)) infos_.push_back(info);
    }
  }
  // CLAP wants processing stopped before deactivation, and deactivation before destruction.
  ~Session() {
    if (processing_) plugin_->stopProcessing(plugin_);
    if (active_) plugin_->deactivate(plugin_);
    plugin_->destroy(plugin_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void run(const std::vector<uint8_t>& factoryState);

 private:
  void activate();
  void process(uint32_t frames, bool fuzzed);
  void addEvent(InList& list, uint32_t frames);
  void flush();
  void readParams();
  void saveState();
  void loadState(const std::vector<uint8_t>& factoryState);
  void recover(const std::vector<uint8_t>& factoryState);
  // One draw in sixteen gives an id of any bits. The empty list is tested first because size() - 1
  // would wrap around there.
  clap::Id anyId() {
    if (infos_.empty() || in_.intInRange(0, 15) == 0) return in_.any<uint32_t>();
    return infos_[in_.intInRange<size_t>(0, infos_.size() - 1)].id;
  }

  ByteReader& in_;
  const clap::Plugin* plugin_ = nullptr;
  const clap::PluginParams* params_ = nullptr;
  const clap::PluginState* state_ = nullptr;
  std::vector<clap::ParamInfo> infos_;
  bool active_ = false;
  bool processing_ = false;
  // True once the plug-in has accepted state bytes other than the factory's. process then skips
  // its test for finite samples until recover clears the flag.
  bool damaged_ = false;
  uint32_t maxFrames_ = 0;
  // Samples processed so far in this session: both the steady time given to the plug-in and the
  // count held against kFrameBudget.
  int64_t frames_ = 0;
  // Counts attempts, refused ones included, so run stops at three whatever the plug-in answers.
  // The activation in recover is not counted.
  int rateChanges_ = 0;
  int loads_ = 0;
  std::vector<float> left_, right_;
};

// One activation in eight uses a rate of any bit pattern, NaN and negative values included. The
// plug-in may refuse it; active_ then stays false and no block can be processed.
void Session::activate() {
  static const double kRates[] = {44100.0, 48000.0, 96000.0, 22050.0, 8000.0, 384000.0};
  double rate = kRates[in_.intInRange<size_t>(0, std::size(kRates) - 1)];
  if (in_.intInRange(0, 7) == 0) rate = anyDouble(in_);
  maxFrames_ = in_.intInRange<uint32_t>(1, kMaxBlock);
  active_ = plugin_->activate(plugin_, rate, 1, maxFrames_);
  ++rateChanges_;
}

// Appends one drawn event. frames must be at least 1, since frames - 1 would wrap at 0; a flush
// passes 1, so its regular events all have time 0.
void Session::addEvent(InList& list, uint32_t frames) {
  const uint32_t time =
      in_.intInRange(0, 15) == 0 ? in_.any<uint32_t>() : in_.intInRange<uint32_t>(0, frames - 1);
  const uint16_t space = in_.intInRange(0, 31) == 0 ? in_.any<uint16_t>() : 0;
  const uint16_t type = static_cast<uint16_t>(in_.intInRange(0, 13));
  union {
    clap::EventNote note;
    clap::EventNoteExpression expression;
    clap::EventParamValue param;
    clap::EventParamGesture gesture;
    clap::EventTransport transport;
    clap::EventMidi midi;
    clap::EventMidiSysex sysex;
    clap::EventMidi2 midi2;
    unsigned char bytes[104];
  } event{};
  // The input fills the whole union first, so a field not set below keeps arbitrary bytes.
  for (unsigned char& b : event.bytes) b = in_.any<uint8_t>();
  static const uint8_t sysexBytes[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  uint32_t size = sizeof(clap::EventHeader);
  switch (type) {
    case clap::kEventNoteOn:
    case clap::kEventNoteOff:
    case clap::kEventNoteChoke:
    case clap::kEventNoteEnd:
      size = sizeof(clap::EventNote);
      if (in_.flag()) {
        event.note.portIndex = static_cast<int16_t>(in_.intInRange(-1, 1));
        event.note.channel = static_cast<int16_t>(in_.intInRange(-1, 16));
        event.note.key = static_cast<int16_t>(in_.intInRange(-1, 128));
        event.note.noteId = in_.intInRange(-1, 20);
        event.note.velocity = in_.unit();
      }
      break;
    case clap::kEventNoteExpression:
      size = sizeof(clap::EventNoteExpression);
      break;
    case clap::kEventParamValue:
    case clap::kEventParamMod: {
      size = sizeof(clap::EventParamValue);
      event.param.paramId = anyId();
      const clap::ParamInfo* info = nullptr;
      for (const clap::ParamInfo& i : infos_)
        if (i.id == event.param.paramId) info = &i;
      // For an id that is not listed info stays null, and the value keeps the raw bits from the
      // fill.
      if (info != nullptr && in_.flag()) event.param.value = paramValue(in_, *info);
      if (in_.flag()) event.param.cookie = nullptr;
      break;
    }
    case clap::kEventParamGestureBegin:
    case clap::kEventParamGestureEnd:
      size = sizeof(clap::EventParamGesture);
      break;
    case clap::kEventTransport:
      size = sizeof(clap::EventTransport);
      break;
    case clap::kEventMidi:
      size = sizeof(clap::EventMidi);
      if (in_.flag()) event.midi.portIndex = 0;
      break;
    case clap::kEventMidiSysex:
      size = sizeof(clap::EventMidiSysex);
      // The pointer has to be replaced in either case, because the fill left arbitrary bits in it.
      // A null buffer may still come with a size other than zero.
      event.sysex.buffer = in_.flag() ? sysexBytes : nullptr;
      event.sysex.size = event.sysex.buffer ? sizeof sysexBytes : in_.any<uint8_t>();
      break;
    case clap::kEventMidi2:
      size = sizeof(clap::EventMidi2);
      break;
    default:
      // The draw ends at 80 so that, with the 16-byte header, the size is at most 96 of the
      // union's 104 bytes.
      size = sizeof(clap::EventHeader) + in_.intInRange<uint32_t>(0, 80);
  }
  // Now and then a size no host should state.
  if (in_.intInRange(0, 31) == 0) size = in_.intInRange<uint32_t>(0, sizeof event.bytes);
  // Written last because the fill covered these bytes too. Each CLAP event begins with its header,
  // so writing it through note serves every type.
  event.note.header = {size, time, space, type, in_.any<uint32_t>()};
  // The whole union is copied whatever size the header states, so a stated size up to 104 has
  // memory behind it.
  list.add(event.bytes, sizeof event.bytes);
}

// Runs one block of 1 to maxFrames_ samples, with processing already started. A fuzzed block draws
// its events; the other kind holds a single note-on for key 60.
void Session::process(uint32_t frames, bool fuzzed) {
  InList list;
  const int count = fuzzed ? in_.intInRange(0, kMaxEvents) : 0;
  for (int k = 0; k < count; ++k) addEvent(list, frames);
  if (!fuzzed) {
    clap::EventNote note{};
    note.header = {sizeof note, 0, clap::kCoreEventSpace, clap::kEventNoteOn, 0};
    note.key = 60;
    note.noteId = 1;
    note.velocity = 0.8;
    list.add(&note, sizeof note);
  }
  // A sample the plug-in leaves unwritten stays NaN and is caught by the same test as a bad one.
  left_.assign(frames, std::nanf(""));
  right_.assign(frames, std::nanf(""));
  float* channels[2] = {left_.data(), right_.data()};
  clap::AudioBuffer output{channels, nullptr, 2, 0, 0};
  OutList out;
  out.frames = frames;
  clap::Process call{};
  call.steadyTime = frames_;
  call.framesCount = frames;
  call.audioOutputs = &output;
  call.audioOutputsCount = 1;
  call.inEvents = &list.record;
  call.outEvents = &out.record;
  plugin_->process(plugin_, &call);
  frames_ += frames;
  // The frame count has already moved on, so the steady time stays right for a damaged session
  // too.
  if (damaged_) return;
  for (uint32_t f = 0; f < frames; ++f)
    if (!std::isfinite(left_[f]) || !std::isfinite(right_[f]))
      finding("a sample that is not finite (or not written)");
}

void Session::flush() {
  InList list;
  const int count = in_.intInRange(0, 8);
  for (int k = 0; k < count; ++k) addEvent(list, 1);
  OutList out;
  params_->flush(plugin_, &list.record, &out.record);
}

void Session::readParams() {
  for (const clap::ParamInfo& info : infos_) {
    double value = 0.0;
    if (!params_->getValue(plugin_, info.id, &value)) finding("get_value of a listed parameter");
    // Written as a negated range test so that NaN, for which both comparisons are false, counts as
    // outside.
    if (!(value >= info.minValue && value <= info.maxValue)) finding("a value outside its range");
  }
  char text[80];
  // Capacity stops at 64 while text has 80 bytes, so text[capacity] is always inside the array. It
  // still holds its 'x' unless the plug-in wrote past the capacity it was given.
  const uint32_t capacity = in_.intInRange<uint32_t>(0, 64);
  std::memset(text, 'x', sizeof text);
  const clap::Id id = anyId();
  const double value = infos_.empty() ? anyDouble(in_) : paramValue(in_, infos_[0]);
  if (params_->valueToText(plugin_, id, value, text, capacity)) {
    if (capacity == 0 || std::memchr(text, 0, capacity) == nullptr) finding("an unterminated text");
  }
  if (text[capacity] != 'x') finding("a text written past its buffer");
  std::vector<uint8_t> typed = in_.bytes(in_.intInRange<size_t>(0, 40));
  // Ends the string whatever bytes were drawn; a zero among them ends it sooner.
  typed.push_back(0);
  double back = 0.0;
  params_->textToValue(plugin_, id, reinterpret_cast<const char*>(typed.data()), &back);
}

// The result is ignored, since a save into a stream that fails part-way may rightly report
// failure. What counts is that the plug-in copes with writes of 1 to 9 bytes, or of full length
// when step is 0.
void Session::saveState() {
  Streams streams;
  streams.step = in_.intInRange<uint64_t>(0, 9);
  if (in_.intInRange(0, 3) == 0) streams.failAt = in_.intInRange<uint64_t>(0, 8000);
  state_->save(plugin_, &streams.out);
}

void Session::loadState(const std::vector<uint8_t>& factoryState) {
  Streams streams;
  switch (in_.intInRange(0, 3)) {
    case 0:
      streams.bytes = in_.bytes(in_.intInRange<size_t>(0, 8000));
      break;
    case 1:  // the good state, cut
      // The cut may fall anywhere from 0 to the full length, so this case can also yield the whole
      // good state.
      streams.bytes.assign(
          factoryState.begin(),
          factoryState.begin() +
              in_.intInRange<ptrdiff_t>(0, static_cast<ptrdiff_t>(factoryState.size())));
      break;
    case 2: {  // the good state with a few bytes changed
      streams.bytes = factoryState;
      const int changes = in_.intInRange(1, 4);
      for (int k = 0; k < changes; ++k)
        streams.bytes[in_.intInRange<size_t>(0, streams.bytes.size() - 1)] = in_.any<uint8_t>();
      break;
    }
    default:
      streams.bytes = factoryState;
  }
  streams.step = in_.intInRange<uint64_t>(0, 9);
  if (in_.intInRange(0, 7) == 0) streams.failAt = in_.intInRange<uint64_t>(0, 8000);
  const bool taken = state_->load(plugin_, &streams.in);
  // The bytes are compared, not the case chosen, because a full-length cut or a byte replaced by
  // its own value is still the factory state.
  if (taken && streams.bytes != factoryState) damaged_ = true;
  ++loads_;
}

void Session::run(const std::vector<uint8_t>& factoryState) {
  // Ends with the input's last byte; from there on each draw would be 0 and only the first case
  // would run.
  for (int op = 0; op < kMaxOperations && in_.remaining() > 0; ++op) {
    switch (in_.intInRange(0, 9)) {
      case 0:
        // One choice serves both directions: it activates an inactive plug-in and deactivates an
        // active one, the latter only when processing has stopped. After three attempts an
        // inactive plug-in stays so until recover.
        if (!active_ && rateChanges_ < 3)
          activate();
        else if (active_ && !processing_) {
          plugin_->deactivate(plugin_);
          active_ = false;
        }
        break;
      case 1:
        if (active_ && !processing_)
          processing_ = plugin_->startProcessing(plugin_);
        else if (processing_) {
          plugin_->stopProcessing(plugin_);
          processing_ = false;
        }
        break;
      case 2:
        if (active_) plugin_->reset(plugin_);
        break;
      case 3:
      case 4:
      case 5:
        if (processing_) {
          const uint32_t frames = in_.intInRange<uint32_t>(1, maxFrames_);
          // Leaves the switch only, so other operations may follow. At 4000 frames a block of 200
          // would reach 4200 and is skipped, while one of 96 still fits.
          if (frames_ + frames > kFrameBudget) break;
          process(frames, true);
        }
        break;
      case 6:
        if (!processing_) flush();
        break;
      case 7:
        readParams();
        break;
      case 8:
        saveState();
        break;
      default:
        if (loads_ < 3) loadState(factoryState);
    }
  }
  recover(factoryState);
}

// Whatever the input did, the factory state, a program and a note must sound
// finite again.
void Session::recover(const std::vector<uint8_t>& factoryState) {
  if (processing_) {
    plugin_->stopProcessing(plugin_);
    processing_ = false;
  }
  // With the default step and failAt this stream neither shortens a read before its end nor fails,
  // so a refusal is the plug-in's own.
  Streams streams;
  streams.bytes = factoryState;
  if (!state_->load(plugin_, &streams.in)) finding("the factory state refused");
  // Cleared before the blocks below, so their samples are tested again.
  damaged_ = false;
  // A plug-in that is still active keeps the rate and block length the input gave it, so recovery
  // is also tried at unusual rates.
  if (!active_) {
    active_ = plugin_->activate(plugin_, 44100.0, 1, kMaxBlock);
    maxFrames_ = kMaxBlock;
    if (!active_) finding("no activation at 44.1 kHz");
  }
  plugin_->reset(plugin_);
  InList program;
  clap::EventParamValue event{};
  event.header = {sizeof event, 0, clap::kCoreEventSpace, clap::kEventParamValue, 0};
  event.paramId = infos_.front().id;  // the program
  event.value = 3.0;
  program.add(&event, sizeof event);
  OutList out;
  params_->flush(plugin_, &program.record, &out.record);
  processing_ = plugin_->startProcessing(plugin_);
  if (!processing_) finding("processing refused");
  // maxFrames_ may be as small as 1, hence the minimum. Each of the two calls sends the same
  // note-on, so the second block starts the key again while it is held.
  process(std::min<uint32_t>(maxFrames_, 1024), false);
  process(std::min<uint32_t>(maxFrames_, 1024), false);
}

const clap::PluginFactory& factory() {
  // The entry is initialised once for the whole process, and every session shares this factory.
  static const clap::PluginFactory* made = [] {
    clap_entry.init("fuzz");
    return static_cast<const clap::PluginFactory*>(clap_entry.getFactory(clap::kPluginFactoryId));
  }();
  if (made == nullptr) finding("no factory");
  return *made;
}

// Saved from a plug-in that has been initialised but neither activated nor changed, then kept for
// every later input. loadState derives its cut and altered states from these bytes, and recover
// loads them whole.
const std::vector<uint8_t>& factoryState() {
  static const std::vector<uint8_t> bytes = [] {
    const clap::PluginFactory& f = factory();
    const clap::Plugin* plugin = f.createPlugin(&f, bareHost(), "org.quv.corvane");
    plugin->init(plugin);
    const auto* state =
        static_cast<const clap::PluginState*>(plugin->getExtension(plugin, clap::kExtState));
    Streams streams;
    state->save(plugin, &streams.out);
    plugin->destroy(plugin);
    return streams.bytes;
  }();
  return bytes;
}

}  // namespace

// The session refers to the reader, so the reader is declared first and destroyed last. The
// plug-in is destroyed on return, so its instance does not carry over to the next input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  Session session(factory(), in);
  session.run(factoryState());
  return 0;
}
