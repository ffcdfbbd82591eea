/*
 * Drives a VST 2.4 effect through its AEffect record, by dispatcher opcodes and by the record's
 * own function pointers. loadVstBackend opens a plug-in and moves it into a backend that unloads
 * it, while the other constructor only borrows an effect. A render calls prepare, then start, then
 * process once per block, then stop. The silent inputs and the event batch live in the object, so
 * process can reuse their storage from block to block.
 */
#include "corvane-render/vst_backend.h"

#include <algorithm>

#include "corvane-render/plugin_info.h"
#include "corvane-render/plugin_state.h"

namespace render {

VstBackend::VstBackend(vst::AEffect* effect) : owned(false) { plugin.effect = effect; }

VstBackend::VstBackend(Plugin&& loaded) : plugin(std::move(loaded)), owned(true) {}

VstBackend::~VstBackend() {
  if (owned) unloadPlugin(plugin);
}

std::string VstBackend::describe() { return describePlugin(plugin); }

// The render:: qualifier is needed: inside the class the plain name finds this member, which takes
// no argument, and hides the free function.
std::vector<std::string> VstBackend::programNames() { return render::programNames(plugin); }

void VstBackend::selectProgram(int number) { dispatch(plugin, vst::effSetProgram, 0, number); }

void VstBackend::setParameter(int index, float value) {
  if (plugin.effect->setParameter != nullptr) {
    plugin.effect->setParameter(plugin.effect, index, value);
  }
}

Status VstBackend::prepare(int sampleRate, int maxBlockFrames) {
  // Updated before the dispatches, so whatever reads the context while the effect handles them
  // already sees the new rate and block size.
  if (plugin.context) {
    plugin.context->sampleRate = static_cast<float>(sampleRate);
    plugin.context->blockSize = maxBlockFrames;
  }
  dispatch(plugin, vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
  dispatch(plugin, vst::effSetBlockSize, 0, maxBlockFrames);
  return {};
}

Status VstBackend::start() {
  // Tested before the effect is switched on, so a refusal here leaves nothing for stop to undo.
  if (plugin.effect->processReplacing == nullptr && plugin.effect->process == nullptr) {
    return fail(ExitCode::plugin, "the plug-in has no audio processing function");
  }
  dispatch(plugin, vst::effMainsChanged, 0, 1);
  dispatch(plugin, vst::effStartProcess);
  return {};
}

// Undoes start in reverse order: processing ends before the effect is switched off.
void VstBackend::stop() {
  dispatch(plugin, vst::effStopProcess);
  dispatch(plugin, vst::effMainsChanged, 0, 0);
}

void VstBackend::process(const ScheduledEvent* events, size_t count, int64_t blockStart,
                         float** outputs, int frames) {
  vst::AEffect* effect = plugin.effect;
  const size_t length = static_cast<size_t>(frames);
  const size_t channels = static_cast<size_t>(std::max(effect->numInputs, 2));
  // On the first block the list is empty, so the size test succeeds and front() is not evaluated.
  // All buffers share one length, so the first stands for the rest. They are not shrunk: after a
  // block of 512 frames, one of 256 reuses them and clears just the first 256.
  if (inputs.size() < channels || inputs.front().size() < length) {
    inputs.assign(channels, std::vector<float>(length));
    // The new buffers have new addresses, so the pointer list must be rebuilt with them.
    inputPointers.clear();
    for (auto& input : inputs) inputPointers.push_back(input.data());
  }
  // A plug-in may write into its inputs; each block starts from silence.
  for (auto& input : inputs) std::fill(input.begin(), input.begin() + frames, 0.0f);
  // Events go in ahead of the audio call because their offsets count from the start of the block
  // about to be processed. The record points into batch, so batch must not be repacked before the
  // effect has read it.
  if (count > 0) {
    vst::VstEvents* record = packEvents(batch, events, count, blockStart);
    effect->dispatcher(effect, vst::effProcessEvents, 0, 0, record, 0.0f);
  }
  if (effect->processReplacing != nullptr) {
    effect->processReplacing(effect, inputPointers.data(), outputs, frames);
    return;
  }
  // The old accumulating call adds into the outputs.
  const int written = std::max(effect->numOutputs, 2);
  // Clears at least two buffers, so on this path the caller must supply two outputs even for an
  // effect that reports one.
  for (int c = 0; c < written; ++c) std::fill(outputs[c], outputs[c] + frames, 0.0f);
  effect->process(effect, inputPointers.data(), outputs, frames);
}

Status VstBackend::loadStateFile(const std::string& path, ChunkKind kind) {
  return loadChunkFile(plugin, path, kind);
}

Status VstBackend::saveStateFile(const std::string& path) { return saveBankFile(plugin, path); }

Status loadVstBackend(const std::string& path, std::unique_ptr<PluginBackend>& backend) {
  Plugin plugin;
  Status s = loadPlugin(path, plugin);
  if (!s.ok()) return s;
  // Reached only after a successful load, so a failure leaves the caller's pointer as it was.
  backend = std::make_unique<VstBackend>(std::move(plugin));
  return {};
}

}  // namespace render
