// SPDX-License-Identifier: GPL-3.0-or-later
// The line screen (pitch) test: eleven labelled strips whose line screens rise
// in equal steps, each with a black-white band of two sub-columns per
// lenticule and a black-white-red band of three. A lens laid over the print
// looks uniform over the strip that matches its real pitch on that printer.
// This is the arithmetic shared by the dialog, the printed page and the file,
// and the file variant itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/process_settings.h"
#include "platform/platform.h"

namespace vexa::print {

/// Strips in every test; strip 0 is at the top.
inline constexpr int kStripCount = 11;

/// Layout of the "Generating File" progress window and its bar; the bar
/// runs 0 to 32 (three steps a strip, the last strip ending at 32).
inline constexpr int kGeneratingFileLayoutId = 156;
inline constexpr int kGeneratingFileBarId = 1151;
inline constexpr int kGeneratingFileBarHigh = 32;

/// "Height of Strips (inches)": the height of a strip's pattern part.
enum class StripHeight { kHalfInch, kOneInch, kTwoInches, kFourInches };

/// "Test Strip Options": which bands a strip carries.
enum class TestBands {
  kBoth,     ///< "&Both Doublet Triplet": each gets half the strip height
  kDoublet,  ///< "Just &Doublet"
  kTriplet,  ///< "Just &Triplet"
};

/// "Print Accuracy": the step between strips, 1 ÷ AccuracyDivisor().
enum class Accuracy { kOne, kTenth, kHundredth, kThousandth };

/// 1, 10, 100 or 1000.
int AccuracyDivisor(Accuracy accuracy);

/// The test as the dialog hands it over. Row counts are device rows, filled
/// by ComputeStripRows().
struct LineScreenTest {
  /// Line screen of strip 0: lines per inch, or per cm when `perCentimetre`.
  double startLineScreen = 0;
  bool perCentimetre = false;
  int accuracyDivisor = 100;  ///< the step between strips is 1 ÷ this
  StripHeight stripHeight = StripHeight::kHalfInch;
  TestBands bands = TestBands::kBoth;
  bool whiteInsteadOfRed = false;  ///< the triplet's third part white instead of red

  int labelRows = 0;    ///< the label band: a quarter inch
  int doubletRows = 0;  ///< the black-white band
  int tripletRows = 0;  ///< the black-white-red band
  int stripRows = 0;    ///< the sum of the three
};

/// The line screens are typed and labelled per cm: metric units with the
/// line screen not kept in inches.
bool PerCentimetre(const core::ProcessSettings& working);

/// The start the dialog offers: the working line screen, converted to lines
/// per inch when the units are cm but the line screen is kept per inch.
double InitialStartLineScreen(const core::ProcessSettings& working);

/// A number typed into the dialog, read as scanf's "%lg" reads it; text that
/// does not begin with a number gives `previous`.
double ReadNumber(std::string_view text, double previous);

/// Line screen of strip `s` (0..10): start + s ÷ accuracyDivisor, in the
/// test's own unit.
double StripLineScreen(const LineScreenTest& test, int s);

/// Converts the test's line screens to lines per inch: 2.54 per cm, else 1.
double LinesPerInchFactor(const LineScreenTest& test);

/// The label of a strip: a blank, then "%g" of its line screen (" 60.1").
std::string StripLabel(double lineScreen);

/// Fills the row counts of `test` for `rowsPerInch` device rows per inch
/// (integer divisions): a quarter-inch label, and the chosen strip height
/// split equally between the bands, or given whole to the only band.
void ComputeStripRows(int rowsPerInch, LineScreenTest& test);

/// What the file variant is written with beyond the test.
struct TestFileOptions {
  double width = 7.5;          ///< as typed: inches, or cm when the units are cm
  int resolution = 600;        ///< dots per inch, both axes (300, 600, 1200 or 2400)
  bool twentyFourBit = false;  ///< 24-bit RGB; else 4-bit with the test palette
};

/// The sizes of a test file.
struct TestFileGeometry {
  double widthInches = 0;   ///< the typed width in inches, at least 2.5
  std::int32_t width = 0;   ///< pixels
  std::int32_t height = 0;  ///< rows: eleven strips
  /// Half lenticules across the width at the highest line screen.
  std::int64_t n = 0;
  std::int64_t k = 0;  ///< n − 1: the index range the patterns are scaled to
};

/// The sizes of the file for `test` (rows already computed for the
/// resolution) with `metricUnits` deciding whether the width is in cm.
/// nullopt when the numbers cannot make a picture: not finite, beyond 32-bit
/// sizes, no rows, or a pattern divisor (PatternDivisor) below 1 at any strip.
std::optional<TestFileGeometry> ComputeTestFileGeometry(const LineScreenTest& test,
                                                        const TestFileOptions& options,
                                                        bool metricUnits);

/// M of strip `s`: floor(K × d ÷ (2 × f × L(s)) + 0.4999) − 1; a column x
/// shows half lenticule floor(x × K ÷ M) of the doublet. nullopt when the
/// value is not finite or beyond 32 bits.
std::optional<std::int64_t> PatternDivisor(const LineScreenTest& test,
                                           const TestFileGeometry& geometry, int resolution, int s);

/// The processing record of a test file: "PRINT TEST: LPI=%g X=%g%s Y=%g%s
/// VERT" with the resolution after LPI (LPCM with metric units) and the
/// working output size with its unit word, texts from the catalogue.
std::string TestRecord(int resolution, const core::ProcessSettings& working);

/// Catalogue ids of the failure message: "Error creating file, out of
/// memory!" / "Error!".
inline constexpr int kCreateFileErrorId = 41;
inline constexpr int kCreateFileCaptionId = 40;

/// Writes the test as a TIFF file: row counts computed for the resolution,
/// then strip by strip (label band, doublet band, triplet band) through the
/// direct output, under the "Generating File" progress window. An empty
/// `fileName` asks with the save dialog; Cancel returns 1 with nothing said.
/// Numbers that make no picture, a file that cannot be created, written or
/// finished: message 41/40, no file left, result 1. Result 0 when written.
/// Reads `working` only (record, units, compression).
int WriteTestFile(platform::Platform& platform, platform::Owner owner, LineScreenTest& test,
                  const TestFileOptions& options, const core::ProcessSettings& working,
                  const std::string& fileName);

}  // namespace vexa::print
