// The software painter's panel, pixel for pixel, against the committed
// pictures docs/editor-x11.png and docs/editor-x11-2x.png (program 0 at
// scales 1 and 2; the X11 tests show that the editor's window is exactly
// these). CORVANE_UPDATE_PANEL_REFERENCE=1 writes them afresh from the
// painter: look at them before committing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core_fixture.h"
#include "editor/software_painter.h"
#include "support/png_image.h"

namespace corvane {
namespace {

using PanelReferenceTest = testing::CoreFixture;

std::string referencePath(const char* name) {
  return std::string(CORVANE_SOURCE_DIR) + "/docs/" + name;
}

bool updating() {
  const char* update = std::getenv("CORVANE_UPDATE_PANEL_REFERENCE");
  return update && std::string(update) == "1";
}

TEST_F(PanelReferenceTest, PanelMatchesTheCommittedPictures) {
  layoutControls(editorState, core, *this);
  const struct {
    float scale;
    const char* file;
  } cases[] = {{1.0f, "editor-x11.png"}, {2.0f, "editor-x11-2x.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    editorState.editorScale = c.scale;
    editorState.fullRepaintCount = 1;
    PixelCanvas canvas;
    paintCanvas(canvas, editorState, core, *this);
    testing::RgbImage painted{canvas.width, canvas.height, canvas.pixels};
    if (updating()) {
      ASSERT_TRUE(testing::writePng(referencePath(c.file), painted));
      continue;
    }
    testing::RgbImage reference;
    ASSERT_TRUE(testing::readPng(referencePath(c.file), reference)) << referencePath(c.file);
    ASSERT_EQ(painted.width, reference.width);
    ASSERT_EQ(painted.height, reference.height);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < painted.height; ++y)
      for (int x = 0; x < painted.width; ++x) {
        const size_t i = static_cast<size_t>(y) * painted.width + x;
        if (painted.pixels[i] == reference.pixels[i]) continue;
        if (differing++ == 0) {
          firstX = x;
          firstY = y;
        }
      }
    EXPECT_EQ(differing, 0) << "first at (" << firstX << ", " << firstY << ")";
  }
}

}  // namespace
}  // namespace corvane
