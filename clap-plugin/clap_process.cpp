// Blocks and events: CLAP's notes become the MIDI notes the instrument plays
// (velocity 0..1 as MIDI's 1..127, note-off and choke as MIDI's note-off of
// every note they address), MIDI events pass as they come, parameter values
// and program selections act at their frames through the instrument's block
// cutting. Out go the ends of notes (NOTE_END with the note's own id), the
// editor's gestures and values, and the values a program change or a
// controller moved.
#include <algorithm>
#include <cmath>

#include "clap-plugin/clap_instrument.h"
#include "clap/process.h"
#include "engine/midi_codes.h"

namespace corvane {

namespace {

constexpr int16_t kOurPort = 0;
constexpr uint8_t kModulationDepthController = 20;
constexpr uint8_t kAttackController = 21;

// MIDI's velocity for a CLAP one: 0..1 in steps of 1/127, and never 0, which
// MIDI reads as a note-off (a CLAP note-on of velocity 0 is a note).
int32_t midiVelocity(double velocity) {
  if (!(velocity > 0.0)) return 1;
  return static_cast<int32_t>(std::clamp(std::lround(velocity * 127.0), 1L, 127L));
}

bool pushEvent(const clap::OutputEvents* out, const clap::EventHeader& header) {
  return out != nullptr && out->tryPush != nullptr && out->tryPush(out, &header);
}

clap::EventHeader outHeader(uint16_t type, uint32_t size, uint32_t time, uint32_t flags = 0) {
  return clap::EventHeader{size, time, clap::kCoreEventSpace, type, flags};
}

// A CLAP MIDI event is one whole message: a status byte, then data bytes of
// seven bits each. Anything else (running status, a data byte with its top
// bit set) is no message the host meant, and is dropped.
bool wellFormedMidi(const uint8_t (&data)[3]) {
  const uint8_t status = data[0];
  if (status < 0x80) return false;
  if (status >= 0xF0) return true;  // system messages: the instrument ignores them
  const bool oneDataByte = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0;
  return data[1] < 0x80 && (oneDataByte || data[2] < 0x80);
}

bool changesValues(uint8_t status, uint8_t data1) {
  return (status & 0xF0) == kController &&
         (data1 == kModulationDepthController || data1 == kAttackController);
}

}  // namespace

bool ClapInstrument::queueNoteEvent(const clap::EventNote& note, uint32_t frame) {
  const auto at = static_cast<int32_t>(frame);
  if (note.header.type == clap::kEventNoteOn) {
    // A note-on names its port, channel and key; anything else is no note.
    if (note.portIndex != kOurPort || note.channel < 0 || note.channel > 15 || note.key < 0 ||
        note.key > 127)
      return false;
    if (queueNote(at, true, note.channel, note.key, midiVelocity(note.velocity)))
      trackNote(notes_, {note.portIndex, note.channel, note.key, note.noteId});
    return false;
  }
  // Off and choke reach every playing note they address, and no other: the
  // instrument's voices know keys only, so a key's note-off would end notes
  // of other ids too.
  for (int k = 0; k < notes_.count; ++k) {
    const TrackedNote& playing = notes_.notes[k];
    if (noteMatches(playing, note.portIndex, note.channel, note.key, note.noteId))
      queueNote(at, false, playing.channel, playing.key, 0);
  }
  return false;
}

bool ClapInstrument::applyParamValue(const clap::EventParamValue& event, uint32_t frame,
                                     bool inBlock) {
  if (!std::isfinite(event.value)) return false;
  if (event.paramId == kProgramParamId) {
    const double whole = std::floor(event.value);
    if (whole < 0.0 || whole >= programCount()) return false;
    const auto program = static_cast<int32_t>(whole);
    if (inBlock)
      queueProgram(static_cast<int32_t>(frame), program);
    else
      selectProgram(program);
    return true;
  }
  if (event.paramId >= static_cast<clap::Id>(parameterCount())) return false;
  const auto index = static_cast<int32_t>(event.paramId);
  const float value = clampToUnit(static_cast<float>(event.value));
  // The host knows this value: it is not told back.
  toldValues_[index] = value;
  if (inBlock)
    queueParameter(static_cast<int32_t>(frame), index, value);
  else
    setParameter(index, value);
  return false;
}

bool ClapInstrument::queueEvent(const clap::EventHeader& header, uint32_t frame) {
  if (header.spaceId != clap::kCoreEventSpace) return false;
  switch (header.type) {
    case clap::kEventNoteOn:
    case clap::kEventNoteOff:
    case clap::kEventNoteChoke:
      if (header.size < sizeof(clap::EventNote)) return false;
      return queueNoteEvent(reinterpret_cast<const clap::EventNote&>(header), frame);
    case clap::kEventParamValue:
      if (header.size < sizeof(clap::EventParamValue)) return false;
      return applyParamValue(reinterpret_cast<const clap::EventParamValue&>(header), frame, true);
    case clap::kEventMidi: {
      if (header.size < sizeof(clap::EventMidi)) return false;
      const auto& midi = reinterpret_cast<const clap::EventMidi&>(header);
      if (midi.portIndex != kOurPort || !wellFormedMidi(midi.data)) return false;
      const uint8_t status = midi.data[0];
      if (!queueMidi(static_cast<int32_t>(frame), status, midi.data[1], midi.data[2])) return false;
      if ((status & 0xF0) == kNoteOn && midi.data[2] != 0)
        trackNote(notes_, {kOurPort, static_cast<int16_t>(status & 0x0F),
                           static_cast<int16_t>(midi.data[1]), clap::kWildcard});
      return changesValues(status, midi.data[1]);
    }
    default:
      // Expressions, modulation, transport, sysex and MIDI 2 do not reach a
      // sound that has no use for them.
      return false;
  }
}

clap::ProcessStatus ClapInstrument::process(const clap::Process& call) {
  if (!processing_) return clap::kProcessError;
  noteAudioThread();
  const uint32_t frames = call.framesCount;
  float* outputs[2] = {nullptr, nullptr};
  if (call.audioOutputsCount > 0 && call.audioOutputs != nullptr) {
    const clap::AudioBuffer& port = call.audioOutputs[0];
    for (uint32_t c = 0; c < 2 && c < port.channelCount && port.data32 != nullptr; ++c)
      outputs[c] = port.data32[c];
  }

  const clap::InputEvents* in = call.inEvents;
  const uint32_t count = in != nullptr && in->size != nullptr ? in->size(in) : 0;
  // Each note-off may become one per playing note it addresses.
  reserveEvents(static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX / 2)) + notes_.count);
  bool valuesMoved = false;
  for (uint32_t k = 0; k < count; ++k) {
    const clap::EventHeader* header = in->get(in, k);
    if (header == nullptr || header->size < sizeof(clap::EventHeader)) continue;
    valuesMoved |= queueEvent(*header, std::min(header->time, frames));
  }
  Instrument::process(outputs, static_cast<int32_t>(std::min<uint32_t>(frames, INT32_MAX)));

  // Channels past the two the instrument writes, and other ports, are silent.
  for (uint32_t p = 0; p < call.audioOutputsCount && call.audioOutputs != nullptr; ++p) {
    const clap::AudioBuffer& port = call.audioOutputs[p];
    for (uint32_t c = p == 0 ? 2 : 0; c < port.channelCount && port.data32 != nullptr; ++c)
      if (port.data32[c] != nullptr) std::fill(port.data32[c], port.data32[c] + frames, 0.0f);
  }

  const uint32_t last = frames > 0 ? frames - 1 : 0;
  pushEdits(call.outEvents, 0);
  pushNoteEnds(call.outEvents, last);
  if (valuesMoved) pushMovedValues(call.outEvents, last);
  return clap::kProcessContinue;
}

