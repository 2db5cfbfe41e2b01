// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/input_preparation.h"
#include "core/interlacer.h"
#include "core/streamed_output.h"
#include "image/format_plugins.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/support/fixture_images.h"

namespace vexa::core {
namespace {

using image::FileType;
using image::PackedColour;
using image::PackRgb;
using image::RasterImage;
using platform::Cancelled;
using platform::ChoiceAnswer;
using testing::TempFolder;

// A list row known only by the facts its header gave.
RasterImage Row(int width, int height) {
  RasterImage row;
  row.fileName = "picture.tif";
  row.width = width;
  row.height = height;
  // Integer permille of height over width, so Row(2000, 1000) and Row(1000, 500) both give 500 and
  // count as one aspect, while Row(600, 600) gives 1000 and Row(600, 700) gives 1166.
  row.aspectPermille = height * 1000 / width;
  row.bitsPerPixel = 24;
  return row;
}

// Sets only a name and the separator type; width and height stay at the RasterImage defaults, so
// the aspect and enhancement checks must skip it rather than treat it as a picture.
RasterImage SeparatorRow() {
  RasterImage row;
  row.fileName = "*separator";
  row.fileType = FileType::kSeparatorEntry;
  return row;
}

// Wraps one frame as the only child of an object entry; the tests use it to check that an object
// row never serves as the selected picture and that the placement step still reaches the frames
// inside it.
RasterImage ObjectRow(RasterImage frame) {
  RasterImage row;
  row.fileName = "///object";
  row.fileType = FileType::kObjectEntry;
  row.children.push_back(std::move(frame));
  return row;
}

// Red follows x and green follows y (five steps per pixel), and blue tells the inputs apart (60
// for image 0, 130 for image 1), so any output pixel shows which input and which source coordinate
// it came from.
PackedColour InputPixel(int image, int x, int y) {
  return PackRgb(static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 5),
                 static_cast<std::uint8_t>(60 + image * 70));
}

// ---- The aspect check --------------------------------------------------------

class AspectCheck : public ::testing::Test {
 protected:
  // The scripted platform records every choice request and replays the answers queued with
  // Answer(), in order; with none queued the dialogs are expected to ask nothing.
  platform::ScriptedPlatform platform_;
  PlatformJobDialogs dialogs_{platform_, platform::Owner{}, true};
  JobGeometry g_;
};

// A separator sits between two pictures of the same aspect; stale placements and every choice flag
// are set first, so the assertions prove that CheckAspects resets them even when it asks nothing.
TEST_F(AspectCheck, EqualAspectsAskNothingAndResetEveryPlacement) {
  std::vector<RasterImage> rows;
  rows.push_back(Row(2000, 1000));
  rows.push_back(SeparatorRow());
  rows.push_back(Row(1000, 500));
  rows[0].placedWidth = 7;  // left over from an earlier job
  rows[2].placedHeight = 9;
  g_.quickCrop = g_.distortImages = g_.distortToSelected = g_.cropToCommon = g_.aspectsDiffer = true;

  // A return of 0 means the job may go on; 1 is what a cancelled question returns in the offer
  // tests.
  EXPECT_EQ(CheckAspects(rows, 0, false, dialogs_, g_), 0);
  EXPECT_TRUE(platform_.choices().empty());
  EXPECT_FALSE(g_.quickCrop || g_.distortImages || g_.distortToSelected || g_.cropToCommon ||
               g_.aspectsDiffer);
  EXPECT_TRUE(g_.sizesDiffer);  // one aspect, two sizes: the "sizes differ" row
  // The common size takes the smallest width and the smallest height of the pictures, here both
  // from the 1000 × 500 row.
  EXPECT_EQ(g_.commonWidth, 1000);
  EXPECT_EQ(g_.commonHeight, 500);
  // With no question asked, each picture is placed at its own full size, overwriting the stale 7
  // and 9.
  EXPECT_EQ(rows[0].placedWidth, 2000);
  EXPECT_EQ(rows[0].placedHeight, 1000);
  EXPECT_EQ(rows[2].placedWidth, 1000);
  EXPECT_EQ(rows[2].placedHeight, 500);
}

// The separator at index 0 must not become the aspect reference; with only one real picture there
// is nothing to compare, so the common size is that picture's own 300 × 200.
TEST_F(AspectCheck, ASeparatorFirstIsNoReferenceAndOnePictureAsksNothing) {
  std::vector<RasterImage> rows;
  rows.push_back(SeparatorRow());
  rows.push_back(Row(300, 200));
  EXPECT_EQ(CheckAspects(rows, 1, false, dialogs_, g_), 0);
  EXPECT_TRUE(platform_.choices().empty());
  EXPECT_EQ(g_.commonWidth, 300);
  EXPECT_EQ(g_.commonHeight, 200);
}

// One row per selection and colour mode: enabled lists which of the four crop options the dialog
// may offer, initial which one it preselects.
struct OfferCase {
  const char* name;
  bool cmyk;
  int selectedRow;  // in the rows {separator, 1000×500, 600×600, object of one 400×100 frame}
  std::vector<bool> enabled;
  int initial;
};
// Lets gtest print each parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const OfferCase& c, std::ostream* os) {
  *os << c.name;
}

