// SPDX-License-Identifier: GPL-3.0-or-later
// The "Adjust File" and "Resample File" windows and the menu commands that
// open them, driven by control id on real files.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/layout.h"
#include "tests/app/modal_window.h"
#include "app/ui/layout_ids.h"
#include "app/utilities/adjust_file_dialog.h"
#include "app/utilities/resample_file_dialog.h"
#include "core/options_file.h"
#include "image/process_record.h"
#include "image/raster_image.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/support/fixture_images.h"

namespace vexa::app {
namespace {

// The record a finished job embeds. WriteOutput stores it as the TIFF Artist tag. The Adjust
// command reads its line screen and size back, and the resample test expects this exact string in
// the output file.
constexpr const char* kRecord =
    "FINAL: IMAGES=4 BOOST=2 LPI=60 X=8.5inch Y=11inch LPI=60 VERT SEP=2";

// Deleter for TiffPtr. TIFFClose is what flushes a written file, so WriteOutput's file is complete
// only once its TiffPtr leaves scope, that is, when the helper returns.
struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// A grey output file as a job leaves it: `resolution` per inch both ways and
// the record as Artist. Pixels hold x + 3y so a resample can be checked.
void WriteOutput(const std::string& path, std::uint32_t width, std::uint32_t height,
                 double resolution, const char* record) {
  // ASSERT_* inside a void helper returns only from the helper. The calling test goes on, and its
  // own later checks on the file then fail.
  TiffPtr tif(TIFFOpen(path.c_str(), "w"));
  ASSERT_TRUE(tif);
  TIFF* p = tif.get();
  TIFFSetField(p, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(p, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(p, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(p, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(p, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  // Strips of 32 rows. With no compression tag set, libtiff writes the rows uncompressed.
  TIFFSetField(p, TIFFTAG_ROWSPERSTRIP, 32);
  TIFFSetField(p, TIFFTAG_XRESOLUTION, resolution);
  TIFFSetField(p, TIFFTAG_YRESOLUTION, resolution);
  TIFFSetField(p, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (record) TIFFSetField(p, TIFFTAG_ARTIST, record);
  std::vector<std::uint8_t> row(width);
  for (std::uint32_t y = 0; y < height; ++y) {
    // The cast keeps x + 3y modulo 256. For example, pixel (999, 799) holds 3396 mod 256 = 68, and
    // the resample test rebuilds such values the same way.
    for (std::uint32_t x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>(x + 3 * y);
    // TIFFWriteScanline returns 1 on success, so any error stops the helper at that row.
    ASSERT_EQ(TIFFWriteScanline(p, row.data(), y, 0), 1);
  }
}

// Reads the whole file as raw bytes, so a refused or cancelled command can be shown to leave the
// file exactly as it was.
std::vector<char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads the text of the QLabel with control id `id` under `root`. The dialogs' computed values are
// checked only through these labels.
QString LabelText(QWidget* root, int id) {
  return Control<QLabel>(root, id)->text();
}

class FileUtilities : public ::testing::Test {
 protected:
  void SetUp() override {
    // Defaults first, then inches. metricUnits = 0 makes the command windows show sizes in inches,
    // which the expected "8.5" and "8.22581" depend on.
    core::ApplyDefaults(settings_);
    settings_.metricUnits = 0;
  }

  // Runs `act` on the modal window once an exec() loop turns. The timer dies
  // with the test, so an action never lands in another test's window.
  void WhenModal(std::function<void(QWidget*)> act) {
    test_windows::WhenModal([this, act](QWidget* window) {
      // Set before act so a test can tell through acted_ that the window really opened. A command
      // that returned without going modal would otherwise pass every check made inside act.
      acted_ = true;
      act(window);
    });
  }

  void ExpectOnlyMessage(const std::string& caption, const std::string& text) {
    // Asserted rather than expected, so index 0 is never read from an empty list.
    ASSERT_EQ(platform_.messages().size(), 1u);
    EXPECT_EQ(platform_.messages()[0].caption, caption);
    EXPECT_EQ(platform_.messages()[0].text, text);
  }

  testing::TempFolder folder_;
  platform::ScriptedPlatform platform_;
  core::ProcessSettings settings_{};
  // Only WhenModal sets this, so it stays false in tests where no window is expected.
  bool acted_ = false;
};

// ---- Adjust File ------------------------------------------------------------------

struct LabelCase {
  const char* name;
  // metric and lineScreenInInches form the image::AdjustUnits given to the dialog. barrier turns
  // the third label from line screen into barriers.
  bool metric, lineScreenInInches, barrier;
  const char *width, *height, *lineScreen;
};
void PrintTo(const LabelCase& c, std::ostream* os) {
  *os << c.name;
}

// Fixture plus parameter: each LabelCase builds its own dialog on the fixture's platform.
class AdjustFileLabels : public FileUtilities, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(AdjustFileLabels, FollowTheUnitsAndTheBarrierMode) {
  const LabelCase& c = GetParam();
  image::AdjustSource source;
  source.width = 8.5;
  source.height = 11;
  source.lineScreen = 60;
  AdjustFileDialog dialog(source, image::AdjustUnits{c.metric, c.lineScreenInInches}, c.barrier,
                          platform_, nullptr);
  // layout() is the widget tree the control ids are looked up in; the window title belongs to
  // dialog() instead.
  QWidget* root = dialog.layout();
  EXPECT_EQ(dialog.dialog()->windowTitle(), "Adjust File");
  EXPECT_EQ(LabelText(root, AdjustFileDialog::kWidthLabelId), c.width);
  EXPECT_EQ(LabelText(root, AdjustFileDialog::kHeightLabelId), c.height);
  EXPECT_EQ(LabelText(root, AdjustFileDialog::kLineScreenLabelId), c.lineScreen);
}

// Six unit and mode combinations, each run named after LabelCase::name. In the per-inch cm cases
// the size labels stay in cm while only the line screen or barrier label goes back to per inch.
INSTANTIATE_TEST_SUITE_P(
    Units, AdjustFileLabels,
    ::testing::Values(LabelCase{"inches", false, false, false,
                                "Width (inch):", "Height (inch):", "&Line Screen (lpi):"},
                      LabelCase{"inches_barrier", false, false, true,
                                "Width (inch):", "Height (inch):", "&Barriers (bpi):"},
                      LabelCase{"cm", true, false, false,
                                "&Width (cm):", "&Height (cm):", "&Line Screen (lpcm):"},
                      LabelCase{"cm_barrier", true, false, true,
                                "&Width (cm):", "&Height (cm):", "&Barriers (bpcm):"},
                      LabelCase{"cm_line_screen_per_inch", true, true, false,
                                "&Width (cm):", "&Height (cm):", "&Line Screen (lpi):"},
                      LabelCase{"cm_barriers_per_inch", true, true, true,
                                "&Width (cm):", "&Height (cm):", "&Barriers (bpi):"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileUtilities, AdjustShowsTheFileAndRecomputesWithEveryEdit) {
  image::AdjustSource source;
  source.width = 8.5;
  source.height = 11;
  source.lineScreen = 60;
  // Default AdjustUnits and no barrier mode. The "to" labels repeat the source figures until the
  // line screen is edited.
  AdjustFileDialog dialog(source, {}, false, platform_, nullptr);
  QWidget* root = dialog.layout();
  EXPECT_EQ(LabelText(root, AdjustFileDialog::kFromWidthId), "8.5");
  EXPECT_EQ(LabelText(root, AdjustFileDialog::kFromHeightId), "11");
  EXPECT_EQ(LabelText(root, AdjustFileDialog::kFromLineScreenId), "60");
  EXPECT_EQ(LabelText(root, AdjustFileDialog::kToWidthId), "8.5");
  EXPECT_EQ(LabelText(root, AdjustFileDialog::kToHeightId), "11");
  QLineEdit* edit = Control<QLineEdit>(root, AdjustFileDialog::kLineScreenEditId);
  EXPECT_EQ(edit->text(), "60");

  edit->setText("62");  // 8.5 × 60 ÷ 62 and 11 × 60 ÷ 62
  // setText changes the labels at once, so they are read right after with no event loop turning.
  EXPECT_EQ(LabelText(root, AdjustFileDialog::kToWidthId), "8.22581");
  EXPECT_EQ(LabelText(root, AdjustFileDialog::kToHeightId), "10.6452");
  // The "from" side never follows the edit.
  EXPECT_EQ(LabelText(root, AdjustFileDialog::kFromWidthId), "8.5");
  // Halving the line screen doubles the size: 8.5 × 60 ÷ 30 = 17 and 11 × 60 ÷ 30 = 22.
  edit->setText("30");
  EXPECT_EQ(LabelText(root, AdjustFileDialog::kToWidthId), "17");
  EXPECT_EQ(LabelText(root, AdjustFileDialog::kToHeightId), "22");
  // Half-typed or no number: nothing to show, rather than "inf".
  for (const char* text : {"", "0", "-5", "abc"}) {
    edit->setText(text);
    // Streaming the text names the failing input in the test output.
    EXPECT_EQ(LabelText(root, AdjustFileDialog::kToWidthId), "") << text;
    EXPECT_EQ(LabelText(root, AdjustFileDialog::kToHeightId), "") << text;
  }
}

TEST_F(FileUtilities, AdjustCommandYesRewritesTheFile) {
  const std::string path = folder_.File("out.tif");
  // 510 ÷ 60 = 8.5 and 660 ÷ 60 = 11.
  WriteOutput(path, 510, 660, 60, kRecord);  // 8.5 × 11 inches at 60 per inch
  // Answers are consumed in the order the command asks. The open-file dialog gets path first, then
  // the Yes/No warning shown after OK gets Yes.
  platform_.Answer(platform::FileAnswer{{path}});
  platform_.Answer(platform::Button::kYes);
  // Runs inside the Adjust window's exec() loop, after the file was read and before
  // RunAdjustFileCommand returns.
  WhenModal([](QWidget* window) {
    EXPECT_EQ(window->windowTitle(), "Adjust File");
    EXPECT_EQ(LabelText(window, AdjustFileDialog::kFromWidthId), "8.5");
    Control<QLineEdit>(window, AdjustFileDialog::kLineScreenEditId)->setText("62");
    EXPECT_EQ(LabelText(window, AdjustFileDialog::kToWidthId), "8.22581");
    Control<QPushButton>(window, kOkId)->click();
  });

  // True only when the rewrite went through; acted_ then proves the window was shown.
  EXPECT_TRUE(RunAdjustFileCommand(platform_, settings_, nullptr));
  EXPECT_TRUE(acted_);
  ASSERT_EQ(platform_.fileRequests().size(), 1u);
  // The open-file request's filter id is pinned as a number.
  EXPECT_EQ(platform_.fileRequests()[0].filterId, 198);
  ExpectOnlyMessage("Warning!",
                    "This procedure will modify the file on your disk to change the line "
                    "screen.\n\nAre you sure you want to do this?");
  EXPECT_EQ(platform_.messages()[0].flags, platform::kExclamationYesNo);

  image::RasterImage facts;
  // Reads the rewritten file's record back; 0 means the read succeeded.
  ASSERT_EQ(image::ReadRecord(path, true, false, facts), 0);
  EXPECT_DOUBLE_EQ(facts.recordLineScreen, 62);
  // 510 pixels ÷ 62 per inch = 8.2258 inches. The pixel count stays, while the stated width and
  // resolution follow the new line screen.
  EXPECT_NEAR(facts.recordWidth, 8.2258, 1e-4);
  EXPECT_NEAR(facts.recordXResolution, 62, 1e-4);
  // Both queued answers were consumed, so the command asked exactly these two things.
  EXPECT_EQ(platform_.pendingAnswers(), 0u);
}

TEST_F(FileUtilities, AdjustCommandNoKeepsTheWindowAndTheFile) {
  const std::string path = folder_.File("out.tif");
  WriteOutput(path, 510, 660, 60, kRecord);
  // Taken before the command runs, so the final comparison covers any write it makes.
  const std::vector<char> before = Bytes(path);
  platform_.Answer(platform::FileAnswer{{path}});
  platform_.Answer(platform::Button::kNo);
  WhenModal([](QWidget* window) {
    Control<QLineEdit>(window, AdjustFileDialog::kLineScreenEditId)->setText("62");
    Control<QPushButton>(window, kOkId)->click();
    // No returns to the window with the typed line screen.
    EXPECT_EQ(QApplication::activeModalWidget(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(LabelText(window, AdjustFileDialog::kToWidthId), "8.22581");
    Control<QPushButton>(window, kCancelId)->click();
  });

  EXPECT_FALSE(RunAdjustFileCommand(platform_, settings_, nullptr));
  EXPECT_TRUE(acted_);
  EXPECT_EQ(platform_.messages().size(), 1u);  // the question, once
  // No, then Cancel, leaves every byte as written.
  EXPECT_EQ(Bytes(path), before);
}

TEST_F(FileUtilities, AdjustCommandRefusesAFileWithoutARecordAndStopsOnCancel) {
  const std::string path = folder_.File("plain.tif");
  // A null record leaves the Artist tag out entirely.
  WriteOutput(path, 64, 64, 60, nullptr);
  const std::vector<char> before = Bytes(path);
  platform_.Answer(platform::FileAnswer{{path}});
  // No modal action is registered, because the command should fail on the missing record before
  // any window opens.
  EXPECT_FALSE(RunAdjustFileCommand(platform_, settings_, nullptr));
  ExpectOnlyMessage("Adjust Error!",
                    "This file cannot be processed.\nEmbedded processing data could not be found!");
  EXPECT_EQ(platform_.messages()[0].flags, platform::kErrorOk);
  EXPECT_EQ(Bytes(path), before);

  // A second run in the same test. Cancelling the file choice ends the command with no further
  // message, so the count stays at the one error.
  platform_.Answer(platform::Cancelled{});  // the open-file dialog
  EXPECT_FALSE(RunAdjustFileCommand(platform_, settings_, nullptr));
  EXPECT_EQ(platform_.messages().size(), 1u);
}

// ---- Resample File ----------------------------------------------------------------

TEST_F(FileUtilities, ResampleCommandShowsTheNewSizeAndWritesIt) {
  // The resample goes through image::FormatPlugins loaded from VEXA_BIN_DIR. Without that library
  // file the test is skipped rather than failed.
  if (!std::ifstream(std::string(VEXA_BIN_DIR) + "/ixtif32.so").good()) {
    GTEST_SKIP() << "ixtif32.so is not built";
  }
  image::FormatPlugins plugins(platform_, std::string(VEXA_BIN_DIR) + "/");
  const std::string input = folder_.File("in.tif"), output = folder_.File("resampled.tif");
  // 1000 × 800 pixels at 300 per inch.
  WriteOutput(input, 1000, 800, 300, kRecord);
  platform_.Answer(platform::FileAnswer{{input}});
  // The second answer goes to the save dialog, which is asked after OK and names the output file.
  platform_.Answer(platform::FileAnswer{{output}});  // the save dialog
  WhenModal([](QWidget* window) {
    EXPECT_EQ(window->windowTitle(), "Resample File");
    EXPECT_EQ(LabelText(window, ResampleFileDialog::kFromWidthId), "1000");
    EXPECT_EQ(LabelText(window, ResampleFileDialog::kFromHeightId), "800");
    EXPECT_EQ(LabelText(window, ResampleFileDialog::kFromResolutionId), "300");
    QLineEdit* edit = Control<QLineEdit>(window, ResampleFileDialog::kResolutionEditId);
    EXPECT_EQ(edit->text(), "300");
    edit->setText("150");
    // The new size is pixels × new ÷ old: 1000 × 150 ÷ 300 = 500 and 800 × 150 ÷ 300 = 400.
    EXPECT_EQ(LabelText(window, ResampleFileDialog::kToWidthId), "500");
    EXPECT_EQ(LabelText(window, ResampleFileDialog::kToHeightId), "400");
    edit->setText("0.1");  // a picture below one pixel: no size
    // 1000 × 0.1 ÷ 300 is about 0.33, under one pixel, so the width label goes blank.
    EXPECT_EQ(LabelText(window, ResampleFileDialog::kToWidthId), "");
    edit->setText("150");
    Control<QPushButton>(window, kOkId)->click();
  });

  EXPECT_TRUE(RunResampleFileCommand(platform_, plugins, settings_, nullptr));
  EXPECT_TRUE(acted_);
  // Two file requests, open then save; only the first one's filter is pinned.
  ASSERT_EQ(platform_.fileRequests().size(), 2u);
  EXPECT_EQ(platform_.fileRequests()[0].filterId, 201);
  EXPECT_TRUE(platform_.messages().empty());
  EXPECT_FALSE(platform_.progress().empty());
  // The resample reported progress, and its first report names layout id 159.
  EXPECT_EQ(platform_.progress().front().layoutId, 159);

  TiffPtr tif(TIFFOpen(output.c_str(), "r"));
  ASSERT_TRUE(tif);
  std::uint32_t width = 0, height = 0;
  // libtiff hands resolution tags back as float, so the targets must be float.
  float xResolution = 0, yResolution = 0;
  char* artist = nullptr;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &xResolution);
  TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &yResolution);
  // The record has to survive the resample, so the Artist tag must exist before its text is
  // compared.
  ASSERT_TRUE(TIFFGetField(tif.get(), TIFFTAG_ARTIST, &artist));
  EXPECT_EQ(width, 500u);
  EXPECT_EQ(height, 400u);
  EXPECT_FLOAT_EQ(xResolution, 150);
  EXPECT_FLOAT_EQ(yResolution, 150);
  EXPECT_STREQ(artist, kRecord);
  // Output column 499 takes input column 999, row 399 row 799.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif.get())));
  // After the loop, `row` holds the last row, 399, which is the one checked below.
  for (std::uint32_t y = 0; y < height; ++y) {  // compressed: read in order
    ASSERT_EQ(TIFFReadScanline(tif.get(), row.data(), y, 0), 1);
  }
  // 999 + 3 × 799 = 3396, kept by the cast as 68. That is the value WriteOutput stored at input
  // (999, 799).
  EXPECT_EQ(row[499], static_cast<std::uint8_t>(999 + 3 * 799));
  // Column 0 comes from input column 0 of row 799: 3 × 799 = 2397, which is 93 after the cast.
  EXPECT_EQ(row[0], static_cast<std::uint8_t>(3 * 799));
}

TEST_F(FileUtilities, ResampleStaysOpenWhenTheSaveDialogIsCancelled) {
  if (!std::ifstream(std::string(VEXA_BIN_DIR) + "/ixtif32.so").good()) {
    GTEST_SKIP() << "ixtif32.so is not built";
  }
  image::FormatPlugins plugins(platform_, std::string(VEXA_BIN_DIR) + "/");
  const std::string input = folder_.File("in.tif");
  // A small 100 × 80 file, since only the window's behaviour matters here.
  WriteOutput(input, 100, 80, 300, kRecord);
  platform_.Answer(platform::FileAnswer{{input}});
  // The save dialog, asked after OK, is answered with Cancelled.
  platform_.Answer(platform::Cancelled{});  // the save dialog
  WhenModal([](QWidget* window) {
    Control<QLineEdit>(window, ResampleFileDialog::kResolutionEditId)->setText("150");
    Control<QPushButton>(window, kOkId)->click();
    // Cancelling the save returns to the still-open Resample window instead of ending the command.
    EXPECT_EQ(QApplication::activeModalWidget(), window);
    EXPECT_TRUE(window->isVisible());
    Control<QPushButton>(window, kCancelId)->click();
  });
  // False because the window ended with Cancel. No message and no leftover answers show nothing
  // else was asked.
  EXPECT_FALSE(RunResampleFileCommand(platform_, plugins, settings_, nullptr));
  EXPECT_TRUE(acted_);
  EXPECT_TRUE(platform_.messages().empty());
  EXPECT_EQ(platform_.pendingAnswers(), 0u);
}

}  // namespace
}  // namespace vexa::app
