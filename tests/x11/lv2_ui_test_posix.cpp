// The LV2 bundle's X11 UI in a small LV2 UI host on an Xvfb display of the
// test's own: instantiated into the host's window, fed the ports' values,
// driven with XTest; what it writes to the ports is recorded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "editor/panel_points.h"
#include "lv2/plugin_facts.h"
#include "support/png_image.h"
#include "x11_test_host.h"  // last: Xlib's macros

namespace corvane {
namespace {

constexpr const char* kBundle = CORVANE_BINARY_DIR "/Corvane.lv2/";

struct PortWrite {
  uint32_t port;
  uint32_t protocol;
  std::vector<uint8_t> bytes;
  float value() const {
    float v = 0.0f;
    if (bytes.size() == sizeof v) std::memcpy(&v, bytes.data(), sizeof v);
    return v;
  }
};

// The host side: what the UI wrote, its size, its grabs, and the URIs it
// asked to have mapped.
struct UiHost {
  std::vector<PortWrite> writes;
  std::vector<std::pair<uint32_t, bool>> touches;
  int width = 0, height = 0;
  std::map<std::string, LV2_URID> uris;

  static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                    const void* buffer) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    static_cast<UiHost*>(controller)->writes.push_back({port, protocol, {bytes, bytes + size}});
  }
  static int resize(LV2UI_Feature_Handle handle, int w, int h) {
    auto* host = static_cast<UiHost*>(handle);
    host->width = w;
    host->height = h;
    return 0;
  }
  static void touch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
    static_cast<UiHost*>(handle)->touches.emplace_back(port, grabbed);
  }
  static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
    auto& uris = static_cast<UiHost*>(handle)->uris;
    const auto found = uris.find(uri);
    if (found != uris.end()) return found->second;
    const auto id = static_cast<LV2_URID>(uris.size() + 1);
    uris[uri] = id;
    return id;
  }
};

// The parameter ports' starting values as the bundle describes them (their
// lv2:default), read from the generated description.
std::map<uint32_t, float> describedDefaults() {
  std::ifstream ttl(std::string(kBundle) + "corvane.ttl");
  std::map<uint32_t, float> defaults;
  std::string line;
  long index = -1;
  while (std::getline(ttl, line)) {
    const size_t at = line.find("lv2:index ");
    if (at != std::string::npos) index = std::stol(line.substr(at + 10));
    const size_t value = line.find("lv2:default ");
    const bool parameter = index >= lv2::kPortFirstParameter && index < lv2::kPortProgram;
    if (value != std::string::npos && parameter)
      defaults[static_cast<uint32_t>(index)] = std::stof(line.substr(value + 12));
  }
  return defaults;
}

class Lv2UiTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    k = GetParam();
    ASSERT_TRUE(x.start(k)) << "Xvfb did not start";
    display = x.display;
    window = x.window;
    x.idleOnce = [this] {
      const auto* idler = static_cast<const LV2UI_Idle_Interface*>(
          descriptor->extension_data(LV2_UI__idleInterface));
      EXPECT_EQ(idler->idle(ui), 0);
    };
    library = dlopen((std::string(kBundle) + lv2::kUiBinary).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Entry = const LV2UI_Descriptor* (*)(uint32_t);
    auto entry = reinterpret_cast<Entry>(dlsym(library, "lv2ui_descriptor"));
    ASSERT_NE(entry, nullptr);
    descriptor = entry(0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(entry(1), nullptr);
  }
  void TearDown() override {
    if (ui) descriptor->cleanup(ui);
    if (library) dlclose(library);
  }

  LV2UI_Handle instantiate(const char* plugin, bool withParent = true) {
    parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(window)};
    resizeFeature = {LV2_UI__resize, &resize};
    touchFeature = {LV2_UI__touch, &touch};
    mapFeature = {LV2_URID__map, &map};
    features = {&resizeFeature, &touchFeature, &mapFeature};
    if (withParent) features.push_back(&parentFeature);
    features.push_back(nullptr);
    return descriptor->instantiate(descriptor, plugin, kBundle, &UiHost::write, &host, &widget,
                                   features.data());
  }
  void idle() { x.idle(4); }
  void portEvent(uint32_t port, float value) {
    descriptor->port_event(ui, port, sizeof value, 0, &value);
  }
  testing::WindowPicture capture() {
    return x.capture(static_cast<Window>(reinterpret_cast<uintptr_t>(widget)));
  }
  void pointerTo(int px, int py) { x.pointerTo(px, py); }
  void button(bool down) { x.button(down); }
  int children() { return static_cast<int>(x.children().size()); }

  testing::X11TestHost x;
  int k = 1;
  Display* display = nullptr;
  Window window = 0;
  void* library = nullptr;
  const LV2UI_Descriptor* descriptor = nullptr;
  LV2UI_Handle ui = nullptr;
  LV2UI_Widget widget = nullptr;
  UiHost host;
  LV2UI_Resize resize{&host, &UiHost::resize};
  LV2UI_Touch touch{&host, &UiHost::touch};
  LV2_URID_Map map{&host, &UiHost::map};
  LV2_Feature parentFeature{}, resizeFeature{}, touchFeature{}, mapFeature{};
  std::vector<const LV2_Feature*> features;
};

