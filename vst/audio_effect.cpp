// The plug-in base: the AEffect record's entry points and the one place where
// host opcodes become calls of virtual operations.
#include "vst/audio_effect.h"

#include <cstring>
#include <limits>

namespace vst {

namespace {

// The constructor stored object as an AudioEffect*, so casting the void* back to that same type is
// valid. A null record or object gives null, and the entry points then do nothing or answer 0.
AudioEffect* objectOf(AEffect* effect) {
  return effect ? static_cast<AudioEffect*>(effect->object) : nullptr;
}

intptr_t dispatchEntry(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                       float opt) {
  AudioEffect* plugin = objectOf(effect);
  if (!plugin) return 0;
  // The record is a member of the plug-in object, so after effClose both are gone and only the
  // saved result may still be used.
  const intptr_t result = plugin->dispatcher(opcode, index, value, ptr, opt);
  // After effClose the host never touches the record again; the object goes
  // with it, and so does its editor.
  if (opcode == effClose) delete plugin;
  return result;
}

void setParameterEntry(AEffect* effect, int32_t index, float value) {
  if (AudioEffect* plugin = objectOf(effect)) plugin->setParameter(index, value);
}

float getParameterEntry(AEffect* effect, int32_t index) {
  AudioEffect* plugin = objectOf(effect);
  return plugin ? plugin->getParameter(index) : 0.0f;
}

void processReplacingEntry(AEffect* effect, float** inputs, float** outputs, int32_t frames) {
  if (AudioEffect* plugin = objectOf(effect)) plugin->processReplacing(inputs, outputs, frames);
}

void processDoubleReplacingEntry(AEffect* effect, double** inputs, double** outputs,
                                 int32_t frames) {
  if (AudioEffect* plugin = objectOf(effect))
    plugin->processDoubleReplacing(inputs, outputs, frames);
}

// The old accumulating call: hosts that still use it get nothing added.
void processAccumulatingEntry(AEffect*, float**, float**, int32_t) {}

// Host values are pointer-wide; the operations take int32. Saturating keeps a
// huge value huge instead of wrapping it into a small plausible one.
int32_t toInt32(intptr_t value) {
  // 3000000000 becomes 2147483647 here; a bare cast would turn 4294967552 (2^32 + 256) into 256.
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

AudioEffect::AudioEffect(HostCallback host, int32_t numPrograms, int32_t numParams)
    : host_(host), numPrograms_(numPrograms), numParams_(numParams) {
  // Zeroing first leaves the reserved fields, future and flags at 0. A derived class has to
  // announce through setFlag what it can do, for example effFlagsCanReplacing.
  std::memset(&effect_, 0, sizeof effect_);
  effect_.magic = kEffectMagic;
  effect_.dispatcher = &dispatchEntry;
  effect_.process = &processAccumulatingEntry;
  effect_.setParameter = &setParameterEntry;
  effect_.getParameter = &getParameterEntry;
  effect_.numPrograms = numPrograms;
  effect_.numParams = numParams;
  effect_.numInputs = 0;
  effect_.numOutputs = 2;
  effect_.ioRatio = 1.0f;
  effect_.object = this;
  effect_.version = 1;
  effect_.processReplacing = &processReplacingEntry;
  effect_.processDoubleReplacing = &processDoubleReplacingEntry;
}

AudioEffect::~AudioEffect() {
  // Cleared before the delete so that an editor which unregisters itself from
  // its destructor finds nothing left to release.
  AEffEditor* editor = editor_;
  editor_ = nullptr;
  // Derived parts of the plug-in are already destroyed at this point, so an editor still
  // registered must not reach for them from its destructor.
  delete editor;
}

void AudioEffect::setEditor(AEffEditor* editor) {
  // Null only unregisters: it is what an editor whose construction failed
  // half-way leaves behind, and that one is already gone.
  if (editor_ && editor && editor_ != editor) {
    // The old editor is unregistered before its delete, so a setEditor(nullptr) from its
    // destructor finds nothing to release. Registering the same editor again deletes nothing.
    AEffEditor* old = editor_;
    editor_ = nullptr;
    delete old;
  }
  editor_ = editor;
  setFlag(effFlagsHasEditor, editor != nullptr);
}

// Touches only the bits in flag: clearing 0x100 in 0x121 leaves 0x21.
void AudioEffect::setFlag(int32_t flag, bool state) {
  if (state)
    effect_.flags |= flag;
  else
    effect_.flags &= ~flag;
}

// The count lives twice: dispatcher checks effSetProgram against numPrograms_, while the host
// reads the record. Both must change together; no host callback is made here.
void AudioEffect::setNumPrograms(int32_t n) {
  numPrograms_ = n;
  effect_.numPrograms = n;
}

void AudioEffect::setNumParams(int32_t n) {
  numParams_ = n;
  effect_.numParams = n;
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt) {
  // Without a host callback the answer is 0, so callers cannot tell that case from a host that
  // answers 0.
  return host_ ? host_(&effect_, opcode, index, value, ptr, opt) : 0;
}

// The defaults answer 0, which loadChunkFile and saveBankFile take as a refused or absent chunk; a
// plug-in that sets effFlagsProgramChunks has to override both.
int32_t AudioEffect::getChunk(void**, bool) { return 0; }
int32_t AudioEffect::setChunk(void*, int32_t, bool) { return 0; }
// Writes nothing, so the output buffers keep what they held unless a derived class overrides it.
void AudioEffect::processReplacing(float**, float**, int32_t) {}
void AudioEffect::processDoubleReplacing(double**, double**, int32_t) {}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effClose:
      close();
      return 0;
    case effSetProgram:
      // The range check runs on the full pointer-wide value, so 2^32 is rejected rather than
      // narrowed to program 0. An out-of-range number is dropped with the same answer 0.
      if (value >= 0 && value < numPrograms_) setProgram(static_cast<int32_t>(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effGetProgramName:
      if (text) getProgramName(text);
      return 0;
    case effGetParamLabel:
      if (text) getParameterLabel(index, text);
      return 0;
    case effGetParamDisplay:
      if (text) getParameterDisplay(index, text);
      return 0;
    case effGetParamName:
      if (text) getParameterName(index, text);
      return 0;
    case effSetSampleRate:
      // The rate arrives in opt, the float argument; the block size below arrives in value.
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      setBlockSize(toInt32(value));
      return 0;
    case effMainsChanged:
      if (value == 0)
        suspend();
      else
        resume();
      return 0;
    case effEditGetRect:
      if (!editor_ || !ptr) return 0;
      return editor_->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
      return editor_ && editor_->open(ptr) ? 1 : 0;
    case effEditClose:
      if (editor_) editor_->close();
      return 0;
    case effEditIdle:
      if (editor_) editor_->idle();
      return 0;
    case effGetChunk:
      if (!ptr) return 0;
      // A nonzero index asks for the current program's chunk, 0 for the whole bank.
      return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
      return setChunk(ptr, toInt32(value), index != 0);
    default:
      return 0;
  }
}

AudioEffectX::AudioEffectX(HostCallback host, int32_t numPrograms, int32_t numParams)
    : AudioEffect(host, numPrograms, numParams) {}

int32_t AudioEffectX::getPlugCategory() {
  // Follows the flag at the time of the call, so effFlagsIsSynth has to be set before the host
  // asks.
  return (effect_.flags & effFlagsIsSynth) ? kPlugCategSynth : 0;
}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effProcessEvents:
      return processEvents(static_cast<VstEvents*>(ptr));
    case effCanBeAutomated:
      return canParameterBeAutomated(index) ? 1 : 0;
    case effGetProgramNameIndexed:
      if (!text) return 0;
      // The program number travels in value; index is passed on as the second argument.
      return getProgramNameIndexed(toInt32(value), index, text) ? 1 : 0;
    case effGetPlugCategory:
      return getPlugCategory();
    case effGetEffectName:
      return text && getEffectName(text) ? 1 : 0;
    case effGetVendorString:
      return text && getVendorString(text) ? 1 : 0;
    case effGetProductString:
      return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
      return getVendorVersion();
    case effCanDo:
      return canDo(text);
    case effGetVstVersion:
      return getVstVersion();
    default:
      // Opcodes not handled above go to the base, whose default answers 0 for unknown ones. A
      // further override should end the same way, or open, close and the editor calls are lost.
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

}  // namespace vst