void ClapInstrument::flush(const clap::InputEvents* in, const clap::OutputEvents* out) {
  const uint32_t count = in != nullptr && in->size != nullptr ? in->size(in) : 0;
  bool valuesMoved = false;
  for (uint32_t k = 0; k < count; ++k) {
    const clap::EventHeader* header = in->get(in, k);
    if (header == nullptr || header->spaceId != clap::kCoreEventSpace ||
        header->type != clap::kEventParamValue || header->size < sizeof(clap::EventParamValue))
      continue;
    valuesMoved |=
        applyParamValue(reinterpret_cast<const clap::EventParamValue&>(*header), 0, false);
  }
  pushEdits(out, 0);
  if (valuesMoved) pushMovedValues(out, 0);
}

void ClapInstrument::pushNoteEnds(const clap::OutputEvents* out, uint32_t time) {
  takeEndedNotes(
      notes_, [this](int16_t key) { return noteSounding(key); },
      [&](const TrackedNote& note) {
        clap::EventNote end{};
        end.header = outHeader(clap::kEventNoteEnd, sizeof end, time);
        end.noteId = note.noteId;
        end.portIndex = note.port;
        end.channel = note.channel;
        end.key = note.key;
        pushEvent(out, end.header);
      });
}

// After a program change or a controller that writes the current program,
// the host hears the values that moved, as if the user had set them.
void ClapInstrument::pushMovedValues(const clap::OutputEvents* out, uint32_t time) {
  char text[kHostTextSize];
  for (int32_t k = 0; k < parameterCount() && k < kNumParameters; ++k) {
    const float value = clampToUnit(readValue(k, text));
    if (value == toldValues_[k]) continue;
    clap::EventParamValue event{};
    event.header = outHeader(clap::kEventParamValue, sizeof event, time, clap::kEventDontRecord);
    event.paramId = static_cast<clap::Id>(k);
    event.noteId = clap::kWildcard;
    event.portIndex = event.channel = event.key = -1;
    event.value = value;
    if (pushEvent(out, event.header)) toldValues_[k] = value;
  }
}

