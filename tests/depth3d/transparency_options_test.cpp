// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/transparency_options.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/process_settings.h"
#include "depth3d/prepare_layers.h"
#include "image/format_plugins.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/depth3d/layer_files.h"

namespace vexa::depth3d {
namespace {

using image::RasterImage;

// A layer row as PrepareLayers leaves it, made in memory: the window reads
// only the settled fields and whether companions were found.
RasterImage Layer(const std::string& name, std::int32_t depth) {
  // Checks the window that edits a layer list's transparency and depth row by row. Rows are made
  // in memory as PrepareLayers would leave them, or prepared from real files in a temporary
  // folder, and the window is opened over the rows and the shared settings with one row selected.
  // Controls() reports what each control shows and whether it is enabled; Commit, Step and Set
  // handlers write into the selected row, while typed text stays in its edit until committed.
  // Depth is held in thousandths and shown as a percent with one decimal, so 450 shows as "45".
  // ForFrames opens the same window over the frames of one animation object.
  RasterImage row;
  row.fileName = "/pictures/" + name;
  row.width = 4;
  row.height = 3;
  row.bitsPerPixel = 24;
  // Mode 3 is the key-colour mode and depth mode 1 a fixed depth, the starting point the enabling
  // table reshapes; the scaled range spans the whole 0 to 1000.
  row.transparencyMode = 3;
  row.depthMode = 1;
  row.depth = depth;
  row.scaledBack = 0;
  row.scaledForward = 1000;
  return row;
}

std::unique_ptr<RasterImage> Companion(std::uint32_t bits) {
  // Only the bit depth of a companion matters to what is enabled: 1- and 4-bit masks allow no
  // variable transparency, an 8-bit one does.
  auto companion = std::make_unique<RasterImage>();
  companion->fileName = "/pictures/companion.tif";
  companion->bitsPerPixel = bits;
  return companion;
}

RasterImage Separator() {
  RasterImage row;
  row.fileName = "*** New 3D Image ***";
  return row;
}

RasterImage Object(std::int32_t depth) {
  RasterImage row;
  row.fileName = "/// 3D Animation Object (double click to expand) ///";
  // Depth mode 2 with two identical frames as children; the window shows the object's depth but
  // edits nothing on the object row itself.
  row.depthMode = 2;
  row.depth = depth;
  row.depthLow = 200;
  row.depthHigh = 800;
  for (int i = 0; i < 2; ++i) row.children.push_back(Layer("frame.tif", depth));
  return row;
}

class TransparencyOptionsTest : public ::testing::Test {
 protected:
  TransparencyOptionsTest() {
    core::ApplyDefaults(settings_);  // forward 1, rear 1
  }

  TransparencyOptions Open(std::vector<RasterImage>& rows, int selected) {
    // The window works on the rows and settings in place, so tests read its effects straight off
    // rows and settings_.
    return TransparencyOptions(platform_, {}, plugins_, rows, settings_, selected);
  }

