// SPDX-License-Identifier: GPL-3.0-or-later
// Printing through the recording printer of the scripted platform: where the
// picture lands and how big, what reaches the printer, the Print File rules
// and the line screen test page.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/job_driver.h"
#include "image/format_plugins.h"
#include "image/raster_image.h"
#include "platform/scripted/scripted_platform.h"
#include "print/print_file.h"
#include "print/print_file_model.h"
#include "print/print_image.h"
#include "print/print_placement.h"
#include "print/print_result.h"
#include "print/print_test_page.h"
#include "tests/print/print_support.h"
#include "tests/support/fixture_images.h"

namespace vexa::print {
namespace {

using platform::PrintCall;
using platform::PrinterAnswer;
using platform::ScriptedPlatform;
using testing::DefaultSettings;
using Kind = PrintCall::Kind;

// Checks the printing paths against the scripted platform's recording printer, which logs each
// call as a PrintCall in order: start, text, picture, end page, end document or abort. Each test
// queues the platform's answer first (a PrinterAnswer, a Cancelled or a FileAnswer), and the
// dialog opened by the next call consumes it. PlaceOnPage is tested alone for sizes and positions
// in dots. PrintImage, PrintResult and PrintChosenFile are tested through the call log, and the
// test page through ComputeTestPageGeometry and StripBandWidth. Kinds reduces a log to its
// sequence of kinds so that whole sequences can be compared, and FirstPicture finds the first
// drawn picture.
std::vector<Kind> Kinds(const std::vector<PrintCall>& calls) {
  std::vector<Kind> kinds;
  for (const PrintCall& call : calls) kinds.push_back(call.kind);
  return kinds;
}

// Returns null when no picture call was made, which lets a test assert that a page was left empty.
const PrintCall* FirstPicture(const std::vector<PrintCall>& calls) {
  for (const PrintCall& call : calls) {
    if (call.kind == Kind::kPicture) return &call;
  }
  return nullptr;
}

// ---- Placement --------------------------------------------------------------------

struct PlacementCase {
  // width and height are in the user's units, inches or cm when metric is set. The four mark
  // values are indices into the margin table, and expected gives x, y, width and height in printer
  // dots.
  const char* name;
  double width, height;  // units
  bool metric;
  bool marks;
  int markLeft, markRight, markTop, markBottom;
  PageMetrics page;
  PagePlacement expected;
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, SizeFromThePhysicalSizeAndPositionFromThePage) {
  const PlacementCase& c = GetParam();
  core::ProcessSettings s = DefaultSettings();
  s.metricUnits = c.metric;
  s.alignmentMarks = c.marks;
  s.markLeft = static_cast<std::uint8_t>(c.markLeft);
  s.markRight = static_cast<std::uint8_t>(c.markRight);
  s.markTop = static_cast<std::uint8_t>(c.markTop);
  s.markBottom = static_cast<std::uint8_t>(c.markBottom);
  // An empty result means the size was refused.
  const std::optional<PagePlacement> p = PlaceOnPage(c.width, c.height, s, c.page);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, c.expected.width);
  EXPECT_EQ(p->height, c.expected.height);
  EXPECT_EQ(p->x, c.expected.x);
  EXPECT_EQ(p->y, c.expected.y);
}

constexpr PageMetrics kLetter600{600, 600, 4800, 6300};

// Sizes are units times the resolution: 4 × 600 = 2400 and 6 × 600 = 3600. A picture taller than
// the page is centred the same way: (6300 − 7200) ÷ 2 = −450. At 600 × 300 the height uses the
// vertical resolution: 6 × 300 = 1800.
INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(
        PlacementCase{"FourBySixInchesTopLeft",
                      4,
                      6,
                      false,
                      false,
                      0,
                      0,
                      0,
                      0,
                      kLetter600,
                      {0, 0, 2400, 3600}},
        // floor(10 × 600 × 0.3937... + 0.4999) = 2362, 15 cm → 3543.
        PlacementCase{
            "TenByFifteenCm", 10, 15, true, false, 0, 0, 0, 0, kLetter600, {0, 0, 2362, 3543}},
        // Left index 0 (0.25) and right index 3 (1.0) add 1.25 inches across;
        // top 1 (0.5) and bottom 2 (0.75) add 1.25 down.
        PlacementCase{
            "MarksAddTheirMargins", 4, 6, false, true, 0, 3, 1, 2, kLetter600, {0, 0, 3150, 4350}},
        PlacementCase{
            "MarksOffAddNothing", 4, 6, false, false, 0, 3, 1, 2, kLetter600, {0, 0, 2400, 3600}},
        // Index 8 is "None" in the margin table.
        PlacementCase{
            "NoneMarkAddsNothing", 4, 6, false, true, 8, 8, 8, 8, kLetter600, {0, 0, 2400, 3600}},
        // 10 inches on an 8-inch printable width: centred, overhanging 600 each side.
        PlacementCase{"WiderThanThePageIsCentred",
                      10,
                      6,
                      false,
                      false,
                      0,
                      0,
                      0,
                      0,
                      kLetter600,
                      {-600, 0, 6000, 3600}},
        // An odd overhang is truncated toward zero: (4800 − 6001) ÷ 2 = −600.
        PlacementCase{"OddOverhangTruncatesTowardZero",
                      6001.0 / 600,
                      1,
                      false,
                      false,
                      0,
                      0,
                      0,
                      0,
                      kLetter600,
                      {-600, 0, 6001, 600}},
        PlacementCase{"TallerThanThePageIsCentredDown",
                      4,
                      12,
                      false,
                      false,
                      0,
                      0,
                      0,
                      0,
                      kLetter600,
                      {0, -450, 2400, 7200}},
        PlacementCase{"ExactlyThePageWidthStartsAtZero",
                      8,
                      1,
                      false,
                      false,
                      0,
                      0,
                      0,
                      0,
                      kLetter600,
                      {0, 0, 4800, 600}},
        // A 600 × 300 dpi printer: the height keeps its inches at 300 rows per inch.
        PlacementCase{"UnequalResolutionsKeepTheTrueHeight",
                      4,
                      6,
                      false,
                      false,
                      0,
                      0,
                      0,
                      0,
                      PageMetrics{600, 300, 4800, 3150},
                      {0, 0, 2400, 1800}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlacementLimits, SizesThatMakeNoPageAreRefused) {
  const core::ProcessSettings s = DefaultSettings();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(PlaceOnPage(inf, 6, s, kLetter600));
  EXPECT_FALSE(PlaceOnPage(4, std::nan(""), s, kLetter600));
  EXPECT_FALSE(PlaceOnPage(0, 6, s, kLetter600));
  EXPECT_FALSE(PlaceOnPage(-4, 6, s, kLetter600));
  // 4e6 × 600 = 2.4e9, above the largest signed 32-bit value of about 2.147e9.
  EXPECT_FALSE(PlaceOnPage(4e6, 6, s, kLetter600));  // 2.4e9 dots
  // The largest size that fits in 32 bits still places, centred.
  const std::optional<PagePlacement> huge = PlaceOnPage(3.5e6, 1, s, kLetter600);
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->width, 2100000000);
  EXPECT_EQ(huge->x, (4800 - 2100000000) / 2);
}

// ---- PrintImage -------------------------------------------------------------------

// A 3 × 2 top-down picture whose every pixel differs.
image::RasterImage SmallPicture() {
  // Red is 1, 11 and 21 across, green is 100 and 101 down, and blue is 7. Pixels are set only
  // between Lock and Unlock.
  image::RasterImage picture;
  EXPECT_EQ(picture.Create(3, 2, 24), 0);
  picture.Lock();
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      picture.SetPixel(x, y,
                       image::PackRgb(static_cast<std::uint8_t>(10 * x + 1),
                                      static_cast<std::uint8_t>(100 + y), 7));
    }
  }
  picture.Unlock();
  return picture;
}