// Edits wait in the queue until the host takes them, in their order.
void ClapInstrument::pushEdits(const clap::OutputEvents* out, uint32_t time) {
  Edit edit{};
  while (edits_.peek(edit)) {
    const auto id = static_cast<clap::Id>(edit.index);
    bool taken = false;
    if (edit.kind == EditKind::value) {
      clap::EventParamValue event{};
      event.header = outHeader(clap::kEventParamValue, sizeof event, time, clap::kEventIsLive);
      event.paramId = id;
      event.noteId = clap::kWildcard;
      event.portIndex = event.channel = event.key = -1;
      event.value = edit.value;
      taken = pushEvent(out, event.header);
      if (taken && edit.index >= 0 && edit.index < kNumParameters)
        toldValues_[edit.index] = edit.value;
    } else {
      clap::EventParamGesture event{};
      const uint16_t type = edit.kind == EditKind::begin ? clap::kEventParamGestureBegin
                                                         : clap::kEventParamGestureEnd;
      event.header = outHeader(type, sizeof event, time, clap::kEventIsLive);
      event.paramId = id;
      taken = pushEvent(out, event.header);
    }
    if (!taken) return;
    edits_.drop();
  }
}

void ClapInstrument::rememberValues() {
  char text[kHostTextSize];
  for (int32_t k = 0; k < parameterCount() && k < kNumParameters; ++k)
    toldValues_[k] = clampToUnit(readValue(k, text));
}

// The editor's notes come on the user-interface thread: its edits wait for
// the next process or flush (the host is asked for a flush), and a change of
// the whole program (the sound-design file) makes the host read every value
// and text again.
void ClapInstrument::noteToHost(HostNote note, int32_t index, float value) {
  switch (note) {
    case HostNote::beginEdit:
      edits_.put({EditKind::begin, index, value});
      break;
    case HostNote::automate:
      edits_.put({EditKind::value, index, value});
      break;
    case HostNote::endEdit:
      edits_.put({EditKind::end, index, value});
      break;
    case HostNote::updateDisplay:
      if (hostExtensions_.params != nullptr)
        hostExtensions_.params->rescan(host_, clap::kParamRescanValues | clap::kParamRescanText);
      if (hostExtensions_.state != nullptr) hostExtensions_.state->markDirty(host_);
      return;
  }
  if (!processing_ && hostExtensions_.params != nullptr)
    hostExtensions_.params->requestFlush(host_);
}

}  // namespace corvane
