// The built Corvane.clap's editor through the CLAP gui calls, in a small
// X11 host on an Xvfb display of the test's own: created, scaled, embedded,
// run from the host's timer, dragged with XTest, and destroyed leaving no
// timer behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "clap/gui.h"
#include "editor/panel_points.h"
#include "tests/clap/conformance/instance.h"
#include "x11_test_host.h"  // last: Xlib's macros

namespace corvane {
namespace {

using conformance::Instance;

// The scale the host sets (0: none, the display's Xft.dpi decides), and the
// display's dots per inch.
struct Scaling {
  double hostScale;
  int displayScale;
  // The whole scale the panel must come out at. A host scale beats the display's: 1.1 on a display
  // at 2 gives 1.
  int expected;
};

class ClapGuiX11Test : public ::testing::TestWithParam<Scaling> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.start(GetParam().displayScale)) << "Xvfb did not start";
    // start() set k to the display's scale. From here on k must be the editor's own, because
    // pointerTo() multiplies layout units by it: with k 2, unit 32 lands at 40 + 32 * 2 = 104 on
    // the screen.
    x.k = GetParam().expected;
    ASSERT_EQ(module.error(), "");
    ASSERT_TRUE(module.entry()->init(CORVANE_CLAP_PATH));
    factory =
        static_cast<const clap::PluginFactory*>(module.entry()->getFactory(clap::kPluginFactoryId));
    context = std::make_unique<conformance::CheckContext>(module, factory, "org.quv.corvane", 1);
    instance = std::make_unique<Instance>(*context);
    ASSERT_TRUE(instance->start(44100.0, 512));
    gui = instance->extension<clap::PluginGui>(clap::kExtGui);
    timers = instance->extension<clap::PluginTimerSupport>(clap::kExtTimerSupport);
    ASSERT_NE(gui, nullptr);
    ASSERT_NE(timers, nullptr);
    // Fires every registered timer once per idle round, whatever its period, so x.idle() sets the
    // editor's pace. With no timer registered it does nothing.
    x.idleOnce = [this] {
      for (const auto& [id, period] : instance->host().timers)
        timers->onTimer(instance->plugin(), id);
    };
  }
  void TearDown() override {
    // The instance goes before the context it was built on, and the failures are read in between,
    // so that any recorded while it is destroyed are still reported.
    instance.reset();
    for (const std::string& failure : context->failures) ADD_FAILURE() << failure;
    context.reset();
    module.entry()->deinit();
  }

  // create, set_scale, get_size, set_parent, show: a host's order.
  Window openEditor() {
    const clap::Plugin* plugin = instance->plugin();
    EXPECT_TRUE(gui->isApiSupported(plugin, clap::kWindowApiX11, false));
    EXPECT_FALSE(gui->isApiSupported(plugin, clap::kWindowApiX11, true));
    if (!gui->create(plugin, clap::kWindowApiX11, false)) return 0;
    // create() alone must register the timer. The exact count also catches one left over from an
    // earlier round.
    EXPECT_EQ(instance->host().timers.size(), 1u);
    if (GetParam().hostScale > 0) {
      EXPECT_TRUE(gui->setScale(plugin, GetParam().hostScale));
    }
    EXPECT_FALSE(gui->canResize(plugin));
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(gui->getSize(plugin, &width, &height));
    EXPECT_EQ(width, 364u * static_cast<uint32_t>(x.k));
    EXPECT_EQ(height, 104u * static_cast<uint32_t>(x.k));
    clap::Window parent{clap::kWindowApiX11, {}};
    parent.handle.x11 = x.window;
    if (!gui->setParent(plugin, &parent)) return 0;
    EXPECT_TRUE(gui->show(plugin));
    x.idle();
    const std::vector<Window> children = x.children();
    // Exactly one child counts as success, so a window left behind by an earlier editor fails the
    // caller just as a missing one does.
    return children.size() == 1 ? children[0] : 0;
  }

  double value(clap::Id id) {
    // Stays -1, which no check expects, if getValue() writes nothing.
    double v = -1;
    instance->extension<clap::PluginParams>(clap::kExtParams)->getValue(instance->plugin(), id, &v);
    return v;
  }

  // What the plug-in pushed for parameter 0, in order.
  struct Told {
    std::vector<uint16_t> types;
    std::vector<double> values;
  };
  // Keeps the type of every event, not only the parameter ones, so a stray event upsets the counts
  // in the test.
  static Told told(const conformance::OutputEventList& out) {
    Told t;
    for (const conformance::StoredEvent& e : out.events) {
      t.types.push_back(e.header().type);
      if (e.header().type == clap::kEventParamValue) {
        EXPECT_EQ(e.as<clap::EventParamValue>().paramId, 0u);
        t.values.push_back(e.as<clap::EventParamValue>().value);
      }
    }
    return t;
  }

  // Declared first and so destroyed last: the display outlives the plug-in's module.
  testing::X11TestHost x;
  conformance::ClapModule module{CORVANE_CLAP_PATH};
  const clap::PluginFactory* factory = nullptr;
  std::unique_ptr<conformance::CheckContext> context;
  std::unique_ptr<Instance> instance;
  // Both tables belong to the plug-in and must not be used once the instance is reset.
  const clap::PluginGui* gui = nullptr;
  const clap::PluginTimerSupport* timers = nullptr;
};