TEST(PrintImage, PrintsTheWholePictureAtItsSizeOnOnePage) {
  ScriptedPlatform platform;
  platform.Answer(PrinterAnswer{600, 600, 4800, 6300});
  image::RasterImage picture = SmallPicture();
  const core::ProcessSettings s = DefaultSettings();
  // A 3 × 2 picture asked for at 4 × 6 inches is sent unscaled; the printer stretches it into a
  // 2400 × 3600 rectangle.
  EXPECT_EQ(PrintImage(platform, {}, picture, s, 4, 6), PrintOutcome::kPrinted);
  const auto& calls = platform.printCalls();
  EXPECT_EQ(Kinds(calls),
            (std::vector<Kind>{Kind::kStart, Kind::kPicture, Kind::kEndPage, Kind::kEndDocument}));
  EXPECT_EQ(calls[0].text, "Vexa! Image");
  const PrintCall& drawn = calls[1];
  EXPECT_EQ(drawn.rect.x, 0);
  EXPECT_EQ(drawn.rect.y, 0);
  EXPECT_EQ(drawn.rect.width, 2400);
  EXPECT_EQ(drawn.rect.height, 3600);
  ASSERT_EQ(drawn.picture.width, 3);
  ASSERT_EQ(drawn.picture.height, 2);
  EXPECT_EQ(drawn.picture.bitsPerPixel, 24);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(drawn.PixelAt(x, y), image::PackRgb(static_cast<std::uint8_t>(10 * x + 1),
                                                    static_cast<std::uint8_t>(100 + y), 7))
          << x << "," << y;
    }
  }
  // PrintImage must leave the picture unlocked, as it was when it came in.
  EXPECT_FALSE(picture.Locked()) << "the picture is unlocked again";
}

TEST(PrintImage, BarrierModesNameTheDocumentAfterTheBarrierProduct) {
  ScriptedPlatform platform;
  platform.Answer(PrinterAnswer{});
  image::RasterImage picture = SmallPicture();
  core::ProcessSettings s = DefaultSettings();
  s.productMode = core::kModeBarrier;
  PrintImage(platform, {}, picture, s, 1, 1);
  ASSERT_FALSE(platform.printCalls().empty());
  EXPECT_EQ(platform.printCalls()[0].text, "Slatra! Image");
}

