// The fixed core record inside the plug-in object: descriptor header, host
// facing state, MIDI channel state, editor state and the engine it owns.
#pragma once

#include <cstdint>

namespace corvane {

struct Engine;
struct PluginCore;

// What the shell keeps per MIDI channel from the stream. Only channel 1's
// record reaches the engine.
struct MidiChannelState {
  uint8_t noteVelocity[128];  // velocity of the last note-on; 0 when not held
  float volume;               // controller 7 / 127
  float expression;           // controller 11 / 127
  float firstOutputGain;      // pan (controller 10)
  float secondOutputGain;
  float bendFactor;           // 1.0 at centre
  float bendRange;            // ratio at full bend
  int8_t rpnLsb;              // controller 100
  int8_t rpnMsb;              // controller 101
};

// Sets the defaults every channel starts with.
void resetMidiChannel(MidiChannelState& channel);

// Editor control types.
enum GuiControlType : int8_t {
  kKnob = 7,
  kLabel = 8,
};

constexpr uint32_t styleCallback = 1u << 0;
constexpr uint32_t styleBold = 1u << 24;
constexpr uint32_t styleItalic = 1u << 25;
constexpr uint32_t styleUnderline = 1u << 26;
constexpr uint32_t styleStrikeOut = 1u << 27;

using Colour = uint32_t;  // 0x00BBGGRR, as Win32 COLORREF

// One editor control; the editor walks them as a singly linked list.
struct GuiControl {
  int8_t type;         // negative: not drawn
  int8_t fontHeight;   // layout units; 0: a knob shows no value text
  uint8_t changed;     // 1: draw at the next partial repaint
  const char* text;
  uint32_t style;
  int32_t x, y, width, height;
  Colour fillColour;
  Colour accentColour;
  int32_t paramIndex;
  int32_t range;       // knob travel in pixels; 0 = three widths
  float value;
  GuiControl* next;
};

constexpr int kNumControls = 14;

// The editor's callback for presses, releases and drops on callback controls.
using ControlCallback = void (*)(PluginCore* core, int32_t paramIndex, uint32_t message,
                                 PluginCore* sameCore);

// Message code of a left-button release (Win32's WM_LBUTTONUP), the one the
// sound-design loader answers.
constexpr uint32_t kMessageLeftButtonUp = 0x0202;

struct PluginCore {
  // Descriptor header.
  int32_t uniqueId;
  int32_t vendorVersion;
  int32_t capabilities;  // bit 0 receiveVstEvents, bit 1 receiveVstMidiEvent, bit 2 editor
  int32_t numPrograms;
  int32_t numParams;
  int32_t currentProgramNumber;
  uint8_t numInputs;
  uint8_t numOutputs;
  uint8_t vendorStringLength;
  uint8_t productStringLength;
  uint8_t paramStringLength;
  uint8_t isSynth;
  uint8_t programChunks;
  const char* modulePath;  // full file name of the plug-in library
  // Host-facing state.
  char droppedFilePath[260];
  const char* const* strings;  // effect name, vendor, product, then (name, label) x 6
  float sampleRate;
  float inverseSampleRate;
  int32_t blockSize;
  MidiChannelState midiChannels[16];
  float* paramCache;  // one per parameter
  Engine* engine;
  // Editor state.
  Colour frameColour;
  Colour backgroundColour;
  void* editorWindow;  // HWND of the open editor, null when closed
  int32_t editorWidth;
  int32_t editorHeight;
  float editorScale;
  GuiControl* controlList;
  ControlCallback controlCallback;
  int32_t fullRepaintCount;
  // The shell object that owns this core (the callback reaches the shell's
  // update handshake through it). Opaque to the engine.
  void* owner;
};

constexpr int kNumStrings = 15;
// Parameter i's name is strings[kFirstParameterString + 2i], its label the next.
constexpr int kFirstParameterString = 3;
constexpr int kCapabilityEvents = 1 << 0;
constexpr int kCapabilityMidiEvents = 1 << 1;
constexpr int kCapabilityEditor = 1 << 2;

}  // namespace corvane