TEST_P(ClapGuiX11Test, ADragSendsGestureBeginValuesAndEnd) {
  instance->stopProcessing();
  // Gives the drag a known start: the panel opens at 0.5.
  instance->flush(conformance::InputEventList().param(0, 0, 0.5));
  ASSERT_TRUE(instance->startProcessing());
  const Window window = openEditor();
  ASSERT_NE(window, Window{0});
  testing::expectPanelPicture(x.capture(window), x.k, 0.5f);

  // Knob 0's centre (32, 52): 300 units down, then 400 up.
  x.pointerTo(32, 52);
  x.button(true);
  // 200 units cover the whole range. Down 300 asks for 0.5 - 1.5 and stops at 0; the way up is
  // long enough to stop at 1. Both ends lie outside the 104-unit panel, so the drag must go on
  // after the pointer leaves the window.
  x.pointerTo(32, 352);
  x.pointerTo(32, -48);
  x.button(false);
  instance->process(64, conformance::InputEventList());
  Told t = told(instance->lastOutput());
  ASSERT_GE(t.types.size(), 4u);
  EXPECT_EQ(t.types.front(), clap::kEventParamGestureBegin);
  EXPECT_EQ(t.types.back(), clap::kEventParamGestureEnd);
  // Everything between the first and last event must be a value.
  EXPECT_EQ(std::count(t.types.begin(), t.types.end(), clap::kEventParamValue),
            static_cast<long>(t.types.size() - 2));
  EXPECT_EQ(t.values.front(), 0.0);
  EXPECT_EQ(t.values.back(), 1.0);
  EXPECT_EQ(value(0), 1.0);
  testing::expectPanelPicture(x.capture(window), x.k, 1.0f);

  // Not processing: the host is asked for a flush, which carries the drag.
  instance->stopProcessing();
  const int requests = instance->host().flushRequests;
  x.pointerTo(32, 52);
  x.button(true);
  x.pointerTo(32, 152);
  x.button(false);
  EXPECT_GT(instance->host().flushRequests, requests);
  conformance::OutputEventList out;
  instance->extension<clap::PluginParams>(clap::kExtParams)
      ->flush(instance->plugin(), conformance::InputEventList().record(), out.record());
  t = told(out);
  ASSERT_GE(t.types.size(), 3u);
  EXPECT_EQ(t.types.front(), clap::kEventParamGestureBegin);
  EXPECT_EQ(t.types.back(), clap::kEventParamGestureEnd);
  // 100 units down from 1.0: 1.0 - 100 / 200.
  EXPECT_EQ(t.values.back(), 0.5);
}

TEST_P(ClapGuiX11Test, DestroyTakesTheWindowAndTheTimerAwayAgainAndAgain) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NE(openEditor(), Window{0});
    gui->destroy(instance->plugin());
    // Syncs with the server before the children are counted. A timer still registered would be
    // fired here, with the editor gone.
    x.idle(1);
    EXPECT_TRUE(x.children().empty());
    EXPECT_TRUE(instance->host().timers.empty());
  }
}

// The display's scale alone at 1 and 2, then a host scale above and below the display's.
INSTANTIATE_TEST_SUITE_P(Scales, ClapGuiX11Test,
                         ::testing::Values(Scaling{0.0, 1, 1}, Scaling{0.0, 2, 2},
                                           Scaling{2.0, 1, 2}, Scaling{1.1, 2, 1}),
                         [](const ::testing::TestParamInfo<Scaling>& info) {
                           // Test names can't hold a dot, so the scale is written in tenths: 1.1
                           // on a display at 2 becomes Host11Display2.
                           return "Host" +
                                  std::to_string(static_cast<int>(info.param.hostScale * 10)) +
                                  "Display" + std::to_string(info.param.displayScale);
                         });

}  // namespace
}  // namespace corvane