class AspectOfferRules : public AspectCheck, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(AspectOfferRules, DifferingAspectsAskWithTheEnablingRulesAndCancelStops) {
  const OfferCase& c = GetParam();
  std::vector<RasterImage> rows;
  rows.push_back(SeparatorRow());
  rows.push_back(Row(1000, 500));
  rows.push_back(Row(600, 600));
  rows.push_back(ObjectRow(Row(400, 100)));
  // Cancel is queued so the test sees the offer exactly as built, and also checks that cancelling
  // returns 1 with no choice flag set.
  platform_.Answer(Cancelled{});

  // The aspects 500, 1000 and the object frame's 250 differ, so a question is always asked; the
  // cases differ only in which options it enables.
  EXPECT_EQ(CheckAspects(rows, c.selectedRow, c.cmyk, dialogs_, g_), 1);
  ASSERT_EQ(platform_.choices().size(), 1u);
  const platform::ChoiceRequest& asked = platform_.choices()[0];
  EXPECT_EQ(asked.dialogId, kAspectDialog);
  EXPECT_EQ(asked.title, "Files Have Different Aspect Ratios!");
  ASSERT_EQ(asked.options.size(), 4u);
  EXPECT_EQ(asked.options[0], "&Quick Crop (Crop Images to Ouptut size)");
  EXPECT_EQ(asked.options[2], "Distort to &Aspect Ratio of Selected Image ");
  EXPECT_EQ(asked.enabled, c.enabled);
  EXPECT_EQ(asked.initial, c.initial);
  EXPECT_TRUE(g_.aspectsDiffer);
  // sizesDiffer marks the one-aspect, many-sizes case, so it stays false once the aspects differ.
  EXPECT_FALSE(g_.sizesDiffer);
  EXPECT_FALSE(g_.quickCrop || g_.distortImages || g_.distortToSelected || g_.cropToCommon);
}