TEST_P(Lv2UiTest, AppearsInTheHostsWindowAndTalksThroughThePorts) {
  EXPECT_STREQ(descriptor->URI, lv2::kUiUri);
  // Another plug-in's, or no window to live in: no UI.
  EXPECT_EQ(instantiate("urn:someone:else"), nullptr);
  EXPECT_EQ(instantiate(lv2::kPluginUri, false), nullptr);
  EXPECT_EQ(children(), 0);

  ui = instantiate(lv2::kPluginUri);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(children(), 1);
  EXPECT_EQ(host.width, 364 * k);
  EXPECT_EQ(host.height, 104 * k);
  // The host tells the ports' values; the UI shows program 0 as the VST 2.4
  // editor does, pixel for pixel.
  const std::map<uint32_t, float> defaults = describedDefaults();
  ASSERT_EQ(defaults.size(), 6u);
  for (const auto& [port, value] : defaults) portEvent(port, value);
  idle();
  testing::RgbImage reference;
  const std::string name = k == 1 ? "/docs/editor-x11.png" : "/docs/editor-x11-2x.png";
  ASSERT_TRUE(testing::readPng(CORVANE_SOURCE_DIR + name, reference));
  EXPECT_EQ(capture().pixels, reference.pixels);

  // A host's change shows: Modulation at 75 turns knob 1's arc past 45 degrees.
  EXPECT_EQ(capture().at(109 * k, 34 * k), testing::kTrack);
  portEvent(lv2::kPortFirstParameter + 1, 75.0f);
  idle();
  EXPECT_EQ(capture().at(109 * k, 34 * k), 0x550808u);

  // Knob 0 dragged to the bottom, the middle and the top: the port hears each
  // setting, and the host the grab and its release.
  host.writes.clear();
  pointerTo(32, 52);
  button(true);
  for (int y : {352, 252, -48}) pointerTo(32, y);
  button(false);
  const uint32_t windowPort = lv2::kPortFirstParameter;
  std::vector<float> heard;
  for (const PortWrite& w : host.writes) {
    EXPECT_EQ(w.port, windowPort);
    EXPECT_EQ(w.protocol, 0u);
    heard.push_back(w.value());
  }
  EXPECT_EQ(heard, (std::vector<float>{0.0f, 50.0f, 100.0f}));
  const std::vector<std::pair<uint32_t, bool>> grabs = {{windowPort, true}, {windowPort, false}};
  EXPECT_EQ(host.touches, grabs);
  testing::expectPanelPicture(capture(), k, 1.0f);

  // The title's release asks the plug-in, through its MIDI input, to reload
  // the sound-design file. The press only leaves the knob pressed last,
  // which sends its setting once more (as on Windows).
  host.writes.clear();
  pointerTo(120, 12);
  button(true);
  ASSERT_EQ(host.writes.size(), 1u);
  EXPECT_EQ(host.writes[0].port, windowPort);
  EXPECT_EQ(host.writes[0].value(), 100.0f);
  host.writes.clear();
  button(false);
  ASSERT_EQ(host.writes.size(), 1u);
  const PortWrite& reload = host.writes[0];
  EXPECT_EQ(reload.port, lv2::kPortMidiIn);
  EXPECT_EQ(reload.protocol, host.uris.at(LV2_ATOM__eventTransfer));
  ASSERT_EQ(reload.bytes.size(), sizeof(LV2_Atom) + sizeof(LV2_Atom_Object_Body));
  LV2_Atom atom{};
  LV2_Atom_Object_Body body{};
  std::memcpy(&atom, reload.bytes.data(), sizeof atom);
  std::memcpy(&body, reload.bytes.data() + sizeof atom, sizeof body);
  EXPECT_EQ(atom.type, host.uris.at(LV2_ATOM__Object));
  EXPECT_EQ(atom.size, sizeof body);
  EXPECT_EQ(body.otype, host.uris.at(lv2::kReloadSoundDesignUri));

  // Odd port events change nothing and do no harm.
  const float nan = std::nanf("");
  descriptor->port_event(ui, lv2::kPortFirstParameter, sizeof nan, 0, &nan);
  descriptor->port_event(ui, 999, sizeof nan, 0, &nan);
  descriptor->port_event(ui, lv2::kPortFirstParameter, 2, 0, &nan);
  descriptor->port_event(ui, lv2::kPortFirstParameter, sizeof nan, 7, nullptr);
  idle();
  testing::expectPanelPicture(capture(), k, 1.0f);

  descriptor->cleanup(ui);
  ui = nullptr;
  XSync(display, False);
  EXPECT_EQ(children(), 0);
}

INSTANTIATE_TEST_SUITE_P(Dpi, Lv2UiTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? std::string("At96") : std::string("At192");
                         });

}  // namespace
}  // namespace corvane
