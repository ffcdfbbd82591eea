// The CLAP binary interface: the audio-ports and note-ports extensions (which
// ports a plug-in has and which note dialects they speak).
#pragma once

#include <cstddef>
#include <cstdint>

#include "clap/plugin.h"

namespace clap {

// Lays out how a plug-in lists its audio and note ports and how it tells the host that the lists
// changed. Both kinds work alike: the host asks for a count per direction, then has an info struct
// filled for each index. When something changes, the plug-in calls rescan with flags naming what
// to read again. Note ports also settle on a dialect, by matching the host's mask against each
// port's.
constexpr const char* kExtAudioPorts = "clap.audio-ports";
constexpr const char* kExtNotePorts = "clap.note-ports";

constexpr const char* kPortMono = "mono";
constexpr const char* kPortStereo = "stereo";

constexpr uint32_t kAudioPortIsMain = 1;
constexpr uint32_t kAudioPortSupports64Bits = 2;
// Preferring 64-bit makes sense only together with supporting it, so such a port sets 2 | 4 = 6.
constexpr uint32_t kAudioPortPrefers64Bits = 4;
constexpr uint32_t kAudioPortRequiresCommonSampleSize = 8;

struct AudioPortInfo {
  Id id;
  char name[kNameSize];
  uint32_t flags;
  uint32_t channelCount;
  // Four padding bytes precede this pointer: channelCount ends at 268 and the pointer needs a
  // multiple of 8, so it lands at 272. Four more after inPlacePair round 284 up to 288.
  const char* portType;  // kPortMono, kPortStereo, or null / "" for unspecified
  Id inPlacePair;        // kInvalidId when none
};
static_assert(sizeof(AudioPortInfo) == 288);
static_assert(offsetof(AudioPortInfo, name) == 4);
static_assert(offsetof(AudioPortInfo, flags) == 260);
static_assert(offsetof(AudioPortInfo, channelCount) == 264);
static_assert(offsetof(AudioPortInfo, portType) == 272);
static_assert(offsetof(AudioPortInfo, inPlacePair) == 280);

struct PluginAudioPorts {
  // Inputs and outputs are separate lists, each indexed from 0, so an index means nothing without
  // isInput.
  uint32_t (*count)(const Plugin* plugin, bool isInput);
  bool (*get)(const Plugin* plugin, uint32_t index, bool isInput, AudioPortInfo* info);
};
static_assert(sizeof(PluginAudioPorts) == 16);

constexpr uint32_t kAudioPortsRescanNames = 1;
constexpr uint32_t kAudioPortsRescanFlags = 2;
constexpr uint32_t kAudioPortsRescanChannelCount = 4;
constexpr uint32_t kAudioPortsRescanPortType = 8;
constexpr uint32_t kAudioPortsRescanInPlacePair = 16;
constexpr uint32_t kAudioPortsRescanList = 32;

struct HostAudioPorts {
  // Asks about one flag at a time, while rescan accepts several combined.
  bool (*isRescanFlagSupported)(const Host* host, uint32_t flag);
  void (*rescan)(const Host* host, uint32_t flags);
};
static_assert(sizeof(HostAudioPorts) == 16);

// Dialects are bits so a port can offer several: CLAP and MIDI together are 1 | 2 = 3. A
// preference of 1 or 2 then fits, but 3 does not, being two bits.
constexpr uint32_t kNoteDialectClap = 1;
constexpr uint32_t kNoteDialectMidi = 2;
constexpr uint32_t kNoteDialectMidiMpe = 4;
constexpr uint32_t kNoteDialectMidi2 = 8;

struct NotePortInfo {
  Id id;
  uint32_t supportedDialects;
  uint32_t preferredDialect;  // exactly one bit, one of the supported
  char name[kNameSize];
};
static_assert(sizeof(NotePortInfo) == 268 && alignof(NotePortInfo) == 4);
static_assert(offsetof(NotePortInfo, supportedDialects) == 4);
static_assert(offsetof(NotePortInfo, preferredDialect) == 8);
static_assert(offsetof(NotePortInfo, name) == 12);

struct PluginNotePorts {
  uint32_t (*count)(const Plugin* plugin, bool isInput);
  bool (*get)(const Plugin* plugin, uint32_t index, bool isInput, NotePortInfo* info);
};
static_assert(sizeof(PluginNotePorts) == 16);

// The numbering differs from the audio ports: there 1 means names, here 1 means everything and
// names are 2, so the two sets must not be interchanged.
constexpr uint32_t kNotePortsRescanAll = 1;
constexpr uint32_t kNotePortsRescanNames = 2;

struct HostNotePorts {
  uint32_t (*supportedDialects)(const Host* host);
  void (*rescan)(const Host* host, uint32_t flags);
};
static_assert(sizeof(HostNotePorts) == 16);

}  // namespace clap
