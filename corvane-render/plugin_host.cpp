#include "corvane-render/plugin_host.h"

#include <cstring>

#include "corvane-render/file_io.h"
#include "corvane-render/platform.h"
#include "corvane-render/text_format.h"

namespace render {
namespace {

// Plug-ins often write past the documented text lengths; a large buffer keeps
// such a write inside our memory.
constexpr size_t kTextBuffer = 512;

// Every channel gets a buffer of the block size; beyond this a count is
// taken for garbage rather than for an instrument.
constexpr int32_t kMaxChannels = 256;

std::string directoryOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

std::vector<std::string> defaultPluginCandidates(const std::string& executable) {
  const std::string name = defaultPluginFileName();
  if (executable.empty()) return {name};
  // The tool sits in corvane-render/ of the build tree, the plug-in at its
  // top; installed, the tool is in bin/ and the plug-in in lib/vst/.
  const std::string here = directoryOf(executable);
  const std::string above = directoryOf(here);
  const char separator = executable.find('\\') != std::string::npos ? '\\' : '/';
  return {here + separator + name, above + separator + name,
          above + separator + "lib" + separator + "vst" + separator + name};
}

Status loadPlugin(const std::string& path, Plugin& plugin) {
  unloadPlugin(plugin);
  plugin.path = path;
  // Looked at first: loading a fifo would wait for a writer for ever.
  const std::string problem = regularFileProblem(path);
  if (!problem.empty()) {
    return failFile(ExitCode::plugin, path, "cannot load the plug-in: " + problem);
  }
  std::string error;
  plugin.library = openLibrary(path, error);
  if (plugin.library == nullptr) {
    return failFile(ExitCode::plugin, path, "cannot load the plug-in: " + error);
  }
  void* entry = findSymbol(plugin.library, "VSTPluginMain");
  if (entry == nullptr) entry = findSymbol(plugin.library, "main");
  if (entry == nullptr) {
    unloadPlugin(plugin);
    return failFile(ExitCode::plugin, path,
                    "not a VST 2.4 plug-in: it exports neither VSTPluginMain nor main");
  }
  using EntryPoint = vst::AEffect* (*)(vst::HostCallback);
  auto entryPoint = reinterpret_cast<EntryPoint>(entry);
  plugin.context = std::make_unique<HostContext>();
  setLoadingContext(plugin.context.get());
  vst::AEffect* effect = entryPoint(&hostCallback);
  setLoadingContext(nullptr);
  if (effect == nullptr) {
    unloadPlugin(plugin);
    return failFile(ExitCode::plugin, path, "the plug-in's entry point returned no plug-in");
  }
  if (effect->magic != vst::kEffectMagic || effect->dispatcher == nullptr) {
    unloadPlugin(plugin);
    return failFile(ExitCode::plugin, path,
                    "the entry point returned something that is not a VST 2.4 plug-in");
  }
  plugin.effect = effect;
  effect->user = plugin.context.get();
  if (effect->numOutputs < 0 || effect->numInputs < 0 || effect->numParams < 0 ||
      effect->numPrograms < 0) {
    unloadPlugin(plugin);
    return failFile(ExitCode::plugin, path,
                    "the plug-in reports a negative count of channels, "
                    "parameters or programs");
  }
  if (effect->numOutputs > kMaxChannels || effect->numInputs > kMaxChannels) {
    unloadPlugin(plugin);
    return failFile(ExitCode::plugin, path,
                    formatText("the plug-in reports %d inputs and %d outputs; at most %d are "
                               "supported",
                               effect->numInputs, effect->numOutputs, kMaxChannels));
  }
  dispatch(plugin, vst::effOpen);
  return {};
}

void unloadPlugin(Plugin& plugin) {
  // Sent also to a plug-in refused before effOpen, so it can free itself.
  if (plugin.effect != nullptr) dispatch(plugin, vst::effClose);
  plugin.effect = nullptr;
  closeLibrary(plugin.library);
  plugin.library = nullptr;
  plugin.context.reset();
}

intptr_t dispatch(const Plugin& plugin, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                  float opt) {
  return plugin.effect->dispatcher(plugin.effect, opcode, index, value, ptr, opt);
}

std::string dispatchText(const Plugin& plugin, int32_t opcode, int32_t index, intptr_t value,
                         bool* answered) {
  char buffer[kTextBuffer] = {0};
  const intptr_t result = dispatch(plugin, opcode, index, value, buffer);
  if (answered != nullptr) *answered = result != 0;
  buffer[kTextBuffer - 1] = '\0';
  std::string text(buffer);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

}  // namespace render