// A cancelled dialog returns kCancelled and makes no call at all. A failing end page replaces the
// end document with an abort, and nothing is shown to the user.
TEST(PrintImage, CancelPrintsNothingAndAFailedPageAbortsTheDocument) {
  ScriptedPlatform platform;
  platform.Answer(platform::Cancelled{});
  image::RasterImage picture = SmallPicture();
  const core::ProcessSettings s = DefaultSettings();
  EXPECT_EQ(PrintImage(platform, {}, picture, s, 4, 6), PrintOutcome::kCancelled);
  EXPECT_TRUE(platform.printCalls().empty());

  PrinterAnswer failing;
  failing.failEndPage = true;
  platform.Answer(failing);
  EXPECT_EQ(PrintImage(platform, {}, picture, s, 4, 6), PrintOutcome::kAborted);
  EXPECT_EQ(Kinds(platform.printCalls()),
            (std::vector<Kind>{Kind::kStart, Kind::kPicture, Kind::kEndPage, Kind::kAbort}));
  EXPECT_TRUE(platform.messages().empty()) << "an aborted page says nothing";
}

TEST(PrintImage, SizesThatMakeNoPageAreRefusedWithAMessage) {
  // Zero or infinite: refused before any printer is asked for.
  for (double width : {0.0, -1.0, std::numeric_limits<double>::infinity()}) {
    ScriptedPlatform platform;
    image::RasterImage picture = SmallPicture();
    EXPECT_EQ(PrintImage(platform, {}, picture, DefaultSettings(), width, 6),
              PrintOutcome::kImpossible);
    EXPECT_EQ(platform.printDialogs(), 0) << width;
    ASSERT_EQ(platform.messages().size(), 1u) << width;
    EXPECT_EQ(platform.messages()[0].caption, "Print Error!");
  }
  // Finite but beyond what the printer's dots can count: the dialog was
  // answered, the document is aborted before drawing, and the reason shown.
  ScriptedPlatform platform;
  platform.Answer(PrinterAnswer{});
  image::RasterImage picture = SmallPicture();
  EXPECT_EQ(PrintImage(platform, {}, picture, DefaultSettings(), 1e12, 6),
            PrintOutcome::kImpossible);
  // The document is started and then aborted without any drawing, and the message quotes the
  // requested size as "1e+12 x 6".
  EXPECT_EQ(Kinds(platform.printCalls()), (std::vector<Kind>{Kind::kStart, Kind::kAbort}));
  ASSERT_EQ(platform.messages().size(), 1u);
  EXPECT_NE(platform.messages()[0].text.find("1e+12 x 6"), std::string::npos)
      << platform.messages()[0].text;
}

// With no pixels the page is still ended and the document finished, with no picture call.
TEST(PrintImage, AnEmptyPicturePrintsAnEmptyPage) {
  ScriptedPlatform platform;
  platform.Answer(PrinterAnswer{});
  image::RasterImage empty;
  EXPECT_EQ(PrintImage(platform, {}, empty, DefaultSettings(), 4, 6), PrintOutcome::kPrinted);
  EXPECT_EQ(Kinds(platform.printCalls()),
            (std::vector<Kind>{Kind::kStart, Kind::kEndPage, Kind::kEndDocument}));
}

// A 4-bit picture is described in place, with its own rows and palette and no converted buffer. A
// 32-bit CMYK picture is converted into the printable's own 24-bit buffer, and the description
// points into it.
TEST(DescribeForPrinting, PalettePicturesAreLentAndCmykBecomesRgb) {
  image::RasterImage indexed;
  ASSERT_EQ(indexed.Create(5, 1, 4, {image::PackRgb(255, 255, 255), image::PackRgb(255, 0, 0)}), 0);
  indexed.Lock();
  indexed.SetPixel(3, 0, 1);
  PrintablePicture printable;
  ASSERT_TRUE(DescribeForPrinting(indexed, printable));
  EXPECT_EQ(printable.description.bitsPerPixel, 4);
  EXPECT_EQ(printable.description.rows, indexed.rows()) << "no copy of palette rows";
  EXPECT_TRUE(printable.converted.empty());
  EXPECT_EQ(printable.description.palette[1], image::PackRgb(255, 0, 0));
  indexed.Unlock();

  image::RasterImage cmyk;
  ASSERT_EQ(cmyk.Create(2, 1, 32), 0);
  cmyk.Lock();
  cmyk.SetPixel(0, 0, 0x00000000u);  // no ink: white
  cmyk.SetPixel(1, 0, 0x00FF0000u);  // full cyan: no red
  ASSERT_TRUE(DescribeForPrinting(cmyk, printable));
  EXPECT_EQ(printable.description.bitsPerPixel, 24);
  EXPECT_EQ(printable.description.rows, printable.converted.data());
  const std::uint8_t* row = printable.description.rows;
  // The full-cyan pixel becomes 255, 255, 0: its red byte is the third of the three.
  EXPECT_EQ(std::vector<int>(row, row + 6), (std::vector<int>{255, 255, 255, 255, 255, 0}));
  cmyk.Unlock();

  image::RasterImage none;
  // A picture with no pixels cannot be described.
  EXPECT_FALSE(DescribeForPrinting(none, printable));
}

