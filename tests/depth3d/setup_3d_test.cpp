// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/setup_3d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scripted/scripted_platform.h"

namespace vexa::depth3d {
namespace {

using image::RasterImage;

// Checks the 3D setup stage against rows built in memory: plain rows named by a path, the
// separator row that starts a new 3D image, and animation objects whose frames are children.
// Settings() fixes 5 views at 20 lpi, a 2 × 1 inch output, forward 0.5 and rear 0.25, and Inputs()
// supplies the common input size the setup reads. The tests cover the default base name and
// extension cutting, the pixel figures and the aspect link, the ordered checks with their messages
// and focus field, and Store writing the typed values back into settings and geometry.
RasterImage Row(const std::string& name) {
  RasterImage row;
  row.fileName = name;
  return row;
}

// An animation object row carrying the given frames as children; the base-name cases rely on
// reaching the folder of its first child.
RasterImage Object(const std::vector<std::string>& frames) {
  RasterImage object = Row("/// 3D Animation Object");
  for (const std::string& frame : frames) object.children.push_back(Row(frame));
  return object;
}

// Zeroed first and then given defaults, so every field has a value before the traced figures are
// set: 20 lpi × 5 views gives 100 pixels per inch for each 3D image.
core::ProcessSettings Settings() {
  core::ProcessSettings s = core::ZeroSettings();
  core::ApplyDefaults(s);
  s.lineScreen = s.lineScreenY = 20;
  s.viewCount = 5;
  s.outputWidth = 2;
  s.outputHeight = 1;
  s.forwardSeparation = 0.5;
  s.rearSeparation = 0.25;
  // Resampling is off so pixels per unit come from the line screen, units are inches, and the
  // aspect stays linked, which the aspect-link test relies on.
  s.resampleOutput = 0;
  s.metricUnits = 0;
  s.ignoreAspect = 0;
  return s;
}

// An analysis that shows the common input size.
core::JobGeometry Inputs(int width, int height, bool sizesDiffer = false) {
  core::JobGeometry g;
  g.commonWidth = width;
  g.commonHeight = height;
  // When sizes differ the setup shows "-NA-" for the input size and cannot size the output from
  // it.
  g.sizesDiffer = sizesDiffer;
  return g;
}

TEST(DefaultBaseName, FolderOfTheFirstPlainRowElseOfTheFirstFrame) {
  struct Case {
    const char* what;
    std::vector<RasterImage> (*rows)();
    const char* expected;
  };
  // Each case builds its rows through a capture-less lambda stored as a function pointer, so every
  // run gets fresh rows.
  const Case cases[] = {
      {"a plain first row",
       [] {
         std::vector<RasterImage> rows;
         rows.push_back(Row("/pics/scene/back.tif"));
         rows.push_back(Row("/other/front.tif"));
         return rows;
       },
       "/pics/scene/output"},
      {"an object first, a plain row later: the plain row wins",
       [] {
         std::vector<RasterImage> rows;
         rows.push_back(Object({"/frames/f0.tif"}));
         // The separator row is passed over; only a row that names a file supplies the folder.
         rows.push_back(Row("*** New 3D Image ***"));
         rows.push_back(Row("/layers/l.tif"));
         return rows;
       },
       "/layers/output"},
      {"only objects: the first frame of the first object",
       [] {
         std::vector<RasterImage> rows;
         rows.push_back(Object({"/anim/a0.tif", "/elsewhere/a1.tif"}));
         rows.push_back(Object({"/second/b0.tif"}));
         return rows;
       },
       "/anim/output"},
      {"a name without a folder",
       [] {
         std::vector<RasterImage> rows;
         rows.push_back(Row("back.tif"));
         return rows;
       },
       "output"},
      {"nothing to name it after", [] { return std::vector<RasterImage>{}; }, "output"},
  };
  // The expected name is the chosen folder plus "/output", or a bare "output" when the path has no
  // folder or there are no rows.
  for (const Case& c : cases) EXPECT_EQ(DefaultBaseName(c.rows()), c.expected) << c.what;
}

TEST(CutExtension, CutsAtTheLastDotOfTheFileNameOnly) {
  // A dot inside a folder name is left alone, and a name that is only an extension is cut back to
  // its folder.
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b/view.tif", "/a/b/view"}, {"/a/b/view.1.tif", "/a/b/view.1"},
      {"/a.dir/view", "/a.dir/view"}, {"view", "view"},
      {"/a/b/.tif", "/a/b/"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(CutExtension(path), expected) << path;
}

TEST(Setup3D, PixelFiguresCountEveryImageAndAtLeastTwoViews) {
  // Two plain rows around one separator make two 3D images across three rows.
  std::vector<RasterImage> rows;
  rows.push_back(Row("/s/a.tif"));
  rows.push_back(Row("*** New 3D Image ***"));
  rows.push_back(Row("/s/b.tif"));
  Setup3D setup(Settings(), rows, Inputs(400, 200));
  EXPECT_EQ(setup.imageCount(), 2);
  EXPECT_EQ(setup.rowCount(), 3);
  // Two 3D images of 5 views at 20 lpi: 200 pixels per inch.
  EXPECT_DOUBLE_EQ(setup.PixelsPerUnit(), 200);
  EXPECT_EQ(setup.PixelWidth(), 400);
  EXPECT_EQ(setup.PixelHeight(), 200);
  // forward 0.5 → 100 px, rear 0.25 → 50 px.
  EXPECT_EQ(setup.ShiftMargin(), 100);
  EXPECT_DOUBLE_EQ(setup.ShiftMarginUnits(), 0.5);

  setup.SetViews(1);  // counts as two
  // 20 lpi × 2 views × 2 images = 80.
  EXPECT_DOUBLE_EQ(setup.PixelsPerUnit(), 80);
  // Resampling replaces the line-screen figure, so the 2-inch width becomes 2 × 300 = 600 pixels.
  setup.SetResample(true, 300);
  EXPECT_DOUBLE_EQ(setup.PixelsPerUnit(), 300);
  EXPECT_EQ(setup.PixelWidth(), 600);
}

TEST(Setup3D, AspectLinkAndOutputFromInputSizeLeaveRoomForTheShiftMargin) {
  std::vector<RasterImage> rows;
  rows.push_back(Row("/s/a.tif"));
  Setup3D setup(Settings(), rows, Inputs(300, 200));
  // ppu 100, margin max(50, 25) = 50 px = 0.5 in.
  ASSERT_DOUBLE_EQ(setup.PixelsPerUnit(), 100);
  // The width edit keeps the input aspect with the margin added back: height = (2 + 0.5) × 200 ÷
  // 300; the height edit then takes the margin off again: 3 × 300 ÷ 200 − 0.5 = 4.
  setup.EditWidth(2);
  EXPECT_DOUBLE_EQ(setup.height(), 2.5 * 200 / 300);
  setup.EditHeight(3);
  EXPECT_DOUBLE_EQ(setup.width(), 3.0 * 300 / 200 - 0.5);
  // At 100 pixels per inch the 300 × 200 input is 3 × 2 inches; the width loses the 0.5 margin and
  // becomes 2.5, while the height stays at 2.
  setup.OutputFromInputSize();
  EXPECT_DOUBLE_EQ(setup.width(), 2.5);
  EXPECT_DOUBLE_EQ(setup.height(), 2.0);
  EXPECT_EQ(setup.InputWidthText(), "300");

  // With the aspect unlinked, a width edit leaves the height at 2.
  setup.SetPreserveAspect(false);
  setup.EditWidth(1);
  EXPECT_DOUBLE_EQ(setup.height(), 2.0);

  // Sizes that differ: no single input size, and no size from it.
  Setup3D differ(Settings(), rows, Inputs(300, 200, true));
  EXPECT_EQ(differ.InputWidthText(), "-NA-");
  EXPECT_EQ(differ.InputHeightText(), "-NA-");
  differ.OutputFromInputSize();
  // With no single input size the width keeps the settings' 2.
  EXPECT_DOUBLE_EQ(differ.width(), Settings().outputWidth);
}

TEST(Setup3D, ChecksRunInOrderAndNameTheFieldThatGetsFocus) {
  struct Case {
    double forward, rear;
    int views;
    platform::Button answer;  // to the both-zero question
    Setup3DField focus;
    std::vector<int> messages;
  };
  // Checks stop at the first failure: a negative separation gives text 145 with focus on the first
  // negative field, even when views is 1. Both separations at zero raise question 148: No puts
  // focus on forward, Yes lets the check go on to the view count, where 1 view gives text 147 and
  // focus on views.
  const Case cases[] = {
      {-1, 1, 5, platform::Button::kYes, Setup3DField::kForward, {145}},
      {1, -1, 5, platform::Button::kYes, Setup3DField::kRear, {145}},
      {-1, -1, 1, platform::Button::kYes, Setup3DField::kForward, {145}},
      {0, 0, 5, platform::Button::kNo, Setup3DField::kForward, {148}},
      {0, 0, 5, platform::Button::kYes, Setup3DField::kNone, {148}},
      {0, 0, 1, platform::Button::kYes, Setup3DField::kViews, {148, 147}},
      {1, 1, 1, platform::Button::kYes, Setup3DField::kViews, {147}},
      {0.5, 0, 2, platform::Button::kYes, Setup3DField::kNone, {}},
  };
  std::vector<RasterImage> rows;
  rows.push_back(Row("/s/a.tif"));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.forward << " " << c.rear << " " << c.views);
    // A new scripted platform per case keeps one case's messages out of the next; its answer is
    // queued before the check asks.
    platform::ScriptedPlatform platform;
    platform.Answer(c.answer);
    Setup3D setup(Settings(), rows, Inputs(300, 200));
    setup.SetForward(c.forward);
    setup.SetRear(c.rear);
    setup.SetViews(c.views);
    EXPECT_EQ(setup.Check(platform, {}), c.focus);
    std::vector<int> shown;
    for (const platform::Message& m : platform.messages()) shown.push_back(m.textId);
    EXPECT_EQ(shown, c.messages);
    PlatformDialogs3D dialogs(platform, {});
    // The answer is queued again for the dialog's own run of the same check; ConfirmSetup3D is
    // true only when no field gets focus.
    platform.Answer(c.answer);
    EXPECT_EQ(dialogs.ConfirmSetup3D(setup), c.focus == Setup3DField::kNone);
  }
}

TEST(Setup3D, StoresAsTypedWithTheLineScreenInItsUnit) {
  core::ProcessSettings s = Settings();
  s.metricUnits = 1;
  s.lineScreenInInches = 1;  // a metric job shown in lpi
  // In this metric job the line screen is held per centimetre, so the lpi figure is divided by
  // 2.54; the setup shows it back as 20.
  s.lineScreen = s.lineScreenY = 20 / 2.54;
  std::vector<RasterImage> rows;
  rows.push_back(Row("/s/a.tif"));
  Setup3D setup(s, rows, Inputs(300, 200));
  EXPECT_NEAR(setup.lineScreen(), 20, 1e-9);
  setup.SetLineScreen(40);
  setup.SetViews(7);
  setup.SetForward(-0.5);  // no range check on store
  setup.SetRear(2);
  setup.SetPreserveAspect(false);
  setup.EditWidth(3);
  setup.EditHeight(4);
  setup.SetResample(true, 120);
  setup.SetAlignmentMarks(true);
  setup.SetColourSeparations(true);
  setup.SetGenerateViewFiles(true);
  // Browse cuts the extension off the chosen file to give the base name.
  setup.Browse("/out/views.tif");
  EXPECT_EQ(setup.baseName(), "/out/views");
  core::JobGeometry g;
  // Store writes every typed value back, the line screen again per centimetre: 40 ÷ 2.54.
  setup.Store(s, g);
  EXPECT_NEAR(s.lineScreen, 40 / 2.54, 1e-9);
  EXPECT_EQ(s.lineScreenY, s.lineScreen);
  EXPECT_EQ(s.viewCount, 7);
  EXPECT_EQ(s.forwardSeparation, -0.5);
  EXPECT_EQ(s.rearSeparation, 2);
  EXPECT_EQ(s.outputWidth, 3);
  EXPECT_EQ(s.outputHeight, 4);
  EXPECT_EQ(s.resampleOutput, 1);
  EXPECT_EQ(s.resamplePpi, 120);
  EXPECT_EQ(s.alignmentMarks, 1);
  EXPECT_EQ(s.colourSeparations, 1);
  EXPECT_EQ(s.generateViewFiles, 1);
  // The unlinked aspect is stored as ignoreAspect 1.
  EXPECT_EQ(s.ignoreAspect, 1);
  EXPECT_TRUE(g.distortImages);  // the aspect not kept: the inputs are distorted
}

}  // namespace
}  // namespace vexa::depth3d
