// The editor as a CLAP host shows it: embedded only, in an X11 window on
// Linux and a Win32 window on Windows, of one fixed size at the host's scale
// (or the display's until the host gives one), rounded as the display scale
// is: quarters from 1 to 3. On X11 the host's timer runs the window's events
// and repaints, about sixty times a second.
#include <cmath>
#include <cstring>

#include "clap-plugin/clap_instrument.h"
#include "clap-plugin/extensions.h"
#include "editor/display_scale.h"
#include "editor/panel_painting.h"

namespace corvane {

namespace {

constexpr uint32_t kEditorTimerMs = 16;

ClapInstrument& self(const clap::Plugin* plugin) { return ClapInstrument::of(plugin); }

bool isApiSupported(const clap::Plugin*, const char* api, bool floating) {
  return ClapInstrument::guiSupported(api, floating);
}

bool preferredApi(const clap::Plugin*, const char** api, bool* floating) {
  if (api == nullptr || floating == nullptr) return false;
  *api = EditorWindow::api();
  *floating = false;
  return true;
}

bool create(const clap::Plugin* plugin, const char* api, bool floating) {
  return self(plugin).guiCreate(api, floating);
}

void destroy(const clap::Plugin* plugin) { self(plugin).guiDestroy(); }

bool setScale(const clap::Plugin* plugin, double scale) { return self(plugin).guiSetScale(scale); }

bool size(const clap::Plugin* plugin, uint32_t* width, uint32_t* height) {
  return width != nullptr && height != nullptr && self(plugin).guiSize(*width, *height);
}

bool canResize(const clap::Plugin*) { return false; }

bool resizeHints(const clap::Plugin*, clap::GuiResizeHints*) { return false; }

// The one size there is.
bool adjustSize(const clap::Plugin* plugin, uint32_t* width, uint32_t* height) {
  return size(plugin, width, height);
}

bool setSize(const clap::Plugin* plugin, uint32_t width, uint32_t height) {
  uint32_t w = 0, h = 0;
  return self(plugin).guiSize(w, h) && w == width && h == height;
}

bool setParent(const clap::Plugin* plugin, const clap::Window* window) {
  return window != nullptr && self(plugin).guiSetParent(*window);
}

bool setTransient(const clap::Plugin*, const clap::Window*) { return false; }

void suggestTitle(const clap::Plugin*, const char*) {}

// The window shows while it is a child of the host's; hiding is the host's
// (it hides its own window).
bool show(const clap::Plugin* plugin) { return self(plugin).guiVisible(); }
bool hide(const clap::Plugin* plugin) { return self(plugin).guiVisible(); }

void onTimer(const clap::Plugin* plugin, clap::Id timer) { self(plugin).onTimer(timer); }

}  // namespace

const clap::PluginGui kGuiTable = {isApiSupported, preferredApi, create,       destroy,    setScale,
                                   size,           canResize,    resizeHints,  adjustSize, setSize,
                                   setParent,      setTransient, suggestTitle, show,       hide};
const clap::PluginTimerSupport kTimerTable = {onTimer};

bool ClapInstrument::guiSupported(const char* api, bool floating) {
  return !floating && api != nullptr && std::strcmp(api, EditorWindow::api()) == 0;
}

bool ClapInstrument::guiCreate(const char* api, bool floating) {
  if (!guiSupported(api, floating) || editor_ != nullptr) return false;
  // An X11 window whose events no one delivers would stand dead.
  if (EditorWindow::needsTimer()) {
    const clap::HostTimerSupport* timers = hostExtensions_.timers;
    if (timers == nullptr || !timers->registerTimer(host_, kEditorTimerMs, &editorTimer_)) {
      editorTimer_ = clap::kInvalidId;
      return false;
    }
  }
  try {
    editor_ = std::make_unique<EditorWindow>(core, editorState, *this);
  } catch (...) {
    guiDestroy();
    return false;
  }
  return true;
}

void ClapInstrument::guiDestroy() {
  editor_.reset();
  if (editorTimer_ != clap::kInvalidId && hostExtensions_.timers != nullptr)
    hostExtensions_.timers->unregisterTimer(host_, editorTimer_);
  editorTimer_ = clap::kInvalidId;
}

bool ClapInstrument::guiSetScale(double scale) {
  if (!(scale > 0.0) || !std::isfinite(scale)) return false;
  guiScale_ = scaleForDpi(scale * kBaseDpi);
  return true;
}

bool ClapInstrument::guiSize(uint32_t& width, uint32_t& height) {
  if (editor_ == nullptr) return false;
  // An open window keeps the scale it opened at.
  if (!editor_->isOpen())
    editorState.editorScale = guiScale_ > 0.0f ? guiScale_ : EditorWindow::displayScale();
  width = static_cast<uint32_t>(panelWidth(editorState));
  height = static_cast<uint32_t>(panelHeight(editorState));
  return true;
}

bool ClapInstrument::guiSetParent(const clap::Window& window) {
  if (editor_ == nullptr) return false;
  const float scale = guiScale_ > 0.0f ? guiScale_ : EditorWindow::displayScale();
  return editor_->open(window, scale, effectName());
}

void ClapInstrument::onTimer(clap::Id timer) {
  if (editor_ != nullptr && timer == editorTimer_) editor_->idle();
}

}  // namespace corvane