// ---- PrintResult ------------------------------------------------------------------

class PrintResultTest : public ::testing::Test {
 protected:
  ScriptedPlatform platform;
  // The plugins are loaded from the build's bin folder. The path must end in a slash.
  image::FormatPlugins plugins{platform, std::string(VEXA_BIN_DIR) + "/"};
  testing::TempFolder folder;
  core::ProcessSettings working = DefaultSettings();
};

TEST_F(PrintResultTest, WithoutAResultRunsPrintFileInstead) {
  core::JobResult result;
  int ran = 0;
  // A default JobResult means there is no result. PrintResult then runs the callback once and
  // returns kNoResult without opening a print dialog.
  EXPECT_EQ(PrintResult(platform, {}, plugins, result, working, [&] { ++ran; }),
            PrintOutcome::kNoResult);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(platform.printDialogs(), 0);
}

TEST_F(PrintResultTest, AStreamedResultIsReadBackTopRowFirstAndPrinted) {
  const std::string path = folder.File("out.tif");
  // The record claims only 0.04 inch across, while the result's geometry says 2 × 1.5 inches. The
  // printed size, 1200 × 900 dots at the default 600, follows the geometry.
  testing::WriteOutputFile(path, 4, 3, 100, "FINAL: IMAGES=2 BOOST=1 LPI=50 X=0.04inch",
                           [](int x, int y) { return image::PackRgb(x * 60, y * 100, 9); });
  core::JobResult result;
  result.count = 2;
  result.fileName = path;
  result.geometry.actualWidth = 2;
  result.geometry.actualHeight = 1.5;
  platform.Answer(PrinterAnswer{});
  EXPECT_EQ(PrintResult(platform, {}, plugins, result, working, {}), PrintOutcome::kPrinted);
  const PrintCall* drawn = FirstPicture(platform.printCalls());
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->rect.width, 1200);
  EXPECT_EQ(drawn->rect.height, 900);
  ASSERT_EQ(drawn->picture.width, 4);
  ASSERT_EQ(drawn->picture.height, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(drawn->PixelAt(x, y), image::PackRgb(x * 60, y * 100, 9)) << x << "," << y;
    }
  }
  // The pixels read back stay in the result's picture after printing.
  EXPECT_TRUE(result.picture.block()) << "the result keeps the pixels read back";
  EXPECT_TRUE(platform.messages().empty());
}

TEST_F(PrintResultTest, AnUnreadableOutputIsReportedAndAnEmptyPagePrinted) {
  core::JobResult result;
  result.count = 1;
  result.fileName = folder.File("gone.tif");
  result.geometry.actualWidth = result.geometry.actualHeight = 1;
  platform.Answer(PrinterAnswer{});
  // A missing output file is reported with the read-back error naming it, yet the page is still
  // printed empty and the document ended normally.
  EXPECT_EQ(PrintResult(platform, {}, plugins, result, working, {}), PrintOutcome::kPrinted);
  ASSERT_EQ(platform.messages().size(), 1u);
  EXPECT_EQ(platform.messages()[0].textId, kReadBackErrorId);
  EXPECT_NE(platform.messages()[0].text.find("gone.tif"), std::string::npos);
  EXPECT_EQ(FirstPicture(platform.printCalls()), nullptr);
  EXPECT_EQ(platform.printCalls().back().kind, Kind::kEndDocument);
}

// ---- Print File -------------------------------------------------------------------

// An output file 10 inches wide and 2 high made for 60 lpi (24 pixels per inch).
std::string TenInchFile(const testing::TempFolder& folder) {
  const std::string path = folder.File("ten.tif");
  testing::WriteOutputFile(path, 240, 48, 24,
                           "FINAL: IMAGES=4 BOOST=1 LPI=60 X=10inch Y=2inch LPI=60 VERT SEP=0",
                           [](int x, int) { return x % 2 ? 0xFFFFFFu : 0u; });
  return path;
}