  core::ProcessSettings settings_ = core::ZeroSettings();
  platform::ScriptedPlatform platform_;
  // Format plugins are loaded from the build's binary folder.
  image::FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
};

// ---- Enabling, row by row --------------------------------------------------------

// Which controls are enabled for the row selected.
struct Enabled {
  // Every field starts false so a case names only the controls it expects enabled; the defaulted
  // comparison checks all twelve at once.
  bool mask = false, alpha = false, fixed = false, choose = false, variation = false,
       variable = false, invert = false;
  bool variableDepth = false, depth = false, zeroLock = false, scaledEnable = false, scaled = false;
  bool operator==(const Enabled&) const = default;
};

// Parallax and scaled back are left out here; the test checks them against the depth and scaled
// forward edits.
Enabled EnabledOf(const TransparencyControls& c) {
  return {c.maskFile.enabled,     c.alphaChannel.enabled,  c.fixedColour.enabled,
          c.chooseColour.enabled, c.variation.enabled,     c.variable.enabled,
          c.invert.enabled,       c.variableDepth.enabled, c.depth.enabled,
          c.zeroLock.enabled,     c.scaledEnable.enabled,  c.scaledForward.enabled};
}

struct EnablingCase {
  const char* name;
  // The list is "back", then the row under test, a separator and a further
  // row; `change` shapes the row at `selected`.
  int selected;
  // Null when the row stays as Layer made it.
  std::function<void(RasterImage&)> change;
  Enabled enabled;
};

class EnablingTable : public TransparencyOptionsTest,
                      public ::testing::WithParamInterface<EnablingCase> {};

TEST_P(EnablingTable, EachRowEnablesWhatItsSettingsAndCompanionsAllow) {
  const EnablingCase& c = GetParam();
  std::vector<RasterImage> rows;
  rows.push_back(Layer("back.tif", 0));
  rows.push_back(Layer("middle.tif", 500));
  rows.push_back(Separator());
  rows.push_back(Layer("second.tif", 500));
  rows.push_back(Layer("front.tif", 1000));
  // Shaped before opening, so the window sees the row's final state.
  if (c.change) c.change(rows[static_cast<std::size_t>(c.selected)]);
  TransparencyOptions window = Open(rows, c.selected);
  const TransparencyControls controls = window.Controls();
  const Enabled got = EnabledOf(controls);
  EXPECT_EQ(got, c.enabled) << "mask " << got.mask << " alpha " << got.alpha << " fixed "
                            << got.fixed << " choose " << got.choose << " variation "
                            << got.variation << " variable " << got.variable << " invert "
                            << got.invert << " variableDepth " << got.variableDepth << " depth "
                            << got.depth << " zeroLock " << got.zeroLock << " scaledEnable "
                            << got.scaledEnable << " scaled " << got.scaled;
  // The parallax edit and the scaled back edit follow their partners.
  EXPECT_EQ(controls.parallax.enabled, c.enabled.depth);
  EXPECT_EQ(controls.scaledBack.enabled, c.enabled.scaled);
  // The list-wide controls are there on every row of the list.
  EXPECT_TRUE(controls.allowAnywhere.visible && controls.allowAnywhere.enabled);
  EXPECT_TRUE(controls.equallySpace.visible && controls.equallySpace.enabled);
}

// A plain key-colour layer at fixed depth with no companions: key-colour controls, the depth edit
// and zero lock, but no mask, alpha or variable depth.
const Enabled kFixedLayer{
    .fixed = true, .choose = true, .variation = true, .depth = true, .zeroLock = true};

INSTANTIATE_TEST_SUITE_P(
    TransparencyOptions, EnablingTable,
    ::testing::Values(
        EnablingCase{"Separator", 2, nullptr, {}},
        EnablingCase{"AnimationObject", 2, [](RasterImage& r) { r = Object(500); }, {}},
        EnablingCase{"FirstLayerHasNoTransparency",
                     0,
                     [](RasterImage& r) {
                       // Even with a mask, an alpha channel and mask mode, the first layer of an
                       // image gets only its depth and zero lock; row 3, first after the
                       // separator, is treated the same.
                       r.maskImage = Companion(8);
                       r.hasExtraChannel = 1;
                       r.transparencyMode = 1;
                     },
                     {.depth = true, .zeroLock = true}},
        EnablingCase{"FirstLayerAfterASeparator", 3, nullptr, {.depth = true, .zeroLock = true}},
        EnablingCase{"FixedDepthKeyColour", 1, nullptr, kFixedLayer},
        EnablingCase{"KeyColourOfACmykFile", 1, [](RasterImage& r) { r.isCmyk = 1; }, kFixedLayer},
        EnablingCase{"DepthMapFoundButFixedDepthChosen",
                     1,
                     [](RasterImage& r) { r.depthImage = Companion(8); },
                     {.fixed = true,
                      .choose = true,
                      .variation = true,
                      .variableDepth = true,
                      .depth = true,
                      .zeroLock = true}},
        EnablingCase{"DepthMap",
                     1,
                     [](RasterImage& r) {
                       // A found depth map opens the variable-depth box; choosing it (mode 2)
                       // closes the depth edit and zero lock and opens the scaled Enable box.
                       r.depthImage = Companion(8);
                       r.depthMode = 2;
                     },
                     {.fixed = true,
                      .choose = true,
                      .variation = true,
                      .variableDepth = true,
                      .scaledEnable = true}},
        EnablingCase{"DepthMapScaled",
                     1,
                     [](RasterImage& r) {
                       r.depthImage = Companion(8);
                       r.depthMode = 2;
                       // Setting scaledDepth also opens the scaled edits.
                       r.scaledDepth = 1;
                     },
                     {.fixed = true,
                      .choose = true,
                      .variation = true,
                      .variableDepth = true,
                      .scaledEnable = true,
                      .scaled = true}},
        EnablingCase{"ZeroLock",
                     1,
                     [](RasterImage& r) { r.zeroLock = 1; },
                     {.fixed = true, .choose = true, .variation = true, .zeroLock = true}},
        EnablingCase{
            "Mask1Bit",
            1,
            [](RasterImage& r) {
              // Outside key-colour mode the choose and variation controls close while the
              // key-colour radio stays open to switch back; variable transparency waits for an
              // 8-bit mask.
              r.maskImage = Companion(1);
              r.transparencyMode = 1;
            },
            {.mask = true, .fixed = true, .invert = true, .depth = true, .zeroLock = true}},
        EnablingCase{
            "Mask4Bit",
            1,
            [](RasterImage& r) {
              r.maskImage = Companion(4);
              r.transparencyMode = 1;
            },
            {.mask = true, .fixed = true, .invert = true, .depth = true, .zeroLock = true}},
        EnablingCase{"Mask8Bit",
                     1,
                     [](RasterImage& r) {
                       r.maskImage = Companion(8);
                       r.transparencyMode = 1;
                     },
                     {.mask = true,
                      .fixed = true,
                      .variable = true,
                      .invert = true,
                      .depth = true,
                      .zeroLock = true}},
        EnablingCase{"AlphaChannel",
                     1,
                     [](RasterImage& r) {
                       // An alpha channel in alpha mode enables the same controls as an 8-bit
                       // mask.
                       r.hasExtraChannel = 1;
                       r.transparencyMode = 2;
                     },
                     {.alpha = true,
                      .fixed = true,
                      .variable = true,
                      .invert = true,
                      .depth = true,
                      .zeroLock = true}},
        EnablingCase{"KeyColourWithAlphaAndMaskAvailable",
                     1,
                     [](RasterImage& r) {
                       // Companions found but key-colour mode kept: the mask and alpha radios
                       // open, while invert and variable stay closed.
                       r.hasExtraChannel = 1;
                       r.maskImage = Companion(8);
                     },
                     {.mask = true,
                      .alpha = true,
                      .fixed = true,
                      .choose = true,
                      .variation = true,
                      .depth = true,
                      .zeroLock = true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransparencyOptionsTest, RowsShowTheirValuesSettingsAndLimits) {
  std::vector<RasterImage> rows;
  rows.push_back(Layer("back.tif", 200));
  rows.push_back(Layer("middle.tif", 450));
  rows.push_back(Layer("front.tif", 600));
  rows.push_back(Separator());
  rows.push_back(Object(333));
  // The middle row gets invert, colour variation and a key colour for the swatch.
  rows[1].invertTransparency = 1;
  rows[1].colourVariation = 1;
  rows[1].keyColour = 0x00FF00;
  TransparencyOptions window = Open(rows, 1);

  TransparencyControls c = window.Controls();
  EXPECT_TRUE(c.fixedColour.checked);
  EXPECT_FALSE(c.maskFile.checked || c.alphaChannel.checked);
  EXPECT_TRUE(c.variation.checked && c.invert.checked);
  EXPECT_FALSE(c.variable.checked);
  EXPECT_EQ(c.swatch, 0x00FF00u);
  // 450 shows as "45"; with forward and rear at 1 the range 0 to 1000 maps onto -1 to 1 around
  // 500, so its parallax is -0.1. The limits are the neighbours' depths, 200 and 600, and the
  // scaled range 0 to 1000 shows as 0 and 100.
  EXPECT_EQ(c.depth.text, "45");
  EXPECT_EQ(c.parallax.text, "-0.1");
  EXPECT_EQ(c.backLimit.text, "20");
  EXPECT_EQ(c.forwardLimit.text, "60");
  EXPECT_EQ(c.scaledBack.text, "0");
  EXPECT_EQ(c.scaledForward.text, "100");

  // Controls reads the row each time it is called, so a CMYK flag set after opening already hides
  // the swatch.
  rows[1].isCmyk = 1;
  EXPECT_EQ(window.Controls().swatch, kSwatchNotApplicable);

  // A separator shows "-NA-" limits and empty edits.
  window.Select(3);  // the separator
  c = window.Controls();
  EXPECT_EQ(c.forwardLimit.text, "-NA-");
  EXPECT_EQ(c.backLimit.text, "-NA-");
  EXPECT_EQ(c.depth.text, "");
  EXPECT_EQ(c.scaledForward.text, "");
  window.Select(4);  // the object: its depth, nothing to edit
  c = window.Controls();
  // 333 thousandths show with one decimal.
  EXPECT_EQ(c.depth.text, "33.3");
  EXPECT_FALSE(c.depth.enabled);
  EXPECT_EQ(c.forwardLimit.text, "-NA-");

  // The background row is named "back"; every other row shows its 1-based position, separators
  // included, then a tab and the file name.
  EXPECT_EQ(window.LineText(0), "back\t/pictures/back.tif");
  EXPECT_EQ(window.LineText(2), "3\t/pictures/front.tif");
  EXPECT_EQ(window.LineText(3), "4\t*** New 3D Image ***");
}

// ---- Parallax and depth -------------------------------------------------------

TEST(ParallaxAndDepth, ForwardOneRearOne) {
  // With equal forward and rear travel zero parallax sits at 500 and the ends at -1 and 1.
  EXPECT_EQ(ParallaxOfDepth(500, 1, 1), 0.0);
  EXPECT_EQ(ParallaxOfDepth(0, 1, 1), -1.0);
  EXPECT_EQ(ParallaxOfDepth(1000, 1, 1), 1.0);
  // 0.5 lies halfway from the zero point 500 to 1000, so 750, shown as "75".
  EXPECT_EQ(DepthOfParallax(0.5, 1, 1, 0, 1000), 750);
  EXPECT_EQ(DepthText(750), "75");
  EXPECT_EQ(DepthOfParallax(0, 1, 3, 0, 1000), 750);  // 1000 × R ÷ (F + R)
  // Held to the allowed range.
  EXPECT_EQ(DepthOfParallax(0.9, 1, 1, 200, 600), 600);
  EXPECT_EQ(DepthOfParallax(-5, 1, 1, 200, 600), 200);
  // Even a huge parallax comes back held to the range.
  EXPECT_EQ(DepthOfParallax(1e300, 1, 1, 0, 1000), 1000);
  // No travel at all: every depth has parallax 0, so no depth answers.
  EXPECT_EQ(DepthOfParallax(0.5, 0, 0, 0, 1000), std::nullopt);
  EXPECT_EQ(DepthOfParallax(0.0, 0, 0, 0, 1000), std::nullopt);
}

TEST_F(TransparencyOptionsTest, TypingAParallaxShowsItsDepthAndLeavingItStoresIt) {
  std::vector<RasterImage> rows;
  rows.push_back(Layer("alone.tif", 500));
  TransparencyOptions window = Open(rows, 0);
  // 500 is the zero point, so the parallax shows "0".
  EXPECT_EQ(window.Controls().parallax.text, "0");
  // Typing a parallax only recomputes the depth text.
  window.TypeParallax("0.5");
  EXPECT_EQ(window.Controls().depth.text, "75");
  EXPECT_EQ(rows[0].depth, 500);  // typed, not yet committed
  // Committing stores 750 and marks the row edited.
  window.CommitParallax();
  EXPECT_EQ(rows[0].depth, 750);
  EXPECT_TRUE(rows[0].depthEdited);
  // 25 percent is 250, halfway back from 500, so parallax -0.5.
  window.TypeText(DepthField::kDepth, "25");
  EXPECT_EQ(window.Controls().parallax.text, "-0.5");

  // Without any travel a typed parallax says nothing about the depth.
  settings_.forwardSeparation = settings_.rearSeparation = 0;
  window.Select(0);
  window.TypeParallax("0.5");
  // Selecting again reloads the stored 750, and with no travel the typed parallax leaves that text
  // at "75".
  EXPECT_EQ(window.Controls().depth.text, "75");
}

TEST_F(TransparencyOptionsTest, ZeroLockShowsParallaxZeroAndUnlockingKeepsThatDepth) {
  settings_.rearSeparation = 3;  // zero parallax at depth 750
  std::vector<RasterImage> rows;
  rows.push_back(Layer("alone.tif", 500));
  TransparencyOptions window = Open(rows, 0);
  // The lock shows the zero-point depth without writing it to the row.
  window.SetZeroLock(true);
  TransparencyControls c = window.Controls();
  EXPECT_TRUE(c.zeroLock.checked);
  EXPECT_EQ(c.parallax.text, "0");
  EXPECT_EQ(c.depth.text, "75");
  EXPECT_EQ(rows[0].depth, 500);  // shown only
  EXPECT_FALSE(rows[0].depthEdited);

  // Unlocking stores the depth that was shown and marks it edited, so the parallax stays 0.
  window.SetZeroLock(false);
  EXPECT_FALSE(rows[0].zeroLock);
  EXPECT_EQ(rows[0].depth, 750);
  EXPECT_TRUE(rows[0].depthEdited);
  EXPECT_EQ(window.Controls().parallax.text, "0");
}

// ---- Committing and stepping ----------------------------------------------------

struct CommitCase {
  // Typed text, then the depth stored, whether depthEdited is set, and the text shown after the
  // commit.
  const char* name;
  const char* typed;
  std::int32_t stored;
  bool edited;
  const char* shown;
};

class DepthCommit : public TransparencyOptionsTest,
                    public ::testing::WithParamInterface<CommitCase> {};

// The middle layer lies between fixed layers at 200 and 600.
TEST_P(DepthCommit, TheTypedPercentIsRoundedHeldToTheNeighboursAndWrittenBack) {
  const CommitCase& c = GetParam();
  std::vector<RasterImage> rows;
  rows.push_back(Layer("back.tif", 200));
  rows.push_back(Layer("middle.tif", 400));
  rows.push_back(Layer("front.tif", 600));
  TransparencyOptions window = Open(rows, 1);
  // Typed into the middle row, which lies between neighbours at 200 and 600, then committed.
  window.TypeText(DepthField::kDepth, c.typed);
  window.Commit(DepthField::kDepth);
  EXPECT_EQ(rows[1].depth, c.stored);
  EXPECT_EQ(rows[1].depthEdited != 0, c.edited);
  EXPECT_EQ(window.Controls().depth.text, c.shown);
}

// A value past either neighbour is held to it, 1e300 included; typing the stored value, or text
// with no number, leaves the row unedited and shows the stored depth again.
INSTANTIATE_TEST_SUITE_P(
    TransparencyOptions, DepthCommit,
    ::testing::Values(CommitCase{"Plain", "45", 450, true, "45"},
                      // floor(333.3 + 0.4999) and floor(333.5 + 0.4999): a half rounds down.
                      CommitCase{"RoundsDown", "33.33", 333, true, "33.3"},
                      CommitCase{"HalfRoundsDown", "33.35", 333, true, "33.3"},
                      CommitCase{"RoundsUp", "33.36", 334, true, "33.4"},
                      CommitCase{"HeldToTheFrontNeighbour", "95", 600, true, "60"},
                      CommitCase{"HeldToTheBackNeighbour", "-5", 200, true, "20"},
                      CommitCase{"Huge", "1e300", 600, true, "60"},
                      CommitCase{"Unchanged", "40", 400, false, "40"},
                      CommitCase{"NoNumber", "abc", 400, false, "40"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransparencyOptionsTest, ASpinStepIsATenthOfAPercentUpwardsForTheUpArrow) {
  std::vector<RasterImage> rows;
  rows.push_back(Layer("back.tif", 200));
  rows.push_back(Layer("middle.tif", 400));
  rows.push_back(Layer("front.tif", 600));
  TransparencyOptions window = Open(rows, 1);
  window.Step(DepthField::kDepth, -1);  // the up arrow of a reversed range
  // One step is one thousandth, a tenth of a percent: 400 becomes 401, and two down-steps then
  // give 399.
  EXPECT_EQ(rows[1].depth, 401);
  EXPECT_EQ(window.Controls().depth.text, "40.1");
  EXPECT_TRUE(rows[1].depthEdited);
  window.Step(DepthField::kDepth, 1);
  window.Step(DepthField::kDepth, 1);
  EXPECT_EQ(rows[1].depth, 399);
  // A step starts from what the edit shows, typed text included.
  window.TypeText(DepthField::kDepth, "59.95");
  // 59.95 plus a tenth passes the front neighbour and is held at 600; a further step stays there.
  window.Step(DepthField::kDepth, -1);
  EXPECT_EQ(rows[1].depth, 600);
  window.Step(DepthField::kDepth, -1);  // held at the front neighbour
  EXPECT_EQ(rows[1].depth, 600);
}

TEST_F(TransparencyOptionsTest, ScaledEditsWorkAsTheDepthEditWithinTheSameRange) {
  std::vector<RasterImage> rows;
  rows.push_back(Layer("back.tif", 200));
  rows.push_back(Layer("mapped.tif", 400));
  rows.push_back(Layer("front.tif", 600));
  rows[1].depthImage = Companion(8);
  rows[1].depthMode = 2;
  rows[1].scaledBack = 200;
  rows[1].scaledForward = 600;
  TransparencyOptions window = Open(rows, 1);
  // Without the Enable box the scaled edits are closed, so typing and committing changes nothing.
  window.TypeText(DepthField::kScaledForward, "55");
  window.Commit(DepthField::kScaledForward);
  EXPECT_EQ(rows[1].scaledForward, 600) << "scaled edits are closed until Enable is ticked";
  EXPECT_FALSE(rows[1].depthEdited);

  // Ticking Enable stores scaledDepth on the row and opens the scaled edits.
  window.SetScaledDepth(true);
  EXPECT_TRUE(rows[1].scaledDepth);
  window.TypeText(DepthField::kScaledForward, "55");
  window.Commit(DepthField::kScaledForward);
  // 55 percent is stored as 550 and marks the row edited.
  EXPECT_EQ(rows[1].scaledForward, 550);
  EXPECT_TRUE(rows[1].depthEdited);
  // 10 percent lies behind the back neighbour, so it is held at 200 and shown as "20".
  window.TypeText(DepthField::kScaledBack, "10");
  window.Commit(DepthField::kScaledBack);
  EXPECT_EQ(rows[1].scaledBack, 200);
  EXPECT_EQ(window.Controls().scaledBack.text, "20");
  // A step moves the scaled back edit by one thousandth, 200 to 201.
  window.Step(DepthField::kScaledBack, -1);
  EXPECT_EQ(rows[1].scaledBack, 201);
  EXPECT_EQ(rows[1].depth, 400) << "the scaled edits leave the depth alone";
}

// ---- Transparency and depth handlers --------------------------------------------

TEST_F(TransparencyOptionsTest, RadioButtonsAndBoxesStoreTheirFieldsWhereTheyAreOpen) {
  std::vector<RasterImage> rows;
  rows.push_back(Layer("back.tif", 0));
  rows.push_back(Layer("layer.tif", 1000));
  RasterImage& row = rows[1];
  row.maskImage = Companion(4);
  row.transparencyMode = 2;  // a hand-edited alpha mode on a file without alpha
  row.variableTransparency = 1;
  TransparencyOptions window = Open(rows, 1);

  // With no extra channel the alpha radio is closed, so mode 2 is refused and mode 1 taken; the
  // mask is 4-bit, so variable transparency is cleared and cannot be set again.
  window.SetTransparencyMode(2);  // no alpha channel: the radio is closed
  window.SetTransparencyMode(1);
  EXPECT_EQ(row.transparencyMode, 1u);
  EXPECT_FALSE(row.variableTransparency) << "a 4-bit mask has no grey levels";
  window.SetVariableTransparency(true);
  EXPECT_FALSE(row.variableTransparency);
  window.SetInvertTransparency(true);
  EXPECT_TRUE(row.invertTransparency);

  // Once the row has an extra channel alpha mode is taken and variable transparency allowed, but
  // colour variation is still refused.
  row.hasExtraChannel = 1;
  window.SetTransparencyMode(2);
  EXPECT_EQ(row.transparencyMode, 2u);
  window.SetVariableTransparency(true);
  EXPECT_TRUE(row.variableTransparency);
  window.SetColourVariation(true);
  EXPECT_FALSE(row.colourVariation) << "2% Variation belongs to the key colour";

  // Key-colour mode clears variable transparency and lets colour variation be set.
  window.SetTransparencyMode(3);
  EXPECT_EQ(row.transparencyMode, 3u);
  EXPECT_FALSE(row.variableTransparency);
  window.SetColourVariation(true);
  EXPECT_TRUE(row.colourVariation);

  // Variable depth needs a depth-map companion; with one, mode 2 closes the depth edit and refuses
  // the zero lock, and unticking returns to mode 1.
  window.SetVariableDepth(true);
  EXPECT_EQ(row.depthMode, 1u) << "no depth map was found";
  row.depthImage = Companion(8);
  window.SetVariableDepth(true);
  EXPECT_EQ(row.depthMode, 2u);
  EXPECT_FALSE(window.Controls().depth.enabled);
  window.SetZeroLock(true);
  EXPECT_FALSE(row.zeroLock) << "a depth-map layer cannot be locked";
  window.SetVariableDepth(false);
  EXPECT_EQ(row.depthMode, 1u);

  // The background row takes none of it.
  rows[0].hasExtraChannel = 1;
  // The background row refuses even an alpha mode it has a channel for: its mode stays 3 and
  // invert stays off.
  window.Select(0);
  window.SetTransparencyMode(2);
  window.SetInvertTransparency(true);
  EXPECT_EQ(rows[0].transparencyMode, 3u);
  EXPECT_FALSE(rows[0].invertTransparency);
}

// A colour chooser that shows what it was opened with and adds a custom
// colour, as a person may while choosing.
class ColourChooserPlatform : public platform::ScriptedPlatform {
 public:
  // Records each request and writes a custom colour into slot 0 before the scripted answer is
  // given.
  std::optional<std::uint32_t> ChooseColour(platform::Owner owner,
                                            platform::ColourRequest& request) override {
    opened.push_back(request);
    request.customColours[0] = 0x010203;
    return ScriptedPlatform::ChooseColour(owner, request);
  }
  std::vector<platform::ColourRequest> opened;
};

TEST_F(TransparencyOptionsTest, TheKeyColourComesFromTheRgbChooserOrTheCmykSelector) {
  std::vector<RasterImage> rows;
  rows.push_back(Layer("back.tif", 0));
  rows.push_back(Layer("rgb.tif", 1000));
  rows.push_back(Layer("cmyk.tif", 1000));
  rows[1].keyColour = 0x123456;
  rows[2].isCmyk = 1;
  std::array<std::uint32_t, 16> custom{};
  custom[3] = 0xABCDEF;
  ColourChooserPlatform chooser;
  // Opened over the recording chooser instead of the fixture's platform.
  TransparencyOptions window(chooser, {}, plugins_, rows, settings_, 1);

  EXPECT_EQ(window.ColourChooser(), KeyColourChooser::kRgb);
  // The chooser opens with the row's key colour and the program's custom table, and the chosen
  // colour is stored on the row.
  chooser.Answer(platform::ColourAnswer{0x00FF00});
  EXPECT_TRUE(window.ChooseKeyColour(custom));
  EXPECT_EQ(rows[1].keyColour, 0x00FF00u);
  ASSERT_EQ(chooser.opened.size(), 1u);
  EXPECT_EQ(chooser.opened[0].initial, 0x123456u);
  EXPECT_EQ(chooser.opened[0].customColours[3], 0xABCDEFu);
  // The custom colours are one table for the program: what the person added
  // is there the next time, even when the chooser is cancelled.
  EXPECT_EQ(custom[0], 0x010203u);
  // Cleared so the cancelled run has to copy the added colour back again.
  custom[0] = 0;
  chooser.Answer(platform::Cancelled{});
  EXPECT_FALSE(window.ChooseKeyColour(custom));
  EXPECT_EQ(rows[1].keyColour, 0x00FF00u);
  EXPECT_EQ(custom[0], 0x010203u);

  // A CMYK row uses the ink selector; ChooseKeyColour returns false without opening the chooser,
  // so the count stays at 2.
  window.Select(2);
  EXPECT_EQ(window.ColourChooser(), KeyColourChooser::kCmyk);
  EXPECT_FALSE(window.ChooseKeyColour(custom)) << "the RGB chooser is not for CMYK files";
  EXPECT_EQ(chooser.opened.size(), 2u);
  window.SetKeyColourInks({.cyan = 10, .magenta = 20, .yellow = 30, .black = 40});
  EXPECT_EQ(rows[2].keyColour, 0x280A141Eu);  // K, C, M, Y from the top byte down
  // Each ink is held to 0..255: 300 becomes 255 and -5 becomes 0.
  window.SetKeyColourInks({.cyan = 300, .magenta = -5, .yellow = 255, .black = 0});
  EXPECT_EQ(rows[2].keyColour, 0x00FF00FFu);

  window.Select(0);  // the background has no key colour
  EXPECT_EQ(window.ColourChooser(), KeyColourChooser::kNone);
  // SetKeyColour leaves the background row unchanged.
  window.SetKeyColour(0x111111);
  EXPECT_EQ(rows[0].keyColour, 0u);
}

// ---- Preparing again ----------------------------------------------------------

class TransparencyOptionsFiles : public TransparencyOptionsTest {
 protected:
  // Writes three 4 × 3 RGB files into the temporary folder for each test.
  TransparencyOptionsFiles() {
    for (const char* name : {"a.tif", "b.tif", "c.tif"})
      testing::WriteRgb(folder_.File(name), 4, 3);
  }
  std::vector<RasterImage> Prepared() {
    std::vector<RasterImage> rows;
    for (const char* name : {"a.tif", "b.tif", "c.tif"}) {
      RasterImage row;
      row.fileName = folder_.File(name);
      rows.push_back(std::move(row));
    }
    // PrepareLayers returns 0 and leaves the middle of the three layers at 500, which the tests
    // below start from.
    EXPECT_EQ(PrepareLayers(platform_, {}, plugins_, rows, false), 0);
    return rows;
  }
  testing::TempFolder folder_;
};

TEST_F(TransparencyOptionsFiles, EquallySpacingForgetsEveryOwnDepth) {
  std::vector<RasterImage> rows = Prepared();
  TransparencyOptions window = Open(rows, 1);
  // 80 percent is committed as 800; EquallySpaceAll returns 0, puts the middle back at 500 and
  // clears depthEdited.
  window.TypeText(DepthField::kDepth, "80");
  window.Commit(DepthField::kDepth);
  EXPECT_EQ(rows[1].depth, 800);
  EXPECT_EQ(window.EquallySpaceAll(), 0);
  EXPECT_EQ(rows[1].depth, 500);
  EXPECT_FALSE(rows[1].depthEdited);
  EXPECT_EQ(window.Controls().depth.text, "50");
}

TEST_F(TransparencyOptionsFiles, AllowingLayersAnywhereWidensTheRangeAndSwitchingOffRestoresOrder) {
  std::vector<RasterImage> rows = Prepared();
  TransparencyOptions window = Open(rows, 0);
  // Without free order the first layer cannot pass the next layer at 500.
  window.TypeText(DepthField::kDepth, "90");
  window.Commit(DepthField::kDepth);
  EXPECT_EQ(rows[0].depth, 500) << "held below the next layer";

  // Allowing layers anywhere writes freeDepthOrder into settings and lets 900 stand.
  EXPECT_EQ(window.SetAllowAnywhere(true), 0);
  EXPECT_TRUE(settings_.freeDepthOrder);
  EXPECT_TRUE(window.Controls().allowAnywhere.checked);
  window.TypeText(DepthField::kDepth, "90");
  window.Commit(DepthField::kDepth);
  EXPECT_EQ(rows[0].depth, 900);

  const std::size_t before = platform_.messages().size();
  // Switching off shows one error message and respaces the out-of-order layer between the rear
  // plane at 0 and the next layer at 500, giving 250 with depthEdited cleared.
  EXPECT_EQ(window.SetAllowAnywhere(false), 0);
  EXPECT_FALSE(settings_.freeDepthOrder);
  ASSERT_EQ(platform_.messages().size(), before + 1);
  EXPECT_EQ(platform_.messages().back().caption, "ERROR!");
  EXPECT_EQ(rows[0].depth, 250);  // between the rear plane and the next layer
  EXPECT_FALSE(rows[0].depthEdited);
  EXPECT_EQ(window.Controls().depth.text, "25");
}

// ---- The frames of an animation object -------------------------------------------

TEST_F(TransparencyOptionsTest, FramesShowTheObjectsLimitsButMayTakeAnyDepth) {
  std::vector<RasterImage> rows;
  rows.push_back(Layer("back.tif", 200));
  rows.push_back(Object(500));
  rows.push_back(Layer("front.tif", 800));
  rows[1].children[1].hasExtraChannel = 1;
  TransparencyOptions list = Open(rows, 0);
  // FramesOf gives the object and whether it is the first layer of its image; a layer lies before
  // it here, so false, and a plain layer gives no target.
  const auto target = list.FramesOf(1);
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(target->object, &rows[1]);
  EXPECT_FALSE(target->firstLayer);
  EXPECT_FALSE(list.FramesOf(0).has_value());

  // Opened on frame 1, not as a first layer.
  TransparencyOptions frames =
      TransparencyOptions::ForFrames(platform_, {}, plugins_, rows[1], settings_, false, 1);
  TransparencyControls c = frames.Controls();
  // The list-wide boxes are hidden; the limits show 20 and 80, yet 95 is stored and only 120 is
  // held, at 1000.
  EXPECT_FALSE(c.allowAnywhere.visible);
  EXPECT_FALSE(c.equallySpace.visible);
  EXPECT_EQ(c.backLimit.text, "20");
  EXPECT_EQ(c.forwardLimit.text, "80");
  EXPECT_TRUE(c.alphaChannel.enabled);
  // Frames are numbered from 1, with no "back" row.
  EXPECT_EQ(frames.LineText(0), "1\t/pictures/frame.tif");
  frames.TypeText(DepthField::kDepth, "95");
  frames.Commit(DepthField::kDepth);
  EXPECT_EQ(rows[1].children[1].depth, 950);
  frames.TypeText(DepthField::kDepth, "120");
  frames.Commit(DepthField::kDepth);
  EXPECT_EQ(rows[1].children[1].depth, 1000);
  // SetAllowAnywhere reports 0 here but changes no setting.
  EXPECT_EQ(frames.SetAllowAnywhere(true), 0);
  EXPECT_FALSE(settings_.freeDepthOrder) << "the frames' window has no such box";
}

TEST_F(TransparencyOptionsTest, FramesOfAnObjectThatIsTheFirstLayerHaveNoTransparency) {
  std::vector<RasterImage> rows;
  rows.push_back(Separator());
  rows.push_back(Object(500));
  // Only a separator lies before the object, so its frames count as a first layer.
  rows[1].children[1].hasExtraChannel = 1;
  rows[1].children[1].transparencyMode = 2;
  TransparencyOptions list = Open(rows, 0);
  const auto target = list.FramesOf(1);
  ASSERT_TRUE(target.has_value());
  EXPECT_TRUE(target->firstLayer);

  TransparencyOptions frames = TransparencyOptions::ForFrames(platform_, {}, plugins_, rows[1],
                                                              settings_, target->firstLayer, 0);
  // Every frame closes all transparency controls but keeps the depth edit open.
  for (int i = 0; i < 2; ++i) {
    frames.Select(i);
    const TransparencyControls c = frames.Controls();
    EXPECT_FALSE(c.maskFile.enabled || c.alphaChannel.enabled || c.fixedColour.enabled ||
                 c.invert.enabled || c.variable.enabled || c.chooseColour.enabled)
        << "frame " << i;
    EXPECT_TRUE(c.depth.enabled) << "frame " << i;
  }
  // The mode change is refused, so frame 1 keeps its alpha mode.
  frames.SetTransparencyMode(3);
  EXPECT_EQ(rows[1].children[1].transparencyMode, 2u);
}

}  // namespace
}  // namespace vexa::depth3d
