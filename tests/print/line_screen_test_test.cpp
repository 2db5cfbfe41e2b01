// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/line_screen_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/scripted/scripted_platform.h"
#include "tests/image/tiff_probe.h"

namespace vexa::print {
namespace {

using testing::ReadTiff;
using testing::TempFolder;
using testing::TiffTags;

// Checks the line screen test from the dialog's arithmetic to the written picture. The dialog
// helpers are tested first: which unit is offered, how typed text becomes a number, how each
// strip's line screen and label follow from the start and the accuracy, and the record text. A
// LineScreenTest is filled in by each test, and ComputeStripRows divides its strip height into
// rows; every geometry test runs ComputeStripRows before ComputeTestFileGeometry or WriteTestFile
// reads those rows. The file tests write real TIFFs through a scripted platform, read them back
// with the TIFF probe and walk each strip's bands pixel by pixel. The platform records messages,
// file requests and progress events, and the tests check those too. Defaults() gives the settings
// that begin from the zeroed set with the defaults applied.
core::ProcessSettings Defaults() {
  core::ProcessSettings s = core::ZeroSettings();
  core::ApplyDefaults(s);
  return s;
}

// ---- Dialog arithmetic ------------------------------------------------------------

struct UnitCase {
  // The first three fields are the inputs; perCentimetre and initialStart are the answers the
  // dialog should give.
  bool metric, lineScreenInInches;
  double lineScreen;
  bool perCentimetre;
  double initialStart;
};

class LineScreenDialogUnits : public ::testing::TestWithParam<UnitCase> {};

TEST_P(LineScreenDialogUnits, DecidesTheUnitAndTheStartOffered) {
  core::ProcessSettings s = Defaults();
  s.metricUnits = GetParam().metric;
  s.lineScreenInInches = GetParam().lineScreenInInches;
  s.lineScreen = GetParam().lineScreen;
  EXPECT_EQ(PerCentimetre(s), GetParam().perCentimetre);
  EXPECT_DOUBLE_EQ(InitialStartLineScreen(s), GetParam().initialStart);
}

// In the last case the stored 25 lines per cm is offered per inch: 25 × 2.54 = 63.5, and the unit
// is not per centimetre even though the units are cm.
INSTANTIATE_TEST_SUITE_P(Cases, LineScreenDialogUnits,
                         ::testing::Values(UnitCase{false, false, 60, false, 60},
                                           UnitCase{false, true, 60, false, 60},
                                           UnitCase{true, false, 24, true, 24},
                                           // cm units with the line screen per inch
                                           UnitCase{true, true, 25, false, 63.5}),
                         [](const auto& info) {
                           // Gives names such as "CmLinesPerInch" from the two flags, so each case
                           // is named by its units rather than by its index.
                           return std::string(info.param.metric ? "Cm" : "Inch") +
                                  (info.param.lineScreenInInches ? "LinesPerInch" : "LinesPerUnit");
                         });

// Leading blanks are skipped, trailing junk after the number is ignored and an exponent is
// accepted; text with no number, including empty text, returns the second argument unchanged.
TEST(LineScreenDialogText, ReadsNumbersAsScanfAndKeepsThePreviousOnGarbage) {
  EXPECT_DOUBLE_EQ(ReadNumber("61.5", 1), 61.5);
  EXPECT_DOUBLE_EQ(ReadNumber("  62x", 1), 62);
  EXPECT_DOUBLE_EQ(ReadNumber("6e1", 1), 60);
  EXPECT_DOUBLE_EQ(ReadNumber("abc", 59.5), 59.5);
  EXPECT_DOUBLE_EQ(ReadNumber("", 59.5), 59.5);
  // The accuracy choice becomes the number of steps per line: kOne gives 1 and kThousandth gives
  // 1000.
  EXPECT_EQ(AccuracyDivisor(Accuracy::kOne), 1);
  EXPECT_EQ(AccuracyDivisor(Accuracy::kThousandth), 1000);
}

// Strip s is at start + s ÷ divisor, so 11 strips at a divisor of 10 run from 60 to 61 in tenths.
// Each label starts with a blank, and whole values carry no decimal part.
TEST(LineScreenLabels, StartAt60WithAccuracyTenthRunsTo61WithALeadingBlank) {
  LineScreenTest test;
  test.startLineScreen = 60;
  test.accuracyDivisor = 10;
  std::vector<std::string> labels;
  for (int s = 0; s < kStripCount; ++s) labels.push_back(StripLabel(StripLineScreen(test, s)));
  EXPECT_EQ(labels, (std::vector<std::string>{" 60", " 60.1", " 60.2", " 60.3", " 60.4", " 60.5",
                                              " 60.6", " 60.7", " 60.8", " 60.9", " 61"}));
  // 59.99 + 1 ÷ 1000 = 59.991, and strip 10 is 59.99 + 10 ÷ 1000 = 60.000, which must print as "
  // 60" and not show the binary error of the sum.
  test.startLineScreen = 59.99;
  test.accuracyDivisor = 1000;
  EXPECT_EQ(StripLabel(StripLineScreen(test, 1)), " 59.991");
  EXPECT_EQ(StripLabel(StripLineScreen(test, 10)), " 60");
}

// The number after LPI or LPCM is the resolution passed in, here 600 and 1200, not a line screen;
// the unit word follows metricUnits for both the key and the sizes.
TEST(LineScreenRecord, NamesTheResolutionAfterLpiAndTheWorkingSize) {
  core::ProcessSettings s = Defaults();
  s.outputWidth = 8.5;
  s.outputHeight = 11;
  EXPECT_EQ(TestRecord(600, s), "PRINT TEST: LPI=600 X=8.5inch Y=11inch VERT");
  s.metricUnits = 1;
  s.outputWidth = 20;
  s.outputHeight = 30.5;
  EXPECT_EQ(TestRecord(1200, s), "PRINT TEST: LPCM=1200 X=20cm Y=30.5cm VERT");
}

// ---- Rows and sizes ---------------------------------------------------------------

struct RowsCase {
  // The inputs are the printer rows per inch, the strip height and the bands; the three counts
  // after them are the rows expected for the label, the doublet and the triplet.
  int rowsPerInch;
  StripHeight height;
  TestBands bands;
  int label, doublet, triplet;
};

class LineScreenStripRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(LineScreenStripRows, SplitsTheStripHeightBetweenTheBands) {
  LineScreenTest test;
  test.stripHeight = GetParam().height;
  test.bands = GetParam().bands;
  ComputeStripRows(GetParam().rowsPerInch, test);
  EXPECT_EQ(test.labelRows, GetParam().label);
  EXPECT_EQ(test.doubletRows, GetParam().doublet);
  EXPECT_EQ(test.tripletRows, GetParam().triplet);
  // The strip's total must equal the three bands, so no row is left unassigned.
  EXPECT_EQ(test.stripRows, GetParam().label + GetParam().doublet + GetParam().triplet);
}

// Makes names such as "600dpiHalfBoth". The two arrays are indexed by the enum values, so their
// order must follow the enums' order.
std::string RowsName(const ::testing::TestParamInfo<RowsCase>& info) {
  static const char* kHeights[] = {"Half", "One", "Two", "Four"};
  static const char* kBands[] = {"Both", "Doublet", "Triplet"};
  return std::to_string(info.param.rowsPerInch) + "dpi" +
         kHeights[static_cast<int>(info.param.height)] + kBands[static_cast<int>(info.param.bands)];
}

// The label always takes a quarter inch (600 ÷ 4 = 150). The strip height goes to the band that is
// chosen, or is split evenly when both are chosen: two inches at 1200 gives 1200 rows to each
// band. At 2400 a half-inch doublet gets 1200. The odd cases truncate: 301 ÷ 4 = 75 and 203 ÷ 4 =
// 50.
INSTANTIATE_TEST_SUITE_P(
    Table, LineScreenStripRows,
    ::testing::Values(RowsCase{600, StripHeight::kHalfInch, TestBands::kBoth, 150, 150, 150},
                      RowsCase{600, StripHeight::kOneInch, TestBands::kDoublet, 150, 600, 0},
                      RowsCase{600, StripHeight::kFourInches, TestBands::kTriplet, 150, 0, 2400},
                      RowsCase{300, StripHeight::kHalfInch, TestBands::kBoth, 75, 75, 75},
                      RowsCase{1200, StripHeight::kTwoInches, TestBands::kBoth, 300, 1200, 1200},
                      RowsCase{2400, StripHeight::kHalfInch, TestBands::kDoublet, 600, 1200, 0},
                      // A printer's odd resolution truncates every division.
                      RowsCase{301, StripHeight::kHalfInch, TestBands::kBoth, 75, 75, 75},
                      RowsCase{203, StripHeight::kOneInch, TestBands::kTriplet, 50, 0, 203}),
    RowsName);

// pixelsWide and rows are the expected file size, n is the expected count of half lenticules, and
// firstDivisor is the expected PatternDivisor of strip 0.
struct GeometryCase {
  const char* name;
  double start;
  int divisor;
  bool metric;  // units cm: the width is typed in cm
  bool perCentimetre;
  double width;
  int resolution;
  std::int32_t pixelsWide, rows;
  std::int64_t n, firstDivisor;
};

class LineScreenGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(LineScreenGeometry, SizesHalfLenticulesAndDivisors) {
  const GeometryCase& c = GetParam();
  LineScreenTest test;
  test.startLineScreen = c.start;
  test.accuracyDivisor = c.divisor;
  test.perCentimetre = c.perCentimetre;
  // The rows must be computed before the geometry, because the file height is eleven strips of
  // stripRows.
  ComputeStripRows(c.resolution, test);
  TestFileOptions options;
  options.width = c.width;
  options.resolution = c.resolution;
  auto g = ComputeTestFileGeometry(test, options, c.metric);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, c.pixelsWide);
  EXPECT_EQ(g->height, c.rows);
  EXPECT_EQ(g->n, c.n);
  // k is expected to be one less than n in every case.
  EXPECT_EQ(g->k, c.n - 1);
  EXPECT_EQ(PatternDivisor(test, *g, c.resolution, 0), c.firstDivisor);
}

// n is twice the highest strip's line screen times the width in inches, for example 2 × 61 × 7.5 =
// 915, and the rows are 11 strips of 450. The divisors fit K × resolution ÷ (2 × strip 0's line
// screen) less one: a width raised to 2.5 inches gives n = 305, K = 304, and 304 × 600 ÷ 120 =
// 1520, so 1519. At 25 lines per cm, 2 × 63.5 × 7.5 = 952.5 becomes 952.
INSTANTIATE_TEST_SUITE_P(
    Table, LineScreenGeometry,
    ::testing::Values(
        // 914 × 600 ÷ 120 = 4570 exactly: M = 4569.
        GeometryCase{"Start60Tenth600dpi", 60, 10, false, false, 7.5, 600, 4500, 4950, 915, 4569},
        // Narrower than 2.5 inches is raised to 2.5.
        GeometryCase{"OneInchRaised", 60, 10, false, false, 1, 600, 1500, 4950, 305, 1519},
        // 19.05 cm is 7.5 inches; 24 to 25 lines per cm are 60.96 to 63.5 per inch.
        GeometryCase{"PerCentimetre", 24, 10, true, true, 19.05, 600, 4500, 4950, 952, 4679},
        // cm units with the line screen per inch: only the width is in cm.
        GeometryCase{"CmWidthInchLines", 60, 100, true, false, 19.05, 300, 2250, 2475, 901, 2249}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineScreenGeometryRefusal, NumbersThatMakeNoPictureAreRefused) {
  LineScreenTest test;
  test.accuracyDivisor = 100;
  ComputeStripRows(600, test);
  TestFileOptions options;
  // Reports true when the geometry comes back empty. The rows stay those computed for 600, and
  // only the start, the width and the resolution change.
  const auto refused = [&](double start, double width, int resolution) {
    test.startLineScreen = start;
    options.width = width;
    options.resolution = resolution;
    return !ComputeTestFileGeometry(test, options, false).has_value();
  };
  EXPECT_FALSE(refused(60, 7.5, 600));
  EXPECT_TRUE(refused(0, 7.5, 600));      // strip 0 at line screen 0
  // At a divisor of 100 the strips run from −0.05 to 0.05, so strip 5 lands on zero.
  EXPECT_TRUE(refused(-0.05, 7.5, 600));  // strips through zero
  EXPECT_TRUE(refused(1e15, 7.5, 600));   // beyond 32-bit sizes
  EXPECT_TRUE(refused(60, std::nan(""), 600));
  EXPECT_TRUE(refused(60, 1e12, 600));
  EXPECT_TRUE(refused(60, 7.5, 0));
}

// ---- The file --------------------------------------------------------------------

// Palette indices of a 4-bit file and packed RGB of a 24-bit one, read back.
int IndexAt(const TiffTags& t, int x, int y) {
  // A 4-bit row holds two pixels per byte: even x in the high nibble and odd x in the low one.
  const std::uint8_t b = t.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x / 2)];
  return x % 2 ? b & 0x0F : b >> 4;
}
std::uint32_t RgbAt(const TiffTags& t, int x, int y) {
  // Three bytes per pixel, packed with the first byte as the highest, so pure red reads as
  // 0xFF0000.
  const std::uint8_t* p = &t.rows[static_cast<std::size_t>(y)][3 * static_cast<std::size_t>(x)];
  return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

// A run-length form of one row. lengths[i] is the pixel count of the run whose value is values[i],
// and neighbouring runs always differ in value.
struct Runs {
  std::vector<int> values;  // the value of each run, left to right
  std::vector<int> lengths;
};
template <class Pixel>
Runs RunsOf(int width, Pixel pixel) {
  Runs r;
  for (int x = 0; x < width; ++x) {
    const int v = static_cast<int>(pixel(x));
    if (r.values.empty() || r.values.back() != v) {
      r.values.push_back(v);
      r.lengths.push_back(0);
    }
    ++r.lengths.back();
  }
  return r;
}
// Counts runs, not pixels, with the given value, which is how the tests count lenticules.
int CountOf(const Runs& r, int value) {
  int n = 0;
  for (int v : r.values) n += v == value;
  return n;
}

class LineScreenTestFile : public ::testing::Test {
 protected:
  // 300 dpi, 4 inches (1200 pixels): the three label boxes at 0, 450 and 900
  // leave two gaps between them.
  void SetUp() override {
    test_.startLineScreen = 60;
    test_.accuracyDivisor = 10;
    options_.width = 4;
    options_.resolution = 300;
  }
  // Returns 0 when the file is written and 1 on a failure or a cancel. An empty name makes the
  // platform ask for one through a save dialog.
  int Write(const std::string& name) {
    return WriteTestFile(platform_, platform::Owner{}, test_, options_, Defaults(), name);
  }

  TempFolder folder_;
  platform::ScriptedPlatform platform_;
  LineScreenTest test_;
  TestFileOptions options_;
};

TEST_F(LineScreenTestFile, FourBitFileHasThePaletteLabelsAndOneBlackPerLenticule) {
  const std::string path = folder_ / "test.tif";
  ASSERT_EQ(Write(path), 0);
  EXPECT_TRUE(platform_.messages().empty());
  auto t = ReadTiff(path);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width, 1200u);
  // Eleven strips of 225 rows each: a 75-row label, then 75 doublet and 75 triplet rows, which is
  // the half-inch default split between both bands at 300.
  EXPECT_EQ(t->height, 11u * 225u);
  EXPECT_EQ(t->bitsPerSample, 4);
  EXPECT_EQ(t->photometric, PHOTOMETRIC_PALETTE);
  EXPECT_FLOAT_EQ(t->xResolution, 300);
  EXPECT_FLOAT_EQ(t->yResolution, 300);
  // The record takes its sizes from the working settings (Defaults), not from the 4-inch file
  // width, and its number is the file resolution.
  EXPECT_EQ(t->artist, "PRINT TEST: LPI=300 X=8inch Y=10inch VERT");
  ASSERT_TRUE(t->hasColourMap);
  // Index 0 is white, 1 black and 2 red; from index 3 on, even indices are white and odd ones
  // black.
  for (int i = 0; i < 16; ++i) {
    const std::uint16_t white =
        i == 0 || (i >= 3 && i % 2 == 0) || i == 2 ? 65535 : 0;  // 255 × 257
    EXPECT_EQ(t->red[i], white) << i;
    EXPECT_EQ(t->green[i], i == 2 ? 0 : white) << i;
    EXPECT_EQ(t->blue[i], i == 2 ? 0 : white) << i;
  }

  // Strip 0's doublet as the integer rule gives it: K = 487, M = 1216, so
  // columns 0-2 are black (h = 0) and column 3 is white (h = 1).
  EXPECT_EQ(IndexAt(*t, 0, 75), 1);
  EXPECT_EQ(IndexAt(*t, 2, 75), 1);
  EXPECT_EQ(IndexAt(*t, 3, 75), 0);

  std::vector<bool> previousInk;
  for (int s = 0; s < kStripCount; ++s) {
    const int top = s * 225;
    // The lenticules across the file are its width in inches (1200 ÷ 300 = 4) times the strip's
    // line screen.
    const double lenticules = 1200.0 * StripLineScreen(test_, s) / 300.0;
    SCOPED_TRACE("strip " + std::to_string(s));

    // Label band: white between the boxes, the same ink in all three boxes,
    // and ink that changes from strip to strip with the label.
    std::vector<bool> ink;
    for (int y = top; y < top + 75; ++y) {
      // These two spans are the gaps between the label boxes, and they must stay pure white.
      for (int x = 300; x < 450; ++x) ASSERT_EQ(IndexAt(*t, x, y), 0);
      for (int x = 750; x < 900; ++x) ASSERT_EQ(IndexAt(*t, x, y), 0);
      for (int x = 0; x < 300; ++x) {
        const int left = IndexAt(*t, x, y);
        ASSERT_TRUE(left == 0 || left == 1);
        ASSERT_EQ(IndexAt(*t, 450 + x, y), left);
        ASSERT_EQ(IndexAt(*t, 900 + x, y), left);
        ink.push_back(left == 1);
      }
    }
    // Over 50 inked pixels shows that a label was really drawn, and a comparison with the previous
    // strip shows that each strip's label is its own.
    EXPECT_GT(std::count(ink.begin(), ink.end(), true), 50);
    EXPECT_NE(ink, previousInk);
    previousInk = ink;

    // Doublet: indices 0 and 1 only, starting black, one black run per lenticule.
    const Runs doublet = RunsOf(1200, [&](int x) { return IndexAt(*t, x, top + 75); });
    EXPECT_EQ(doublet.values.front(), 1);
    EXPECT_EQ(CountOf(doublet, 0) + CountOf(doublet, 1), static_cast<int>(doublet.values.size()));
    // The black runs, one per lenticule, may differ from the true lenticule count by at most one,
    // because a partial lenticule can fall at the right edge.
    EXPECT_LE(std::abs(CountOf(doublet, 1) - lenticules), 1.0);
    // Every row of the band is the same row.
    for (int y = top + 76; y < top + 150; ++y) ASSERT_EQ(t->rows[y], t->rows[top + 75]);

    // Triplet: black, white, red in that order, once per lenticule.
    const Runs triplet = RunsOf(1200, [&](int x) { return IndexAt(*t, x, top + 150); });
    EXPECT_EQ(triplet.values.front(), 1);
    for (std::size_t i = 1; i < triplet.values.size(); ++i) {
      const int from = triplet.values[i - 1], to = triplet.values[i];
      // Any step out of black, white, red order fails, which also rules out indices other than 0,
      // 1 and 2.
      ASSERT_TRUE((from == 1 && to == 0) || (from == 0 && to == 2) || (from == 2 && to == 1))
          << from << " -> " << to << " at run " << i;
    }
    EXPECT_LE(std::abs(CountOf(triplet, 2) - lenticules), 1.0);
    for (int y = top + 151; y < top + 225; ++y) ASSERT_EQ(t->rows[y], t->rows[top + 150]);
  }

  // Progress: window 156, bar 1151 from 0 to 32, every step once and in order.
  std::vector<int> positions;
  bool opened = false, ranged = false;
  for (const platform::ProgressEvent& e : platform_.progress()) {
    if (e.kind == platform::ProgressEvent::Kind::kOpen)
      opened = e.layoutId == kGeneratingFileLayoutId;
    if (e.kind == platform::ProgressEvent::Kind::kRange) {
      ranged = e.controlId == kGeneratingFileBarId && e.low == 0 && e.high == 32;
    }
    if (e.kind == platform::ProgressEvent::Kind::kPosition) positions.push_back(e.low);
  }
  EXPECT_TRUE(opened);
  EXPECT_TRUE(ranged);
  // Every step from 0 to 32 exactly once and in order.
  std::vector<int> expected(33);
  for (int i = 0; i <= 32; ++i) expected[i] = i;
  EXPECT_EQ(positions, expected);
  EXPECT_EQ(platform_.progress().back().kind, platform::ProgressEvent::Kind::kClose);
}