TEST(PrintFileModelTest, OpensOnTheOutputWithAResultAndOnTheFileChooserWithout) {
  // The fields are whether a result exists, its width, its height and its line screen. With a
  // result the output, source 1, is chosen; without one the disk file is chosen and the chooser
  // opens at once.
  PrintFileModel withResult({true, 4, 6, 60});
  EXPECT_EQ(withResult.printSource, 1);
  EXPECT_TRUE(withResult.radiosEnabled);
  EXPECT_FALSE(withResult.selectFileEnabled);
  EXPECT_FALSE(withResult.SelectFileAtOnce());
  EXPECT_DOUBLE_EQ(withResult.printWidth, 4);
  EXPECT_DOUBLE_EQ(withResult.printLineScreen, 60);
  EXPECT_TRUE(withResult.fileName.empty());

  PrintFileModel without({false, 4, 6, 60});
  EXPECT_EQ(without.printSource, 0);
  EXPECT_FALSE(without.radiosEnabled);
  EXPECT_TRUE(without.selectFileEnabled);
  EXPECT_TRUE(without.SelectFileAtOnce());
  EXPECT_DOUBLE_EQ(without.fromWidth, 0);
  EXPECT_DOUBLE_EQ(without.fromLineScreen, 0);
}

struct LabelCase {
  bool metric, lineScreenInInches, barrier;
  PrintFileLabels expected;
};
class PrintFileLabelsTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(PrintFileLabelsTest, FollowUnitsAndMode) {
  const LabelCase& c = GetParam();
  PrintFileOpening opening;
  opening.metricUnits = c.metric;
  opening.lineScreenInInches = c.lineScreenInInches;
  opening.barrier = c.barrier;
  const PrintFileLabels labels = PrintFileModel(opening).Labels();
  EXPECT_EQ(labels.width, c.expected.width);
  EXPECT_EQ(labels.height, c.expected.height);
  EXPECT_EQ(labels.lineScreen, c.expected.lineScreen);
}

// The width and height labels change only with metric units. The line screen label depends on the
// units, the per-inch flag and barrier mode, and cm units with per-inch line screens share the
// inch label.
INSTANTIATE_TEST_SUITE_P(Cases, PrintFileLabelsTest,
                         ::testing::Values(LabelCase{false, false, false, {0, 0, 52}},
                                           LabelCase{false, false, true, {0, 0, 51}},
                                           LabelCase{true, false, false, {47, 48, 50}},
                                           LabelCase{true, false, true, {47, 48, 49}},
                                           LabelCase{true, true, false, {47, 48, 52}},
                                           LabelCase{true, true, true, {47, 48, 51}}));

TEST(PrintFileModelTest, LineScreensShowPerInchWithCmUnitsWhenAskedFor) {
  // The opening has cm units, a 10 × 15 size, 25 lines per cm and per-inch display. Shown
  // multiplies by 2.54, and Stored divides by it.
  PrintFileOpening opening{true, 10, 15, 25, true, true};
  PrintFileModel model(opening);
  EXPECT_DOUBLE_EQ(model.Shown(25), 63.5);
  EXPECT_DOUBLE_EQ(model.Stored(63.5), 25);
  // The size scales by the stored line screens' ratio: 25 ÷ 50 halves 10 × 15 to 5 × 7.5.
  model.SetPrintLineScreenShown(127);  // 50 per cm: half the size
  EXPECT_DOUBLE_EQ(model.printWidth, 5);
  EXPECT_DOUBLE_EQ(model.printHeight, 7.5);
}

class PrintFileFlow : public ::testing::Test {
 protected:
  ScriptedPlatform platform;
  testing::TempFolder folder;
};

TEST_F(PrintFileFlow, AFileAtSixtyPrintedAtSixtyOneIsScaledBySixtyOverSixtyOne) {
  const std::string path = TenInchFile(folder);
  PrintFileModel model({false});
  platform.Answer(platform::FileAnswer{{path}});
  // Choosing a file reads its record. The from values come from X, Y and LPI, and the print values
  // start equal to them.
  EXPECT_EQ(model.SelectFile(platform, {}), PrintFileModel::SelectOutcome::kChosen);
  ASSERT_EQ(platform.fileRequests().size(), 1u);
  EXPECT_EQ(platform.fileRequests()[0].filterId, kPrintFileFilterId);
  EXPECT_EQ(platform.fileRequests()[0].selectedFilter, 1) << "TIFF Files preselected";
  EXPECT_EQ(model.fileName, path);
  EXPECT_DOUBLE_EQ(model.fromWidth, 10);
  EXPECT_DOUBLE_EQ(model.fromHeight, 2);
  EXPECT_DOUBLE_EQ(model.fromLineScreen, 60);
  EXPECT_DOUBLE_EQ(model.printLineScreen, 60);
  EXPECT_DOUBLE_EQ(model.printWidth, 10);

  model.SetPrintLineScreenShown(61);
  // The print width is the file's width times the file's line screen over the print line screen.
  EXPECT_DOUBLE_EQ(model.printWidth, 10 * 60.0 / 61);
  const PrintFileChoice choice = model.Accept();
  EXPECT_TRUE(choice.diskFile);
  EXPECT_EQ(choice.fileName, path);
  // As the field shows it: six significant digits.
  EXPECT_DOUBLE_EQ(choice.width, 9.83607);
  EXPECT_DOUBLE_EQ(choice.height, 1.96721);
}

