// The CLAP binary interface, part three: the events of the core space (notes,
// note expressions, parameter values, modulation and gestures, transport,
// MIDI 1 and 2, sysex) and the event lists both directions use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clap/entry.h"

namespace clap {

struct EventHeader {
  uint32_t size;  // the whole event, header included
  uint32_t time;  // sample offset inside the block
  uint16_t spaceId;
  uint16_t type;
  uint32_t flags;
};
static_assert(sizeof(EventHeader) == 16 && alignof(EventHeader) == 4);
static_assert(offsetof(EventHeader, time) == 4);
static_assert(offsetof(EventHeader, spaceId) == 8);
static_assert(offsetof(EventHeader, type) == 10);
static_assert(offsetof(EventHeader, flags) == 12);

// Events of any other space share type numbers with these but mean something
// else: they are ignored unless the space was registered.
constexpr uint16_t kCoreEventSpace = 0;

constexpr uint32_t kEventIsLive = 1;
constexpr uint32_t kEventDontRecord = 2;

constexpr uint16_t kEventNoteOn = 0;
constexpr uint16_t kEventNoteOff = 1;
constexpr uint16_t kEventNoteChoke = 2;
constexpr uint16_t kEventNoteEnd = 3;
constexpr uint16_t kEventNoteExpression = 4;
constexpr uint16_t kEventParamValue = 5;
constexpr uint16_t kEventParamMod = 6;
constexpr uint16_t kEventParamGestureBegin = 7;
constexpr uint16_t kEventParamGestureEnd = 8;
constexpr uint16_t kEventTransport = 9;
constexpr uint16_t kEventMidi = 10;
constexpr uint16_t kEventMidiSysex = 11;
constexpr uint16_t kEventMidi2 = 12;

// -1 in an address field (note id, port, channel, key) matches any value.
constexpr int32_t kWildcard = -1;

struct EventNote {
  EventHeader header;
  int32_t noteId;
  int16_t portIndex;
  int16_t channel;
  int16_t key;
  double velocity;  // 0..1
};
static_assert(sizeof(EventNote) == 40 && alignof(EventNote) == 8);
static_assert(offsetof(EventNote, noteId) == 16);
static_assert(offsetof(EventNote, portIndex) == 20);
static_assert(offsetof(EventNote, channel) == 22);
static_assert(offsetof(EventNote, key) == 24);
static_assert(offsetof(EventNote, velocity) == 32);

constexpr int32_t kNoteExpressionVolume = 0;
constexpr int32_t kNoteExpressionPan = 1;
constexpr int32_t kNoteExpressionTuning = 2;
constexpr int32_t kNoteExpressionVibrato = 3;
constexpr int32_t kNoteExpressionExpression = 4;
constexpr int32_t kNoteExpressionBrightness = 5;
constexpr int32_t kNoteExpressionPressure = 6;

struct EventNoteExpression {
  EventHeader header;
  int32_t expressionId;
  int32_t noteId;
  int16_t portIndex;
  int16_t channel;
  int16_t key;
  double value;
};
static_assert(sizeof(EventNoteExpression) == 40);
static_assert(offsetof(EventNoteExpression, expressionId) == 16);
static_assert(offsetof(EventNoteExpression, noteId) == 20);
static_assert(offsetof(EventNoteExpression, portIndex) == 24);
static_assert(offsetof(EventNoteExpression, channel) == 26);
static_assert(offsetof(EventNoteExpression, key) == 28);
static_assert(offsetof(EventNoteExpression, value) == 32);

// PARAM_VALUE carries a plain value in `value`, PARAM_MOD an offset in the
// same units: one layout for both.
struct EventParamValue {
  EventHeader header;
  Id paramId;
  void* cookie;  // may be null: the id decides
  int32_t noteId;
  int16_t portIndex;
  int16_t channel;
  int16_t key;
  double value;
};
using EventParamMod = EventParamValue;
static_assert(sizeof(EventParamValue) == 56);
static_assert(offsetof(EventParamValue, paramId) == 16);
static_assert(offsetof(EventParamValue, cookie) == 24);
static_assert(offsetof(EventParamValue, noteId) == 32);
static_assert(offsetof(EventParamValue, portIndex) == 36);
static_assert(offsetof(EventParamValue, channel) == 38);
static_assert(offsetof(EventParamValue, key) == 40);
static_assert(offsetof(EventParamValue, value) == 48);

struct EventParamGesture {
  EventHeader header;
  Id paramId;
};
static_assert(sizeof(EventParamGesture) == 20 && alignof(EventParamGesture) == 4);
static_assert(offsetof(EventParamGesture, paramId) == 16);

// Transport fields are valid only where their flag says so.
constexpr uint32_t kTransportHasTempo = 1;
constexpr uint32_t kTransportHasBeatsTimeline = 2;
constexpr uint32_t kTransportHasSecondsTimeline = 4;
constexpr uint32_t kTransportHasTimeSignature = 8;
constexpr uint32_t kTransportIsPlaying = 16;
constexpr uint32_t kTransportIsRecording = 32;
constexpr uint32_t kTransportIsLoopActive = 64;
constexpr uint32_t kTransportIsWithinPreRoll = 128;

// Beat and second positions in units of 1 / 2^31.
constexpr double kFixedPointFactor = 2147483648.0;

struct EventTransport {
  EventHeader header;
  uint32_t flags;
  int64_t songPosBeats;
  int64_t songPosSeconds;
  double tempo;
  double tempoInc;
  int64_t loopStartBeats;
  int64_t loopEndBeats;
  int64_t loopStartSeconds;
  int64_t loopEndSeconds;
  int64_t barStart;
  int32_t barNumber;
  uint16_t tsigNum;
  uint16_t tsigDenom;
};
static_assert(sizeof(EventTransport) == 104);
static_assert(offsetof(EventTransport, flags) == 16);
static_assert(offsetof(EventTransport, songPosBeats) == 24);
static_assert(offsetof(EventTransport, songPosSeconds) == 32);
static_assert(offsetof(EventTransport, tempo) == 40);
static_assert(offsetof(EventTransport, tempoInc) == 48);
static_assert(offsetof(EventTransport, loopStartBeats) == 56);
static_assert(offsetof(EventTransport, loopEndBeats) == 64);
static_assert(offsetof(EventTransport, loopStartSeconds) == 72);
static_assert(offsetof(EventTransport, loopEndSeconds) == 80);
static_assert(offsetof(EventTransport, barStart) == 88);
static_assert(offsetof(EventTransport, barNumber) == 96);
static_assert(offsetof(EventTransport, tsigNum) == 100);
static_assert(offsetof(EventTransport, tsigDenom) == 102);

struct EventMidi {
  EventHeader header;
  uint16_t portIndex;
  uint8_t data[3];  // status, data 1, data 2
};
static_assert(sizeof(EventMidi) == 24 && alignof(EventMidi) == 4);
static_assert(offsetof(EventMidi, portIndex) == 16);
static_assert(offsetof(EventMidi, data) == 18);

// The payload lives only for the call that delivered it.
struct EventMidiSysex {
  EventHeader header;
  uint16_t portIndex;
  const uint8_t* buffer;
  uint32_t size;
};
static_assert(sizeof(EventMidiSysex) == 40);
static_assert(offsetof(EventMidiSysex, portIndex) == 16);
static_assert(offsetof(EventMidiSysex, buffer) == 24);
static_assert(offsetof(EventMidiSysex, size) == 32);

struct EventMidi2 {
  EventHeader header;
  uint16_t portIndex;
  uint32_t data[4];  // one Universal MIDI Packet
};
static_assert(sizeof(EventMidi2) == 36 && alignof(EventMidi2) == 4);
static_assert(offsetof(EventMidi2, portIndex) == 16);
static_assert(offsetof(EventMidi2, data) == 20);

// Input events arrive sorted by time; the pointers `get` returns live for the
// call only.
struct InputEvents {
  void* ctx;  // the host's own
  uint32_t (*size)(const InputEvents* list);
  const EventHeader* (*get)(const InputEvents* list, uint32_t index);
};
static_assert(sizeof(InputEvents) == 24);
static_assert(offsetof(InputEvents, size) == 8);
static_assert(offsetof(InputEvents, get) == 16);

// try_push copies the event (and a sysex payload) before it returns; false
// means the host had no room.
struct OutputEvents {
  void* ctx;  // the host's own
  bool (*tryPush)(const OutputEvents* list, const EventHeader* event);
};
static_assert(sizeof(OutputEvents) == 16);
static_assert(offsetof(OutputEvents, tryPush) == 8);

}  // namespace clap