TEST_F(LineScreenTestFile, TwentyFourBitTripletWithRedAndWithWhite) {
  options_.twentyFourBit = true;
  test_.bands = TestBands::kTriplet;
  const std::string red = folder_ / "red.tif";
  ASSERT_EQ(Write(red), 0);
  // The same test and options are written again with only the flag changed, so the two files can
  // be compared pixel by pixel.
  test_.whiteInsteadOfRed = true;
  const std::string white = folder_ / "white.tif";
  ASSERT_EQ(Write(white), 0);

  auto r = ReadTiff(red);
  auto w = ReadTiff(white);
  ASSERT_TRUE(r && w);
  EXPECT_EQ(r->bitsPerSample, 8);
  EXPECT_EQ(r->samplesPerPixel, 3);
  EXPECT_EQ(r->photometric, PHOTOMETRIC_RGB);
  // Just the triplet: a quarter-inch label and a half-inch band.
  ASSERT_EQ(r->height, 11u * (75u + 150u));

  for (int s : {0, 5, 10}) {
    // With only the triplet, a strip is a 75-row label and a 150-row band, so row 149 of the band
    // is the strip's last row.
    const int row = s * 225 + 75 + 149;  // the band's last row
    const double lenticules = 1200.0 * StripLineScreen(test_, s) / 300.0;
    const Runs withRed = RunsOf(1200, [&](int x) { return RgbAt(*r, x, row); });
    for (std::size_t i = 1; i < withRed.values.size(); ++i) {
      const std::uint32_t from = withRed.values[i - 1], to = withRed.values[i];
      ASSERT_TRUE((from == 0 && to == 0xFFFFFF) || (from == 0xFFFFFF && to == 0xFF0000) ||
                  (from == 0xFF0000 && to == 0))
          << std::hex << from << " -> " << to;
    }
    EXPECT_LE(std::abs(CountOf(withRed, 0xFF0000) - lenticules), 1.0);

    // White in place of red: the same pattern with the red part white, so
    // each lenticule shows black, white, white.
    for (int x = 0; x < 1200; ++x) {
      const std::uint32_t v = RgbAt(*r, x, row);
      // Every red pixel of the first file must be white in the second, and every other pixel must
      // be the same.
      ASSERT_EQ(RgbAt(*w, x, row), v == 0xFF0000 ? 0xFFFFFFu : v) << x;
    }
    const Runs withWhite = RunsOf(1200, [&](int x) { return RgbAt(*w, x, row); });
    EXPECT_LE(std::abs(CountOf(withWhite, 0) - lenticules), 1.0);
  }
  // Labels of a 24-bit file are black on white too.
  for (int x = 0; x < 1200; ++x) {
    // Row 40 lies inside strip 0's label band, rows 0 to 74.
    const std::uint32_t v = RgbAt(*r, x, 40);
    ASSERT_TRUE(v == 0 || v == 0xFFFFFF);
  }
}