TEST_F(PrintFileFlow, AFileWithoutARecordIsRefusedAndForgotten) {
  const std::string path = folder.File("plain.tif");
  testing::WriteOutputFile(path, 4, 4, 100, "PREVIEW FILE:", [](int, int) { return 0u; });
  PrintFileModel model({false});
  platform.Answer(platform::FileAnswer{{path}});
  // The record is not a FINAL one, so the file is refused with an error and its name is cleared.
  EXPECT_EQ(model.SelectFile(platform, {}), PrintFileModel::SelectOutcome::kNoRecord);
  ASSERT_EQ(platform.messages().size(), 1u);
  EXPECT_EQ(platform.messages()[0].textId, kNoRecordErrorId);
  EXPECT_EQ(platform.messages()[0].caption, "Print Error!");
  EXPECT_EQ(platform.messages()[0].flags, platform::kErrorOk);
  EXPECT_TRUE(model.fileName.empty());
  // With nothing read, the Disk file radio asks for a file again.
  EXPECT_TRUE(model.ChooseDisk());

  platform.Answer(platform::Cancelled{});
  // A cancel after that adds no message.
  EXPECT_EQ(model.SelectFile(platform, {}), PrintFileModel::SelectOutcome::kCancelled);
  EXPECT_EQ(platform.messages().size(), 1u);
}

TEST_F(PrintFileFlow, RadiosSwitchBetweenTheOutputAndTheChosenFile) {
  const std::string path = TenInchFile(folder);
  PrintFileModel model({true, 4, 6, 50});
  // true means Select File has to run, because no file has been read yet.
  EXPECT_TRUE(model.ChooseDisk()) << "no file read yet: Select File runs";
  EXPECT_TRUE(model.selectFileEnabled);
  platform.Answer(platform::FileAnswer{{path}});
  model.SelectFile(platform, {});
  EXPECT_DOUBLE_EQ(model.printWidth, 10);

  // Switching to the output restores its size and line screen and disables Select File.
  model.ChooseOutput();
  EXPECT_EQ(model.printSource, 1);
  EXPECT_FALSE(model.selectFileEnabled);
  EXPECT_DOUBLE_EQ(model.fromWidth, 4);
  EXPECT_DOUBLE_EQ(model.printLineScreen, 50);
  EXPECT_DOUBLE_EQ(model.printWidth, 4);

  // Back to the file: its record is read again; the typed print line screen
  // (the output's 50) now scales the file's 60.
  EXPECT_FALSE(model.ChooseDisk());
  EXPECT_TRUE(model.recordPresent);
  EXPECT_DOUBLE_EQ(model.fromLineScreen, 60);
  EXPECT_DOUBLE_EQ(model.printWidth, 10 * 60.0 / 50);
}

TEST_F(PrintFileFlow, PrintingADiskFileLeavesTheResultAsItWas) {
  const std::string path = TenInchFile(folder);
  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  core::ProcessSettings working = DefaultSettings();
  working.outputWidth = 4;
  working.outputHeight = 6;
  working.alignmentMarks = 1;
  working.markLeft = working.markRight = 3;
  core::JobResult result;
  result.count = 3;
  result.fileName = "job.tif";
  result.geometry.actualWidth = 3.5;
  result.geometry.actualHeight = 5.5;
  ASSERT_EQ(result.picture.Create(2, 2, 24), 0);

  // The choice gives the width and height in inches, marks it as a disk file, then names the path.
  PrintFileChoice choice{10 * 60.0 / 61, 2 * 60.0 / 61, true, path};
  platform.Answer(PrinterAnswer{600, 600, 4800, 6300});
  EXPECT_EQ(PrintChosenFile(platform, {}, plugins, working, result, choice),
            PrintOutcome::kPrinted);
  const PrintCall* drawn = FirstPicture(platform.printCalls());
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->picture.width, 240) << "the disk file, not the output";
  // With a result the marks setting stays on for this print: 9.836 + 2 inches.
  EXPECT_EQ(drawn->rect.width, 7102);

  // Printing a disk file must not touch the result or the working settings.
  EXPECT_EQ(result.count, 3);
  EXPECT_EQ(result.fileName, "job.tif");
  EXPECT_EQ(result.picture.width, 2);
  EXPECT_TRUE(result.picture.block());
  EXPECT_DOUBLE_EQ(result.geometry.actualWidth, 3.5);
  EXPECT_DOUBLE_EQ(result.geometry.actualHeight, 5.5);
  EXPECT_DOUBLE_EQ(working.outputWidth, 4);
  EXPECT_DOUBLE_EQ(working.outputHeight, 6);
  EXPECT_EQ(working.alignmentMarks, 1);
}

