// The editor as an LV2 X11 UI: the same panel in a child of the host's
// window (ui:parent), run from the host's idle calls (ui:idleInterface),
// its size told to the host when it can hear it (ui:resize). It talks to the
// plug-in only through its ports, in the user's units as the ports carry
// them: the six parameters' settings in and out, the title's reload as a
// message through the MIDI input.
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <new>

#include "dsp/parameters.h"
#include "editor/gui_controls.h"
#include "editor/message_codes.h"
#include "editor/panel_painting.h"
#include "editor/x11_panel.h"
#include "engine/host_strings.h"
#include "engine/parameter_table.h"
#include "lv2/plugin_facts.h"

#define CORVANE_LV2_EXPORT extern "C" __attribute__((visibility("default")))

namespace corvane::lv2 {

namespace {

template <typename Data>
const Data* feature(const LV2_Feature* const* features, const char* uri) {
  for (const LV2_Feature* const* f = features; f && *f; ++f)
    if (std::strcmp((*f)->URI, uri) == 0) return static_cast<const Data*>((*f)->data);
  return nullptr;
}

// Features whose data is the thing itself (the parent window).
void* featureData(const LV2_Feature* const* features, const char* uri) {
  for (const LV2_Feature* const* f = features; f && *f; ++f)
    if (std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
  return nullptr;
}

uint32_t parameterPort(int32_t index) { return kPortFirstParameter + static_cast<uint32_t>(index); }

class EditorUi;

// The core record the editor reads, with the UI the title's callback reaches:
// the core comes first, so the callback's core pointer is this record's.
struct UiCore {
  PluginCore core;
  EditorUi* ui;
};

class EditorUi final : public EditorHost {
 public:
  EditorUi(LV2UI_Write_Function write, LV2UI_Controller controller,
           const LV2_Feature* const* features)
      : write_(write), controller_(controller) {
    PluginCore& core = uiCore_.core;
    core.strings = kHostStrings.entries;
    core.numParams = kNumParameters;
    core.paramCache = values_;
    core.controlCallback = &EditorUi::titleReleased;
    uiCore_.ui = this;
    touch_ = feature<LV2UI_Touch>(features, LV2_UI__touch);
    resize_ = feature<LV2UI_Resize>(features, LV2_UI__resize);
    if (const auto* map = feature<LV2_URID_Map>(features, LV2_URID__map)) {
      reloadType_ = map->map(map->handle, kReloadSoundDesignUri);
      objectType_ = map->map(map->handle, LV2_ATOM__Object);
      eventTransfer_ = map->map(map->handle, LV2_ATOM__eventTransfer);
    }
    // Until the host tells the ports' values, the panel shows where a new
    // instance starts: every value 0 but what the table's settings make of
    // it, as readValue gives.
    for (int32_t i = 0; i < kNumParameters; ++i)
      settings_[i] = static_cast<float>(settingFromValue(i, 0.0f));
  }

  bool open(unsigned long parent) {
    if (!panel_.open(parent)) return false;
    if (resize_) resize_->ui_resize(resize_->handle, panelWidth(state_), panelHeight(state_));
    return true;
  }
  unsigned long window() const { return panel_.window(); }
  int idle() {
    panel_.idle();
    return panel_.isOpen() ? 0 : 1;
  }

  // The host tells a port's value: a parameter's setting, in the ports' units.
  void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    if (format != 0 || size != sizeof(float) || !buffer) return;
    if (port < kPortFirstParameter || port >= kPortFirstParameter + kNumParameters) return;
    const auto index = static_cast<int32_t>(port - kPortFirstParameter);
    float setting = 0.0f;
    std::memcpy(&setting, buffer, sizeof setting);
    if (!(setting == setting)) return;  // not a number: nothing to show
    settings_[index] = setting;
    values_[index] = clampToUnit(valueFromSetting(index, setting));
    markParameterControls(state_, index);
    state_.repaintRequested.store(true);
  }

  // EditorHost: the plug-in is in another object, perhaps another process;
  // what the editor reads is what the ports said last.
  bool ready() const override { return true; }
  void beginRead() override {}
  void endRead() override {}
  float readValue(int32_t index, char* text) override {
    if (!isParameterIndex(index)) {
      text[0] = 0;
      return 0.0f;
    }
    formatSetting(settings_[index], text);
    return values_[index];
  }
  void sendValue(int32_t index, float value, bool remember) override {
    if (!isParameterIndex(index)) return;
    const float v = remember ? value : values_[index];
    values_[index] = v;
    const auto setting = static_cast<float>(settingFromValue(index, v));
    settings_[index] = setting;
    write_(controller_, parameterPort(index), sizeof setting, 0, &setting);
  }
  void noteToHost(HostNote note, int32_t index, float) override {
    // The port writes are the automation; a grab and its release are told
    // where the host listens for them.
    if (!touch_ || !isParameterIndex(index)) return;
    if (note == HostNote::beginEdit) touch_->touch(touch_->handle, parameterPort(index), true);
    if (note == HostNote::endEdit) touch_->touch(touch_->handle, parameterPort(index), false);
  }
  void repaint() override { state_.repaintRequested.store(true); }

 private:
  static void titleReleased(PluginCore* core, int32_t paramIndex, uint32_t message, PluginCore*) {
    if (paramIndex != kTitleControlIndex || message != kMessageLeftButtonUp) return;
    reinterpret_cast<UiCore*>(core)->ui->askForReload();
  }
  void askForReload() {
    if (reloadType_ == 0) return;
    LV2_Atom_Object_Body body{0, reloadType_};
    struct {
      LV2_Atom atom;
      LV2_Atom_Object_Body body;
    } message{{sizeof body, objectType_}, body};
    write_(controller_, kPortMidiIn, sizeof message, eventTransfer_, &message);
  }

  UiCore uiCore_{};
  LV2UI_Write_Function write_;
  LV2UI_Controller controller_;
  const LV2UI_Touch* touch_ = nullptr;
  const LV2UI_Resize* resize_ = nullptr;
  LV2_URID reloadType_ = 0, objectType_ = 0, eventTransfer_ = 0;
  float values_[kNumParameters] = {};
  float settings_[kNumParameters] = {};
  EditorState state_;
  X11Panel panel_{EditorLink{&uiCore_.core, &state_, this}};
};

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
  if (!pluginUri || std::strcmp(pluginUri, kPluginUri) != 0 || !write || !widget) return nullptr;
  void* parent = featureData(features, LV2_UI__parent);
  if (!parent) return nullptr;
  auto* ui = new (std::nothrow) EditorUi(write, controller, features);
  if (!ui) return nullptr;
  if (!ui->open(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent)))) {
    delete ui;
    return nullptr;
  }
  *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(ui->window()));
  return ui;
}

void cleanup(LV2UI_Handle ui) { delete static_cast<EditorUi*>(ui); }

void portEvent(LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  static_cast<EditorUi*>(ui)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle ui) { return static_cast<EditorUi*>(ui)->idle(); }

const LV2UI_Idle_Interface kIdleInterface{&idle};

const void* extensionData(const char* uri) {
  if (uri && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdleInterface;
  return nullptr;
}

const LV2UI_Descriptor kDescriptor{kUiUri, &instantiate, &cleanup, &portEvent, &extensionData};

}  // namespace

}  // namespace corvane::lv2

CORVANE_LV2_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return index == 0 ? &corvane::lv2::kDescriptor : nullptr;
}