// Cancelling the save dialog returns 1 but shows no message, and it writes nothing after the
// single file request.
TEST_F(LineScreenTestFile, CancelledSaveDialogEndsSilently) {
  platform_.Answer(platform::Cancelled{});
  EXPECT_EQ(Write(""), 1);
  EXPECT_TRUE(platform_.messages().empty());
  EXPECT_EQ(platform_.fileRequests().size(), 1u);
  EXPECT_TRUE(folder_.Entries().empty());
}

TEST_F(LineScreenTestFile, SaveDialogNameIsUsed) {
  const std::string path = folder_ / "chosen.tif";
  platform_.Answer(platform::FileAnswer{{path}});
  EXPECT_EQ(Write(""), 0);
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"chosen.tif"});
}

// Both failures return 1 and show the same error, once each.
TEST_F(LineScreenTestFile, FailuresSayErrorCreatingFile) {
  // A folder that does not exist.
  EXPECT_EQ(Write(folder_ / "missing/test.tif"), 1);
  // Numbers that make no picture are refused before a name is asked for.
  test_.startLineScreen = 0;
  EXPECT_EQ(Write(""), 1);
  // The refusal comes before any save dialog, so the platform was never asked for a file.
  EXPECT_TRUE(platform_.fileRequests().empty());
  ASSERT_EQ(platform_.messages().size(), 2u);
  for (const platform::Message& m : platform_.messages()) {
    EXPECT_EQ(m.text, "Error creating file, out of memory!");
    EXPECT_EQ(m.caption, "Error!");
    EXPECT_EQ(m.flags, platform::kErrorOk);
  }
  EXPECT_TRUE(folder_.Entries().empty());
}