TEST_F(PrintFileFlow, WithoutAResultTheMarksAreLeftOffAndNoResultStays) {
  const std::string path = TenInchFile(folder);
  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  core::ProcessSettings working = DefaultSettings();
  working.alignmentMarks = 1;
  working.markLeft = working.markRight = 3;
  core::JobResult result;
  PrintFileChoice choice{10 * 60.0 / 61, 2 * 60.0 / 61, true, path};
  // A page 11 inches wide, so the 9.836-inch print starts at x = 0 instead of being centred off
  // the page.
  platform.Answer(PrinterAnswer{600, 600, 6600, 6300});  // 11 inches across
  EXPECT_EQ(PrintChosenFile(platform, {}, plugins, working, result, choice),
            PrintOutcome::kPrinted);
  const PrintCall* drawn = FirstPicture(platform.printCalls());
  ASSERT_NE(drawn, nullptr);
  // floor(9.83607 × 600 + 0.4999): the file's 10 inches at 60 ÷ 61.
  EXPECT_EQ(drawn->rect.width, 5902);
  // 1.96721 × 600 = 1180.3, which rounds to 1180.
  EXPECT_EQ(drawn->rect.height, 1180);
  EXPECT_EQ(drawn->rect.x, 0);
  // With no result, none is created by printing, and the marks setting stays on in the working
  // settings.
  EXPECT_EQ(result.count, 0);
  EXPECT_FALSE(result.picture.block());
  EXPECT_EQ(working.alignmentMarks, 1);
}

// ---- Line screen test page ----------------------------------------------------------

TEST(TestPageGeometry, HalfLenticulesAcrossThePageAtTheHighestLineScreen) {
  LineScreenTest test;
  test.startLineScreen = 60;
  test.accuracyDivisor = 10;
  // 8 inches printable at 600: N = floor(2 × 61 × 8 + 0.4999) = 976.
  const auto g = ComputeTestPageGeometry(test, 600, 4800);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->n, 976);
  // The triplet source holds one and a half times the doublet's columns: 976 × 1.5 = 1464.
  EXPECT_EQ(g->tripletColumns, 1464);
  // Strip 0 at 60 lpi: 976 × 600 ÷ 120 = 4880 dots; the top strip exactly 8 in.
  EXPECT_EQ(StripBandWidth(test, *g, 600, 0), 4880);
  // Strip 10 at 61 lpi gives 976 × 600 ÷ 122 = 4800, the printable width.
  EXPECT_EQ(StripBandWidth(test, *g, 600, 10), 4800);
  test.perCentimetre = true;
  test.startLineScreen = 24;
  // Per centimetre, the highest strip is 25 per cm, which is turned into per inch before the same
  // rule is applied.
  EXPECT_EQ(ComputeTestPageGeometry(test, 600, 4800)->n,
            static_cast<std::int64_t>(std::floor(2 * 25 * 2.54 * 8 + 0.4999)));

  test.startLineScreen = 1e9;  // far too many columns to allocate
  EXPECT_FALSE(ComputeTestPageGeometry(test, 600, 4800));
  test.startLineScreen = -20;
  // With a negative start in lines per inch, the strips run through zero, so no geometry is made.
  test.perCentimetre = false;
  EXPECT_FALSE(ComputeTestPageGeometry(test, 600, 4800));
}

class TestPage : public ::testing::Test {
 protected:
  ScriptedPlatform platform;
  LineScreenTest test = [] {
    LineScreenTest t;
    t.startLineScreen = 60;
    t.accuracyDivisor = 10;
    return t;
  }();
};

