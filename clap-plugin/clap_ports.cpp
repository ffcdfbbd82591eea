// What the instrument has to connect: no audio input, one stereo output, one
// note input that takes CLAP notes (preferred) and MIDI; and its voices.
#include <cstdio>

#include "clap-plugin/clap_instrument.h"
#include "clap-plugin/extensions.h"
#include "engine/engine.h"

namespace corvane {

namespace {

uint32_t audioPortCount(const clap::Plugin*, bool isInput) { return isInput ? 0 : 1; }

// The count callback answers 1 for outputs and 0 for inputs, so index 0 on the output side is the
// one query that succeeds.
bool audioPortInfo(const clap::Plugin*, uint32_t index, bool isInput, clap::AudioPortInfo* info) {
  if (isInput || index != 0 || info == nullptr) return false;
  *info = clap::AudioPortInfo{};
  info->id = 0;
  std::snprintf(info->name, sizeof info->name, "%s", "Output");
  info->flags = clap::kAudioPortIsMain;
  info->channelCount = 2;
  info->portType = clap::kPortStereo;
  // There is no input port whose buffer the output could share, hence the invalid id.
  info->inPlacePair = clap::kInvalidId;
  return true;
}

uint32_t notePortCount(const clap::Plugin*, bool isInput) { return isInput ? 1 : 0; }

bool notePortInfo(const clap::Plugin*, uint32_t index, bool isInput, clap::NotePortInfo* info) {
  if (!isInput || index != 0 || info == nullptr) return false;
  *info = clap::NotePortInfo{};
  info->id = 0;
  // Both dialects end in the same note table, but a MIDI note is tracked with a wildcard id while
  // a CLAP note keeps the host's own, so its end can be matched exactly.
  info->supportedDialects = clap::kNoteDialectClap | clap::kNoteDialectMidi;
  info->preferredDialect = clap::kNoteDialectClap;
  std::snprintf(info->name, sizeof info->name, "%s", "Notes");
  return true;
}

bool voiceInfo(const clap::Plugin*, clap::VoiceInfo* info) {
  if (info == nullptr) return false;
  *info = clap::VoiceInfo{kNumVoices, kNumVoices, 0};
  return true;
}

}  // namespace

const clap::PluginAudioPorts kAudioPortsTable = {audioPortCount, audioPortInfo};
const clap::PluginNotePorts kNotePortsTable = {notePortCount, notePortInfo};
const clap::PluginVoiceInfo kVoiceInfoTable = {voiceInfo};

}  // namespace corvane