// ---- Text rendering ----------------------------------------------------------------

TEST(PitchTestText, PlatformRendersTextWithASansSerifFace) {
  // RenderText fills a bitmap whose height is the face's line cell, so two strings share a height
  // and only their widths differ.
  platform::ScriptedPlatform platform;
  platform::TextBitmap digits, wider;
  ASSERT_TRUE(platform.RenderText(" 60.1", 50, digits));
  ASSERT_TRUE(platform.RenderText(" 60.12345", 50, wider));
  EXPECT_GT(wider.width, digits.width);
  EXPECT_EQ(digits.height, wider.height);
  // The line cell is about one and a fifth of the em size for a sans face.
  EXPECT_GE(digits.height, 50);
  EXPECT_LE(digits.height, 70);
  // Coverage holds one byte per pixel, row by row, where 0 is no ink and 255 is full ink.
  ASSERT_EQ(digits.coverage.size(), static_cast<std::size_t>(digits.width) * digits.height);
  int full = 0;
  for (std::uint8_t c : digits.coverage) full += c == 255;
  EXPECT_GT(full, 100);
  // The leading blank leaves the first columns empty.
  for (int y = 0; y < digits.height; ++y) {
    EXPECT_EQ(digits.coverage[static_cast<std::size_t>(y) * digits.width], 0);
  }
  platform::TextBitmap none;
  // A size of 0 fails and leaves the coverage empty.
  EXPECT_FALSE(platform.RenderText("x", 0, none));
  EXPECT_TRUE(none.coverage.empty());
}

}  // namespace
}  // namespace vexa::print