TEST_F(TestPage, ElevenStripsOfLabelsAndStretchedBands) {
  // A printer of 600 × 300 dpi with 4800 × 3000 printable dots. Columns follow the 600 and rows
  // the 300.
  platform.Answer(PrinterAnswer{600, 300, 4800, 3000});
  EXPECT_EQ(PrintTestPage(platform, {}, test, false), PrintOutcome::kPrinted);
  // Rows follow the vertical resolution: 75 label + 75 + 75 band rows.
  EXPECT_EQ(test.labelRows, 75);
  // The label takes a quarter inch, 300 ÷ 4 = 75 rows, and the half-inch default gives each band
  // 75.
  EXPECT_EQ(test.stripRows, 225);
  const auto& calls = platform.printCalls();
  // The log holds the start, five calls for each of the 11 strips, then the end page and the end
  // document.
  ASSERT_EQ(calls.size(), 1u + 11 * 5 + 2);
  EXPECT_EQ(calls[0].text, "Vexa! Image");
  const auto g = ComputeTestPageGeometry(test, 600, 4800);
  for (int s = 0; s < kStripCount; ++s) {
    const PrintCall* strip = &calls[1 + 5 * s];
    const std::string label = StripLabel(StripLineScreen(test, s));
    const int top = s * 225;
    const int width = *StripBandWidth(test, *g, 600, s);
    // Left label, doublet, centre label, triplet, right label.
    for (int i : {0, 2, 4}) {
      EXPECT_EQ(strip[i].kind, Kind::kText);
      EXPECT_EQ(strip[i].text, label);
      // Labels sit a sixth of the label band below the strip top: 75 ÷ 6 = 12 rows.
      EXPECT_EQ(strip[i].rect.y, top + 75 / 6);
      EXPECT_EQ(strip[i].rect.width, 600) << "one inch wide";
      EXPECT_EQ(strip[i].rect.height, 75);
      EXPECT_EQ(strip[i].pixelHeight, 50) << "a sixth of an inch at 300 rows per inch";
    }
    EXPECT_EQ(strip[0].rect.x, 0);
    // The centre label is centred on the page's middle (2400 − 300), and the right one ends at the
    // printable edge.
    EXPECT_EQ(strip[2].rect.x, 2400 - 300);
    EXPECT_EQ(strip[4].rect.x, 4800 - 600);
    EXPECT_EQ(strip[1].kind, Kind::kPicture);
    EXPECT_EQ(strip[1].rect.x, 0);
    EXPECT_EQ(strip[1].rect.y, top + 75);
    // Both bands of a strip are stretched to that strip's StripBandWidth, so a strip with a lower
    // line screen runs wider.
    EXPECT_EQ(strip[1].rect.width, width);
    EXPECT_EQ(strip[1].rect.height, 75);
    EXPECT_EQ(strip[3].kind, Kind::kPicture);
    EXPECT_EQ(strip[3].rect.y, top + 150);
    EXPECT_EQ(strip[3].rect.width, width);
  }
  // The sources: pairs black-white, triples black-white-red, four rows each.
  const PrintCall& doublet = calls[2];
  const PrintCall& triplet = calls[4];
  // The sources are drawn once per column at the highest line screen, and the printer stretches
  // them per strip.
  EXPECT_EQ(doublet.picture.width, 976);
  EXPECT_EQ(doublet.picture.height, kSourceRows);
  EXPECT_EQ(triplet.picture.width, 1464);
  for (int x : {0, 1, 2, 3, 974, 975}) {
    EXPECT_EQ(doublet.PixelAt(x, 3), x % 2 ? 0xFFFFFFu : 0u) << x;
  }
  const std::uint32_t expected[3] = {0, 0xFFFFFF, image::PackRgb(255, 0, 0)};
  for (int x : {0, 1, 2, 3, 4, 5, 1461, 1462, 1463}) {
    EXPECT_EQ(triplet.PixelAt(x, 0), expected[x % 3]) << x;
  }
  // The status window opens after the print dialog and closes at the end.
  ASSERT_EQ(platform.progress().size(), 2u);
  EXPECT_EQ(platform.progress()[0].layoutId, kPrinterStatusLayoutId);
  EXPECT_EQ(platform.progress()[1].kind, platform::ProgressEvent::Kind::kClose);
}

TEST_F(TestPage, JustTripletWithWhiteShowsBlackWhiteWhite) {
  test.bands = TestBands::kTriplet;
  test.whiteInsteadOfRed = true;
  platform.Answer(PrinterAnswer{});
  EXPECT_EQ(PrintTestPage(platform, {}, test, true), PrintOutcome::kPrinted);
  EXPECT_EQ(platform.printCalls()[0].text, "Slatra! Image");
  EXPECT_EQ(test.doubletRows, 0);
  // The triplet takes the whole half-inch strip, 300 rows at the default answer's resolution. Each
  // source column cycles black, white, white.
  EXPECT_EQ(test.tripletRows, 300);
  int pictures = 0;
  for (const PrintCall& call : platform.printCalls()) {
    if (call.kind != Kind::kPicture) continue;
    ++pictures;
    EXPECT_EQ(call.rect.height, 300);
    EXPECT_EQ(call.PixelAt(0, 0), 0u);
    EXPECT_EQ(call.PixelAt(1, 0), 0xFFFFFFu);
    EXPECT_EQ(call.PixelAt(2, 0), 0xFFFFFFu);
  }
  EXPECT_EQ(pictures, kStripCount);
}

TEST_F(TestPage, CancelFailedPageAndImpossibleNumbers) {
  platform.Answer(platform::Cancelled{});
  EXPECT_EQ(PrintTestPage(platform, {}, test, false), PrintOutcome::kCancelled);
  // The status window opens only after a document starts, so a cancel leaves no progress events.
  EXPECT_TRUE(platform.progress().empty()) << "no status window without a document";

  PrinterAnswer failing;
  failing.failEndPage = true;
  platform.Answer(failing);
  EXPECT_EQ(PrintTestPage(platform, {}, test, false), PrintOutcome::kAborted);
  EXPECT_EQ(platform.printCalls().back().kind, Kind::kAbort);
  EXPECT_TRUE(platform.messages().empty());

  test.startLineScreen = 1e12;
  platform.Answer(PrinterAnswer{});
  // A start too large to lay out is found after the dialog. The document is aborted, the
  // create-file error is shown and the status window is closed.
  EXPECT_EQ(PrintTestPage(platform, {}, test, false), PrintOutcome::kImpossible);
  EXPECT_EQ(platform.printCalls().back().kind, Kind::kAbort);
  ASSERT_EQ(platform.messages().size(), 1u);
  EXPECT_EQ(platform.messages()[0].textId, kCreateFileErrorId);
  EXPECT_EQ(platform.progress().back().kind, platform::ProgressEvent::Kind::kClose);
}

}  // namespace
}  // namespace vexa::print