// The quick crop (option 0) is switched off for CMYK jobs and the preselection moves to option 1;
// distort to selected (option 2) is enabled only when the selected index names an ordinary
// picture, so a separator, -1, the object row and index 4 (past the four rows) all disable it.
INSTANTIATE_TEST_SUITE_P(
    Offers, AspectOfferRules,
    ::testing::Values(OfferCase{"rgb_picture_selected", false, 1, {true, true, true, true}, 0},
                      OfferCase{"cmyk_job", true, 2, {false, true, true, true}, 1},
                      OfferCase{"separator_selected", false, 0, {true, true, false, true}, 0},
                      OfferCase{"nothing_selected", false, -1, {true, true, false, true}, 0},
                      OfferCase{"object_selected", false, 3, {true, true, false, true}, 0},
                      OfferCase{"selection_past_the_list", false, 4, {true, true, false, true}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// answer is the option index replayed to the dialog; the four flags and the common size are what
// CheckAspects must set for it.
struct AnswerCase {
  const char* name;
  int answer;
  bool quickCrop, distortImages, distortToSelected, cropToCommon;
  int commonWidth, commonHeight;
};
void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class AspectAnswers : public AspectCheck, public ::testing::WithParamInterface<AnswerCase> {};

// Aspects here are 500, 1166 and 500, so the question is asked; the selected row is index 2.
TEST_P(AspectAnswers, EachAnswerSetsItsFlagAndTheCommonSize) {
  const AnswerCase& c = GetParam();
  // Smallest width 600 and smallest height 400 come from different pictures;
  // the selected row (2) is 600 × 700. The separator's zero size counts for nothing.
  std::vector<RasterImage> rows;
  rows.push_back(Row(1000, 500));
  rows.push_back(SeparatorRow());
  rows.push_back(Row(600, 700));
  rows.push_back(Row(800, 400));
  // Answer indices follow the dialog's option order: 0 quick crop, 1 distort to output, 2 distort
  // to selected, 3 crop to the same size.
  platform_.Answer(ChoiceAnswer{c.answer});

  ASSERT_EQ(CheckAspects(rows, 2, false, dialogs_, g_), 0);
  EXPECT_EQ(platform_.choices().size(), 1u);
  EXPECT_TRUE(g_.aspectsDiffer);
  EXPECT_EQ(g_.quickCrop, c.quickCrop);
  EXPECT_EQ(g_.distortImages, c.distortImages);
  EXPECT_EQ(g_.distortToSelected, c.distortToSelected);
  EXPECT_EQ(g_.cropToCommon, c.cropToCommon);
  EXPECT_EQ(g_.commonWidth, c.commonWidth);
  EXPECT_EQ(g_.commonHeight, c.commonHeight);
}

// Every answer except distort to selected keeps the smallest width and height (600 from row 2, 400
// from row 3); distort to selected takes the selected picture's own 600 × 700.
INSTANTIATE_TEST_SUITE_P(
    Answers, AspectAnswers,
    ::testing::Values(AnswerCase{"quick_crop", 0, true, false, false, false, 600, 400},
                      AnswerCase{"distort_to_output", 1, false, true, false, false, 600, 400},
                      AnswerCase{"distort_to_selected", 2, false, false, true, false, 600, 700},
                      AnswerCase{"crop_to_same_size", 3, false, false, false, true, 600, 400}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The crop choice ---------------------------------------------------------

// Sees each crop offer as the window would: whether the picture is there and
// locked, and lets the person pick another fill colour.
class RecordingDialogs : public PlatformJobDialogs {
 public:
  // Forwards to PlatformJobDialogs, so the scripted platform still sees and answers each question
  // while the overrides record what was offered.
  explicit RecordingDialogs(platform::Platform& platform)
      : PlatformJobDialogs(platform, platform::Owner{}, true) {}
  // Snapshots the offer before the base dialog runs, then optionally replaces the fill to act as a
  // person picking another colour.
  std::optional<int> ChooseCrop(CropOffer& offer) override {
    ++offers;
    tall = offer.tall;
    ratio = offer.ratio;
    // True only if the picture is locked and its pixel block is loaded at the moment of asking;
    // the crop tests also check that the block is gone after ChooseCrop returns.
    lockedWithPixels = offer.picture.Locked() && offer.picture.block();
    placementOn = offer.picture.placementOn != 0;
    offeredFill = offer.fill;
    if (newFill) offer.fill = *newFill;
    return PlatformJobDialogs::ChooseCrop(offer);
  }
  // Records the invert box as offered, then overrides the base answer's box only when
  // answeredInvert is set, modelling a user who ticks or clears it.
  EnhancementAnswer ChooseEnhancement(const EnhancementOffer& offer) override {
    offeredInvert = offer.invertOpticalFocus;
    EnhancementAnswer answer = PlatformJobDialogs::ChooseEnhancement(offer);
    if (answeredInvert) answer.invertOpticalFocus = *answeredInvert;
    return answer;
  }

  // Counts crop questions that reached the dialog, including ones later cancelled.
  int offers = 0;
  bool tall = false, lockedWithPixels = false, placementOn = false;
  double ratio = 0;
  PackedColour offeredFill = 0;
  // When set, this colour is written into the offer before the base dialog sees it.
  std::optional<PackedColour> newFill;
  bool offeredInvert = false;
  std::optional<bool> answeredInvert;
};

class CropChoice : public ::testing::Test {
 protected:
  // Writes a real TIFF with the InputPixel pattern under a fresh numbered name and reads only its
  // header, so the row knows its size while its pixels stay unloaded.
  RasterImage Picture(int width, int height, int image = 0) {
    const std::string name = folder_.File("in" + std::to_string(count_++) + ".tif");
    testing::WriteRgbTiff(name, width, height,
                          [image](int x, int y) { return InputPixel(image, x, y); });
    RasterImage row;
    row.fileName = name;
    EXPECT_EQ(row.ReadHeader(plugins_), 0);
    return row;
  }

  TempFolder folder_;
  platform::ScriptedPlatform platform_;
  // Plugins are located through the build's VEXA_BIN_DIR, with a slash appended so file names can
  // be joined directly.
  image::FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
  RecordingDialogs dialogs_{platform_};
  int count_ = 0;
};

// ratio is the target width over height; the 1000 × 100 picture itself is 10:1, so asked says
// whether the gap reaches 1 % and tall whether the target is wider than the picture.
struct OnePercentCase {
  const char* name;
  double ratio;  // for a picture 1000 × 100
  bool asked;
  bool tall;
};
void PrintTo(const OnePercentCase& c, std::ostream* os) {
  *os << c.name;
}

class CropOnePercent : public CropChoice, public ::testing::WithParamInterface<OnePercentCase> {};

TEST_P(CropOnePercent, AsksOnlyFromOnePercentOn) {
  const OnePercentCase& c = GetParam();
  RasterImage input = Picture(1000, 100);
  // An answer is queued only when a question is expected; pendingAnswers() at the end proves it
  // was used and that nothing was asked otherwise.
  if (c.asked) platform_.Answer(ChoiceAnswer{3});

  EXPECT_EQ(ChooseCrop(input, c.ratio, 0x0000FF, plugins_, dialogs_), 0);
  EXPECT_EQ(dialogs_.offers, c.asked ? 1 : 0);
  EXPECT_EQ(platform_.choices().size(), c.asked ? 1u : 0u);
  // Answer 3 is a crop option, so a placement exists only when the question was asked.
  EXPECT_EQ(input.placementOn != 0, c.asked);
  EXPECT_FALSE(input.block());  // loaded only for the question, and let go after it
  if (c.asked) {
    EXPECT_EQ(dialogs_.tall, c.tall);
    EXPECT_DOUBLE_EQ(dialogs_.ratio, c.ratio);
    EXPECT_TRUE(dialogs_.lockedWithPixels);
    EXPECT_TRUE(dialogs_.placementOn);
    EXPECT_EQ(platform_.choices()[0].dialogId, kCropDialog);
    EXPECT_NE(platform_.choices()[0].title.find(input.fileName), std::string::npos);
  } else {
    // Without a question the placement is the picture's own 1000 × 100 with zero offsets.
    EXPECT_EQ(input.placedWidth, 1000);
    EXPECT_EQ(input.placedHeight, 100);
    EXPECT_EQ(input.offsetX, 0);
    EXPECT_EQ(input.offsetY, 0);
    EXPECT_EQ(input.rowOffset, 0);
  }
  EXPECT_EQ(platform_.pendingAnswers(), 0u);
}

// floor(100 × r + 0.4999) against the width 1000: 9 pixels off is 0.9 %, 10 is 1 %.
INSTANTIATE_TEST_SUITE_P(Ratios, CropOnePercent,
                         ::testing::Values(OnePercentCase{"wider_by_1009", 10.09, false, false},
                                           OnePercentCase{"wider_by_1010", 10.1, true, true},
                                           OnePercentCase{"narrower_by_991", 9.91, false, false},
                                           OnePercentCase{"narrower_by_990", 9.9, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// placed size and offsets are what the chosen option must produce for a width × height picture at
// ratio 1.5.
struct ThumbnailCase {
  const char* name;
  int width, height;  // at r = 1.5
  int option;
  bool tall;
  int placedWidth, placedHeight, offsetX, offsetY, rowOffset;
};
void PrintTo(const ThumbnailCase& c, std::ostream* os) {
  *os << c.name;
}

class CropThumbnails : public CropChoice, public ::testing::WithParamInterface<ThumbnailCase> {};

TEST_P(CropThumbnails, PlaceThePictureAsTheOptionSays) {
  const ThumbnailCase& c = GetParam();
  RasterImage input = Picture(c.width, c.height);
  // Options are numbered from 1 in the table but answered by index, hence option - 1.
  platform_.Answer(ChoiceAnswer{c.option - 1});

  ASSERT_EQ(ChooseCrop(input, 1.5, 0x0000FF, plugins_, dialogs_), 0);
  ASSERT_EQ(dialogs_.offers, 1);
  EXPECT_EQ(dialogs_.tall, c.tall);
  EXPECT_EQ(input.placementOn, 1u);
  EXPECT_EQ(input.placedWidth, c.placedWidth);
  EXPECT_EQ(input.placedHeight, c.placedHeight);
  EXPECT_EQ(input.offsetX, c.offsetX);
  EXPECT_EQ(input.offsetY, c.offsetY);
  EXPECT_EQ(input.rowOffset, c.rowOffset);
  // Placement only records where the picture goes; the picture's own size stays as its header gave
  // it.
  EXPECT_EQ(input.width, c.width);  // the picture itself is not changed
  EXPECT_EQ(input.height, c.height);
}

// 63 × 31 is wider than 3:2 (46.5 rounds down to 46 columns; 63 ÷ 1.5 = 42 rows);
// 30 × 41 is narrower (61.5 rounds down to 61 columns; 30 ÷ 1.5 = 20 rows).
// Odd differences show that halves are truncated toward zero: the row offset
// (rows above the frame) takes the truncated half, offsetY (rows below) the rest.
INSTANTIATE_TEST_SUITE_P(
    Options, CropThumbnails,
    ::testing::Values(ThumbnailCase{"wide_1_fit_picture_first", 63, 31, 1, false, 63, 42, 0, -11,
                                    0},
                      ThumbnailCase{"wide_2_fit_centred", 63, 31, 2, false, 63, 42, 0, -6, -5},
                      ThumbnailCase{"wide_3_fit_picture_last", 63, 31, 3, false, 63, 42, 0, 0, -11},
                      ThumbnailCase{"wide_4_crop_first", 63, 31, 4, false, 46, 31, 0, 0, 0},
                      ThumbnailCase{"wide_5_crop_centred", 63, 31, 5, false, 46, 31, 8, 0, 0},
                      ThumbnailCase{"wide_6_crop_last", 63, 31, 6, false, 46, 31, 17, 0, 0},
                      ThumbnailCase{"tall_1_fit_picture_first", 30, 41, 1, true, 61, 41, 0, 0, 0},
                      ThumbnailCase{"tall_2_fit_centred", 30, 41, 2, true, 61, 41, -15, 0, 0},
                      ThumbnailCase{"tall_3_fit_picture_last", 30, 41, 3, true, 61, 41, -31, 0, 0},
                      ThumbnailCase{"tall_4_crop_first", 30, 41, 4, true, 30, 20, 0, 0, 21},
                      ThumbnailCase{"tall_5_crop_centred", 30, 41, 5, true, 30, 20, 0, 11, 10},
                      ThumbnailCase{"tall_6_crop_last", 30, 41, 6, true, 30, 20, 0, 21, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CropChoice, TakesTheSeparatorColourOnlyTheFirstTime) {
  // Within 1 %: no question, but the layer is marked and gets its fill.
  RasterImage fresh = Row(100, 100);
  // 100 × 100 at ratio 1.0 is within 1 %, so a header-only row with no file behind it is never
  // read, yet the call still marks it fromProject and stores the separator colour as its fill.
  EXPECT_EQ(ChooseCrop(fresh, 1.0, 0x112233, plugins_, dialogs_), 0);
  EXPECT_EQ(fresh.fromProject, 1u);
  EXPECT_EQ(fresh.fillColour, 0x112233u);
  // The second call finds fromProject already 1 and keeps the first colour, not 0x445566.
  EXPECT_EQ(ChooseCrop(fresh, 1.0, 0x445566, plugins_, dialogs_), 0);
  EXPECT_EQ(fresh.fillColour, 0x112233u);

  // A layer already marked fromProject keeps its own fill on the first call too; offers stays 0
  // across all three calls above.
  RasterImage fromProject = Row(100, 100);
  fromProject.fromProject = 1;
  fromProject.fillColour = 0xABCDEF;
  EXPECT_EQ(ChooseCrop(fromProject, 1.0, 0x112233, plugins_, dialogs_), 0);
  EXPECT_EQ(fromProject.fillColour, 0xABCDEFu);
  EXPECT_EQ(dialogs_.offers, 0);

  // The colour picked in the window is the one the layer keeps.
  RasterImage asked = Picture(63, 31);
  // The recording dialog swaps the offered 0x112233 for green before answering option 2; the layer
  // must keep the colour chosen in the window.
  dialogs_.newFill = 0x00FF00;
  platform_.Answer(ChoiceAnswer{1});
  EXPECT_EQ(ChooseCrop(asked, 1.5, 0x112233, plugins_, dialogs_), 0);
  EXPECT_EQ(dialogs_.offeredFill, 0x112233u);
  EXPECT_EQ(asked.fillColour, 0x00FF00u);
}

// Answer 4 is option 5, the centred crop: 63 × 31 at 1.5 gives 46 columns with 17 spare, so
// offsetX is 17 / 2 = 8, and the mask and depth images must receive exactly the same placement.
TEST_F(CropChoice, CopiesThePlacementToTheMaskAndDepthImages) {
  RasterImage input = Picture(63, 31);
  input.maskImage = std::make_unique<RasterImage>();
  input.depthImage = std::make_unique<RasterImage>();
  platform_.Answer(ChoiceAnswer{4});
  ASSERT_EQ(ChooseCrop(input, 1.5, 0x0000FF, plugins_, dialogs_), 0);
  for (const RasterImage* companion : {input.maskImage.get(), input.depthImage.get()}) {
    EXPECT_EQ(companion->placementOn, 1u);
    EXPECT_EQ(companion->placedWidth, 46);
    EXPECT_EQ(companion->placedHeight, 31);
    EXPECT_EQ(companion->offsetX, 8);
    EXPECT_EQ(companion->offsetY, 0);
    EXPECT_EQ(companion->rowOffset, 0);
  }
}

// A cancelled crop returns 1 and still releases the pixels loaded for the question.
TEST_F(CropChoice, CancelStopsAndLetsThePictureGo) {
  RasterImage input = Picture(63, 31);
  platform_.Answer(Cancelled{});
  EXPECT_EQ(ChooseCrop(input, 1.5, 0x0000FF, plugins_, dialogs_), 1);
  EXPECT_FALSE(input.block());
  EXPECT_TRUE(platform_.unanswered().empty());
}

TEST_F(CropChoice, APictureThatCannotBeReadIsReportedAndStops) {
  RasterImage input = Picture(63, 31);
  // The header was read in Picture(), so truncating the file to 100 bytes lets the row look valid
  // but makes loading the pixels fail before any question.
  std::filesystem::resize_file(input.fileName, 100);
  EXPECT_EQ(ChooseCrop(input, 1.5, 0x0000FF, plugins_, dialogs_), 1);
  EXPECT_EQ(dialogs_.offers, 0);
  // Exactly one message reports the failing file; no offer reaches the dialog and the block is not
  // left loaded.
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].text, "Error processing file: " + input.fileName + "!");
  EXPECT_FALSE(input.block());
}

// ---- The placement step --------------------------------------------------------

TEST_F(CropChoice, PlacementStepClearsEveryPlacementWithoutTheQuickCrop) {
  // Each picture, its mask and depth images, and the frame inside the object row start with
  // placementOn set, so clearing can be seen at every level.
  std::vector<RasterImage> rows;
  rows.push_back(Row(40, 20));
  rows[0].placementOn = 1;
  rows[0].maskImage = std::make_unique<RasterImage>();
  rows[0].maskImage->placementOn = 1;
  rows[0].depthImage = std::make_unique<RasterImage>();
  rows[0].depthImage->placementOn = 1;
  RasterImage frame = Row(40, 20);
  frame.placementOn = 1;
  frame.maskImage = std::make_unique<RasterImage>();
  frame.maskImage->placementOn = 1;
  rows.push_back(ObjectRow(std::move(frame)));

  ProcessSettings s{};
  ApplyDefaults(s);
  // quickCrop is left as a default-built JobGeometry has it, so PlaceInputs asks nothing and
  // clears every placement, including those of the children's companions.
  JobGeometry g;
  g.contentWidth = g.contentHeight = 20;
  EXPECT_EQ(PlaceInputs(rows, s, g, plugins_, dialogs_), 0);
  EXPECT_EQ(dialogs_.offers, 0);
  EXPECT_EQ(rows[0].placementOn, 0u);
  EXPECT_EQ(rows[0].maskImage->placementOn, 0u);
  EXPECT_EQ(rows[0].depthImage->placementOn, 0u);
  EXPECT_EQ(rows[1].children[0].placementOn, 0u);
  EXPECT_EQ(rows[1].children[0].maskImage->placementOn, 0u);
}

// Content 30 × 30 has aspect 1; only the 40 × 20 and 20 × 40 pictures are off it, so two questions
// are asked in row order and the 20 × 20 picture is skipped.
TEST_F(CropChoice, PlacementStepAsksForEveryPictureOffTheContentAspect) {
  std::vector<RasterImage> rows;
  rows.push_back(Picture(40, 20));
  rows.push_back(SeparatorRow());
  rows.push_back(Picture(20, 20));  // the content's own aspect: nothing to ask
  rows.push_back(Picture(20, 40));
  ProcessSettings s{};
  ApplyDefaults(s);
  s.separatorColourRgb = 0x0000FF;
  JobGeometry g;
  g.contentWidth = g.contentHeight = 30;
  g.quickCrop = true;
  // Answer 1 (fit centred) for 40 × 20 keeps the width and fits to 40 × 40; answer 4 (crop
  // centred) for 20 × 40 crops to 20 × 20.
  platform_.Answer(ChoiceAnswer{1});
  platform_.Answer(ChoiceAnswer{4});

  EXPECT_EQ(PlaceInputs(rows, s, g, plugins_, dialogs_), 0);
  EXPECT_EQ(dialogs_.offers, 2);
  EXPECT_DOUBLE_EQ(dialogs_.ratio, 1.0);
  EXPECT_TRUE(dialogs_.tall);  // the last one asked, 20 × 40
  EXPECT_EQ(rows[0].placementOn, 1u);
  EXPECT_EQ(rows[0].placedHeight, 40);
  EXPECT_EQ(rows[2].placementOn, 0u);
  EXPECT_EQ(rows[3].placementOn, 1u);
  EXPECT_EQ(rows[3].placedHeight, 20);
  // The separator colour becomes the fill of every picture, including the one that was never asked
  // about.
  for (const RasterImage* picture : {&rows[0], &rows[2], &rows[3]}) {
    EXPECT_EQ(picture->fillColour, 0x0000FFu);
  }

  // Cancel on the first picture asked ends the step: nothing more is asked.
  platform_.Answer(Cancelled{});
  // The cancel is used by 40 × 20, the first picture asked; offers rises by one only, so 20 × 40
  // is never reached, and the step returns 1.
  EXPECT_EQ(PlaceInputs(rows, s, g, plugins_, dialogs_), 1);
  EXPECT_EQ(dialogs_.offers, 3);
}

// A placed picture interlaced: where the fit adds a margin the result shows
// the fill colour, elsewhere the picture shifted by the placement. Every
// placement is 20 × 20 like the content, so sampling is one to one and the
// expected picture follows from where the placement puts the picture's
// top-left pixel.
enum class Reading {
  kVerticalRows,    // vertical interlace, a TIFF read by rows when streamed
  kHorizontalRows,  // horizontal interlace: placed rows are the strips
  kVerticalWhole,   // a BMP, held whole by both families
};

// left and top are negative when the placement cuts pixels off the left or top, positive when it
// adds a margin there.
struct PlacedCase {
  const char* name;
  int width, height;  // both inputs; the content is 20 × 20
  int option;
  int left, top;  // where the picture's top-left pixel lands in each image's share
  Reading reading = Reading::kVerticalRows;
};
void PrintTo(const PlacedCase& c, std::ostream* os) {
  *os << c.name;
}

class CropPlacedInterlace : public CropChoice, public ::testing::WithParamInterface<PlacedCase> {
 protected:
  // The row readings use TIFFs via Picture(); kVerticalWhole writes the same pattern as a BMP
  // instead.
  RasterImage PlacedInput(const PlacedCase& c, int image) {
    if (c.reading != Reading::kVerticalWhole) return Picture(c.width, c.height, image);
    const std::string name = folder_.File("in" + std::to_string(count_++) + ".bmp");
    testing::WriteRgbBmp(name, c.width, c.height,
                         [image](int x, int y) { return InputPixel(image, x, y); });
    RasterImage row;
    row.fileName = name;
    EXPECT_EQ(row.ReadHeader(plugins_), 0);
    return row;
  }
};

TEST_P(CropPlacedInterlace, BothFamiliesShowTheRowsAndColumnsThePlacementChose) {
  const PlacedCase& c = GetParam();
  constexpr PackedColour kFill = 0x0000FF;
  std::vector<RasterImage> rows;
  rows.push_back(PlacedInput(c, 0));
  rows.push_back(PlacedInput(c, 1));
  ProcessSettings s{};
  ApplyDefaults(s);
  // At 10 lines per inch over a 1 × 1 inch output with two images, DeriveGeometry yields the 20 ×
  // 20 content the asserts require.
  s.lineScreen = s.lineScreenY = 10;
  s.outputWidth = s.outputHeight = 1;
  s.separatorColourRgb = kFill;
  // Vertical interlacing for both vertical readings; only kHorizontalRows interlaces by rows.
  s.verticalInterlace = c.reading != Reading::kHorizontalRows;
  JobGeometry g;
  DeriveGeometry(s, 2, 1, g);
  ASSERT_EQ(g.contentWidth, 20);
  ASSERT_EQ(g.contentHeight, 20);
  // quickCrop is forced so PlaceInputs asks about each off-aspect input; one answer is queued per
  // input and both pick the same option.
  g.quickCrop = true;
  platform_.Answer(ChoiceAnswer{c.option - 1});
  platform_.Answer(ChoiceAnswer{c.option - 1});
  ASSERT_EQ(PlaceInputs(rows, s, g, plugins_, dialogs_), 0);
  // Every fit or crop here ends at the content's 20 × 20, so output pixels map one to one onto
  // placed pixels.
  ASSERT_EQ(rows[0].placedWidth, 20);
  ASSERT_EQ(rows[0].placedHeight, 20);

  // Vertical interlacing takes image x % 2 for each column, horizontal image y % 2 for each row;
  // the source pixel is the output position minus the landing point, and anything outside the
  // picture is fill. For wide_centred (top 5), (4, 3) is fill and (4, 7) is image 0's pixel (4,
  // 2).
  auto expected = [&](int x, int y) {
    const int sx = x - c.left, sy = y - c.top;
    if (sx < 0 || sy < 0 || sx >= c.width || sy >= c.height) return kFill;
    return InputPixel(s.verticalInterlace ? x % 2 : y % 2, sx, sy);
  };
  InterlaceJob job{s, g, rows, platform_, plugins_};
  RasterImage out;
  ASSERT_EQ(InterlaceInMemory(job, out), 0);
  out.Lock();
  // Every mismatch is counted, but only the first 5 in memory and up to 10 in all are reported,
  // keeping a broken placement from flooding the log; the final check requires zero.
  int differing = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      // differing++ runs only when the pixel differs, because && stops at a matching pixel.
      if (out.PixelAt(x, y) != expected(x, y) && differing++ < 5) {
        ADD_FAILURE() << "in memory (" << x << ", " << y << "): " << std::hex << out.PixelAt(x, y)
                      << " instead of " << expected(x, y);
      }
    }
  }

  std::string written;
  // The same job is written through the streamed path; written receives the file actually
  // produced, which is then read back row by row so both families are checked against one
  // expectation.
  ASSERT_EQ(InterlaceToFile(job, folder_.File("placed_out.tif"), written), 0);
  RasterImage back;
  back.fileName = written;
  ASSERT_EQ(back.OpenStream(plugins_), 0);
  for (int y = 0; y < 20; ++y) {
    ASSERT_EQ(back.AdvanceToRow(y), 0);
    for (int x = 0; x < 20; ++x) {
      if (back.PixelInRow(x) != expected(x, y) && differing++ < 10) {
        ADD_FAILURE() << "streamed (" << x << ", " << y << "): " << std::hex << back.PixelInRow(x)
                      << " instead of " << expected(x, y);
      }
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(platform_.messages().empty());
}

// A 20 × 10 picture fitted to the square content gains 10 rows, placed 0, 5 or 10 below the top; a
// 10 × 20 picture gains 10 columns on the left the same way.
INSTANTIATE_TEST_SUITE_P(Fits, CropPlacedInterlace,
                         ::testing::Values(PlacedCase{"wide_picture_first", 20, 10, 1, 0, 0},
                                           PlacedCase{"wide_centred", 20, 10, 2, 0, 5},
                                           PlacedCase{"wide_picture_last", 20, 10, 3, 0, 10},
                                           PlacedCase{"tall_picture_first", 10, 20, 1, 0, 0},
                                           PlacedCase{"tall_centred", 10, 20, 2, 5, 0},
                                           PlacedCase{"tall_picture_last", 10, 20, 3, 10, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// An odd number of spare rows: a centred placement puts the truncated half
// above the picture (a fit) or cuts it off the top (a crop), as a centred
// column placement does on the left, and the other half below. The
// placements that move rows, each read every way the families read rows.
std::vector<PlacedCase> OddRowPlacements() {
  // Five spare rows in each shape, so a centred placement splits them 2 and 3 with the truncated 2
  // on top.
  const PlacedCase shapes[] = {
      // 20 × 15 is wider than the square content: fits add 5 rows.
      {"wide_fit_first", 20, 15, 1, 0, 0},
      {"wide_fit_centred", 20, 15, 2, 0, 2},
      {"wide_fit_last", 20, 15, 3, 0, 5},
      // 20 × 25 is taller: crops take 5 rows away.
      {"tall_crop_first", 20, 25, 4, 0, -5},
      {"tall_crop_centred", 20, 25, 5, 0, -2},
      {"tall_crop_last", 20, 25, 6, 0, 0},
  };
  const std::pair<Reading, const char*> readings[] = {
      {Reading::kVerticalRows, "vertical_by_rows"},
      {Reading::kHorizontalRows, "horizontal_by_rows"},
      {Reading::kVerticalWhole, "vertical_whole"},
  };
  // The names must outlive the test registry.
  static std::vector<std::string> names;
  // names is static and may already hold strings from an earlier call, so first marks where this
  // call's names begin.
  const std::size_t first = names.size();
  std::vector<PlacedCase> cases;
  for (const auto& [reading, readingName] : readings) {
    for (PlacedCase c : shapes) {
      names.push_back(std::string(c.name) + "_" + readingName);
      c.reading = reading;
      cases.push_back(c);
    }
  }
  // Pointers are taken only after every push_back, since growing names may move its strings and
  // change their c_str().
  for (std::size_t i = 0; i < cases.size(); ++i) cases[i].name = names[first + i].c_str();
  return cases;
}

// Eighteen cases: six shapes, each read the three ways.
INSTANTIATE_TEST_SUITE_P(OddSpares, CropPlacedInterlace, ::testing::ValuesIn(OddRowPlacements()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The enhancement choice ----------------------------------------------------

struct EnhancementCase {
  // entries is the exact option list expected; answer is the index replayed, and boost the value
  // ChooseEnhancement must return.
  const char* name;
  bool vertical;
  bool separators;
  int separatorRatio;
  int n;
  double lineScreen, width, height;
  std::vector<std::pair<int, int>> inputs;
  std::vector<std::string> entries;  // empty: no question
  int answer;                        // entry index picked
  int boost;
};
void PrintTo(const EnhancementCase& c, std::ostream* os) {
  *os << c.name;
}

class Enhancement : public ::testing::TestWithParam<EnhancementCase> {
 protected:
  platform::ScriptedPlatform platform_;
  PlatformJobDialogs dialogs_{platform_, platform::Owner{}, true};
};

TEST_P(Enhancement, OffersTheLevelsTheInputsAllowAndReturnsBoost) {
  const EnhancementCase& c = GetParam();
  ProcessSettings s{};
  ApplyDefaults(s);
  s.verticalInterlace = c.vertical;
  s.useSeparators = c.separators;
  s.separatorRatio = c.separatorRatio;
  s.lineScreen = s.lineScreenY = c.lineScreen;
  s.outputWidth = c.width;
  s.outputHeight = c.height;
  std::vector<RasterImage> rows;
  // A separator row follows the inputs, so the size scan must ignore it.
  for (auto [w, h] : c.inputs) rows.push_back(Row(w, h));
  rows.push_back(SeparatorRow());
  // An answer is queued only when a question is expected; pendingAnswers() at the end proves no
  // question went unasked or extra.
  if (!c.entries.empty()) platform_.Answer(ChoiceAnswer{c.answer});

  // The return combines the picked level with the separator factor: separators_multiply_the_level
  // picks Enhance=3 with s = 2 and gets 3 × 3 = 9, and vertical_height_decides picks No Boost and
  // gets 1.
  EXPECT_EQ(ChooseEnhancement(s, rows, c.n, 0, dialogs_), c.boost);
  if (c.entries.empty()) {
    EXPECT_TRUE(platform_.choices().empty());
  } else {
    ASSERT_EQ(platform_.choices().size(), 1u);
    const platform::ChoiceRequest& asked = platform_.choices()[0];
    EXPECT_EQ(asked.dialogId, kEnhancementDialog);
    EXPECT_EQ(asked.title, "Resolution Enhancement");
    EXPECT_EQ(asked.options, c.entries);
    // Whatever the levels, the dialog preselects index 1, the Enhance=2 entry.
    EXPECT_EQ(asked.initial, 1);  // level 2
  }
  EXPECT_EQ(platform_.pendingAnswers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, Enhancement,
    ::testing::Values(
        // Vertical, 10 lpi, 2 × 1 in, N = 2: W0 = 20, H0 = 20.
        EnhancementCase{
            "no_larger_inputs", true, false, 2, 2, 10, 2, 1, {{20, 20}, {10, 5}}, {}, 0, 1},
        // W0 = 2 × 10 × 2 = 40 with s = 2: still nothing larger; BOOST = s + 1.
        EnhancementCase{
            "separators_without_larger_inputs", true, true, 2, 2, 10, 2, 1, {{40, 40}}, {}, 0, 3},
        // A ratio below 1 counts as 1: BOOST 2.
        EnhancementCase{
            "separator_ratio_raised_to_one", true, true, 0, 2, 10, 2, 1, {{20, 20}}, {}, 0, 2},
        // Horizontal, N = 2, 25 lpi, 20 × 16 in: W0 = 1000, H0 = 400; Wmax 2500 gives
        // levels up to 3 (250 + 99 = 349) with stars up to 2; W1 = 1000, H1 = 800.
        EnhancementCase{"wmax_2500_over_w0_1000",
                        false,
                        false,
                        2,
                        2,
                        25,
                        20,
                        16,
                        {{2500, 400}, {1000, 300}},
                        {"No Boost", "Enhance=2*  (4 times the size w=2000 h=1600)",
                         "Enhance=3   (9 times the size w=3000 h=2400)"},
                        2,
                        3},
        // Vertical: the height decides the levels and the stars. W0 = 100, H0 = 200;
        // Hmax 650 gives level 4 and stars up to 3; W1 = H1 = 200.
        EnhancementCase{"vertical_height_decides",
                        true,
                        false,
                        2,
                        2,
                        10,
                        10,
                        10,
                        {{150, 650}},
                        {"No Boost", "Enhance=2*  (4 times the size w=400 h=400)",
                         "Enhance=3*  (9 times the size w=600 h=600)",
                         "Enhance=4   (16 times the size w=800 h=800)"},
                        0,
                        1},
        // Separators s = 2, horizontal: W0 = 400, H0 = 200; Wmax 900 gives 3 levels,
        // stars up to 2; W1 = H1 = 200 × 3. Level 3 × (s + 1) = BOOST 9.
        EnhancementCase{"separators_multiply_the_level",
                        false,
                        true,
                        2,
                        2,
                        10,
                        10,
                        10,
                        {{900, 200}},
                        {"No Boost", "Enhance=2*  (4 times the size w=1200 h=1200)",
                         "Enhance=3   (9 times the size w=1800 h=1800)"},
                        2,
                        9}),
    [](const auto& info) { return std::string(info.param.name); });

// One 80 × 40 input at 2 × 1 inch and 10 lpi gives enough resolution for a question; answer 1
// picks level 2, so each answered call returns 2.
TEST(EnhancementChoice, KeepsTheInvertBoxAsTheDialogLeftIt) {
  platform::ScriptedPlatform platform;
  RecordingDialogs dialogs(platform);
  ProcessSettings s{};
  ApplyDefaults(s);
  s.lineScreen = s.lineScreenY = 10;
  s.outputWidth = 2;
  s.outputHeight = 1;
  // The box is set before asking, so the dialog must receive it ticked.
  s.invertOpticalFocus = 1;
  std::vector<RasterImage> rows;
  rows.push_back(Row(80, 40));

  // Left as shown: the setting stays.
  platform.Answer(ChoiceAnswer{1});
  EXPECT_EQ(ChooseEnhancement(s, rows, 2, 0, dialogs), 2);
  EXPECT_TRUE(dialogs.offeredInvert);
  EXPECT_EQ(s.invertOpticalFocus, 1u);

  // Cleared in the dialog: stored.
  dialogs.answeredInvert = false;
  platform.Answer(ChoiceAnswer{1});
  EXPECT_EQ(ChooseEnhancement(s, rows, 2, 0, dialogs), 2);
  EXPECT_EQ(s.invertOpticalFocus, 0u);

  // Closing the window is "No Enhance!": level 1.
  dialogs.answeredInvert.reset();
  platform.Answer(Cancelled{});
  EXPECT_EQ(ChooseEnhancement(s, rows, 2, 0, dialogs), 1);
}

}  // namespace
}  // namespace vexa::core
