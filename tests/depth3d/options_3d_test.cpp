// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/options_3d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <utility>

#include "core/process_settings.h"
#include "resources/text_services.h"

namespace vexa::depth3d {
namespace {

// Working differs from saved in both separations, the view count and the output width, so each
// test can tell which record a value was read from.
class Options3DTest : public ::testing::Test {
 protected:
  Options3DTest() {
    core::ApplyDefaults(state_.saved);
    state_.saved.forwardSeparation = 0.75;
    state_.saved.rearSeparation = 0.25;
    state_.saved.viewCount = 8;
    state_.saved.freeDepthOrder = 1;
    // Working starts as a full copy of saved, so only the four fields set below differ between the
    // two records.
    state_.working = state_.saved;
    state_.working.forwardSeparation = 2.5;
    state_.working.rearSeparation = 1.5;
    state_.working.viewCount = 12;
    state_.working.outputWidth = 3;  // typed in a job dialog
  }
  // Compares the encoded form of the whole record, so a change to any field fails the comparison,
  // not only the fields this fixture sets.
  static bool Same(const core::ProcessSettings& a, const core::ProcessSettings& b) {
    return core::EncodeSettings(a) == core::EncodeSettings(b);
  }
  core::OptionsState state_;
};

TEST_F(Options3DTest, OpensOnTheSavedOptions) {
  Options3D window(state_);
  EXPECT_EQ(window.forwardText(), "0.75");
  EXPECT_EQ(window.rearText(), "0.25");
  EXPECT_EQ(window.viewsText(), "8");
  EXPECT_TRUE(window.allowAnywhere());
  EXPECT_FALSE(window.generateViewFiles());
}

TEST_F(Options3DTest, FromWorkingCopiesTheWorkingValuesIntoTheEditsOnly) {
  const core::OptionsState before = state_;
  Options3D window(state_);
  // Copies only the two working separations into the edit fields; the view count stays at the
  // saved 8 until FromWorkingViews is called.
  window.FromWorkingSeparations();
  EXPECT_EQ(window.forwardText(), "2.5");
  EXPECT_EQ(window.rearText(), "1.5");
  EXPECT_EQ(window.viewsText(), "8");
  window.FromWorkingViews();
  EXPECT_EQ(window.viewsText(), "12");
  // Neither copy writes to either record; only the window's text changes.
  EXPECT_TRUE(Same(state_.saved, before.saved));
  EXPECT_TRUE(Same(state_.working, before.working));
}

TEST_F(Options3DTest, OkStoresTheFiveValuesAndMakesTheSavedOptionsTheWorkingSettings) {
  Options3D window(state_);
  // Only the leading number is taken, so "1.25 inch" stores 1.25.
  window.TypeForward("1.25 inch");  // read as "%lg" reads it
  window.TypeRear("-2");            // no range checks here
  window.TypeViews("7");
  window.SetAllowAnywhere(false);
  window.SetGenerateViewFiles(true);
  // Ok stores the five edits into saved, then copies all of saved over working. That is why
  // working's hand-typed width of 3 becomes saved's 8.
  window.Ok();
  EXPECT_EQ(state_.saved.forwardSeparation, 1.25);
  EXPECT_EQ(state_.saved.rearSeparation, -2.0);
  EXPECT_EQ(state_.saved.viewCount, 7);
  EXPECT_FALSE(state_.saved.freeDepthOrder);
  EXPECT_TRUE(state_.saved.generateViewFiles);
  EXPECT_TRUE(Same(state_.working, state_.saved)) << "the whole record, a typed width included";
  EXPECT_EQ(state_.working.outputWidth, 8.0);
}

TEST_F(Options3DTest, TextThatIsNoNumberKeepsTheSavedValue) {
  Options3D window(state_);
  // Empty or non-numeric text does not store zero. The field keeps the saved value it opened with.
  window.TypeForward("");
  window.TypeRear("abc");
  window.TypeViews("many");
  window.Ok();
  EXPECT_EQ(state_.saved.forwardSeparation, 0.75);
  EXPECT_EQ(state_.saved.rearSeparation, 0.25);
  EXPECT_EQ(state_.saved.viewCount, 8);
}

TEST(ParseWholeNumber, ReadsAsPercentDWouldAndRefusesWhatNoWholeNumberHolds) {
  // "2.9" stops at the dot and gives 2. "2147483648" is one past the int32 maximum and is refused
  // rather than wrapped, as is any longer overflow.
  const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
      {"7", 7},
      {"  12 views", 12},
      {"-3", -3},
      {"2.9", 2},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"99999999999", std::nullopt},
      {"", std::nullopt},
      {"many", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseWholeNumber(text), expected) << text;
}

TEST_F(Options3DTest, CancelChangesNothing) {
  const core::OptionsState before = state_;
  {
    Options3D window(state_);
    window.TypeForward("9");
    // The window is destroyed here without Ok, so the typed forward value and the view-file flag
    // must not reach either record.
    window.SetGenerateViewFiles(true);
  }  // closed without OK
  EXPECT_TRUE(Same(state_.saved, before.saved));
  EXPECT_TRUE(Same(state_.working, before.working));
}

TEST_F(Options3DTest, OutputOptionsLeaveTheWorkingSettingsAsTheyWere) {
  const core::ProcessSettings working = state_.working;
  Options3D window(state_);
  // The callback stands in for the Options window. It overwrites working with saved, and the check
  // below shows Options3D restores the working record afterwards, while the callback's edit to
  // saved stays.
  window.OutputOptions([&] {
    // The Options window's OK: saved options edited, then copied over.
    state_.saved.lineScreen = 40;
    state_.working = state_.saved;
  });
  EXPECT_EQ(state_.saved.lineScreen, 40.0);
  EXPECT_TRUE(Same(state_.working, working));
}

TEST_F(Options3DTest, LabelsFollowTheUnitsAndTheMode) {
  struct Case {
    std::uint8_t metric;
    std::uint16_t mode;
    std::optional<int> forward, rear;
    int options;
  };
  // With metric 0 there is no forward or rear label id, and with metric 1 the ids are 107 and 108.
  // Mode 17 picks label 109 and mode 18 picks 110, whatever the units.
  for (const Case& c : {Case{0, 17, std::nullopt, std::nullopt, 109}, Case{1, 17, 107, 108, 109},
                        Case{0, 18, std::nullopt, std::nullopt, 110}, Case{1, 18, 107, 108, 110}}) {
    state_.saved.metricUnits = c.metric;
    state_.saved.productMode = c.mode;
    const Options3D window(state_);
    EXPECT_EQ(window.ForwardLabelId(), c.forward) << int{c.metric} << " " << c.mode;
    EXPECT_EQ(window.RearLabelId(), c.rear) << int{c.metric} << " " << c.mode;
    EXPECT_EQ(window.OutputOptionsLabelId(), c.options) << int{c.metric} << " " << c.mode;
  }
  EXPECT_EQ(resources::LoadText(107), "&Forward (cm):");
  EXPECT_EQ(resources::LoadText(108), "&Rear (cm):");
  EXPECT_EQ(resources::LoadText(109), "Vexa &Options");
  EXPECT_EQ(resources::LoadText(110), "Barrier &Options");
}

}  // namespace
}  // namespace vexa::depth3d
