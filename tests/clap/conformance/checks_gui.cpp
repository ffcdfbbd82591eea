// The editor's calls as a host makes them before there is a window to embed
// in: which window systems, create and destroy, size and scale, and nothing
// left registered with the host afterwards. (Embedding in a real window is
// the editor tests' business.)
#include <cstring>

#include "clap/gui.h"
#include "tests/clap/conformance/check.h"
#include "tests/clap/conformance/instance.h"

namespace conformance {

namespace {

#if defined(_WIN32)
constexpr const char* kPlatformApi = clap::kWindowApiWin32;
#else
constexpr const char* kPlatformApi = clap::kWindowApiX11;
#endif

void guiApis(CheckContext& context) {
  Instance instance(context);
  const auto* gui = instance.extension<clap::PluginGui>(clap::kExtGui);
  if (!instance.ready() || !gui) return;
  const clap::Plugin* plugin = instance.plugin();
  const char* api = nullptr;
  bool floating = true;
  if (gui->getPreferredApi(plugin, &api, &floating)) {
    if (context.expect(api != nullptr, "get_preferred_api gave no api"))
      context.expect(gui->isApiSupported(plugin, api, floating),
                     cat("the preferred api \"", api, "\" is not supported"));
  }
  if (!gui->isApiSupported(plugin, kPlatformApi, false))
    context.warn(cat("no embedded \"", kPlatformApi, "\" editor on this platform"));
  for (const char* other : {"no-such-api", "", "X11", "win32 "})
    context.expect(!gui->isApiSupported(plugin, other, false),
                   cat("api \"", other, "\" is claimed"));
}

// Created without a parent (as a host does before it has a window), sized,
// scaled and destroyed, three times over. Without a display the create may
// fail; whatever it did, nothing may stay registered with the host.
void guiCreateDestroy(CheckContext& context) {
  Instance instance(context);
  const auto* gui = instance.extension<clap::PluginGui>(clap::kExtGui);
  if (!instance.ready() || !gui || !gui->isApiSupported(instance.plugin(), kPlatformApi, false))
    return;
  const clap::Plugin* plugin = instance.plugin();
  for (int round = 0; round < 3; ++round) {
    if (!gui->create(plugin, kPlatformApi, false)) {
      context.warn("gui create failed (no display?)");
      instance.host().expectNothingRegistered("after a failed gui create");
      return;
    }
    uint32_t width = 0, height = 0;
    context.expect(gui->getSize(plugin, &width, &height) && width > 0 && height > 0,
                   "get_size after create gives no size");
    if (gui->setScale(plugin, 2.0)) {
      uint32_t scaledWidth = 0, scaledHeight = 0;
      gui->getSize(plugin, &scaledWidth, &scaledHeight);
      context.expect(scaledWidth >= width && scaledHeight >= height,
                     cat("at scale 2 the editor is ", scaledWidth, " x ", scaledHeight,
                         ", smaller than ", width, " x ", height));
      gui->setScale(plugin, 1.0);
    }
    if (!gui->canResize(plugin)) {
      uint32_t w = width + 100, h = height + 50;
      if (gui->adjustSize(plugin, &w, &h))
        context.expect(w == width && h == height, "a fixed-size editor adjusts to another size");
      uint32_t again = 0, againHeight = 0;
      gui->getSize(plugin, &again, &againHeight);
      context.expect(again == width && againHeight == height,
                     "a fixed-size editor changed its size");
    }
    clap::GuiResizeHints hints{};
    gui->getResizeHints(plugin, &hints);
    gui->hide(plugin);
    gui->destroy(plugin);
    instance.host().expectNothingRegistered("after gui destroy");
  }
}

}  // namespace

void addGuiChecks(std::vector<Check>& checks) {
  checks.insert(checks.end(),
                {
                    {"gui-apis", "the preferred api is supported, unknown apis are not", guiApis},
                    {"gui-create-destroy", "create, size, scale, destroy; nothing left registered",
                     guiCreateDestroy},
                });
}

}  // namespace conformance
