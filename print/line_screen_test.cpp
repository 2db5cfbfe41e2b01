// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/line_screen_test.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "base/pixel_math.h"
#include "image/output_tiff.h"
#include "platform/messages.h"
#include "resources/text_services.h"

namespace vexa::print {
namespace {

// Typed widths below this are raised to it in ComputeTestFileGeometry.
constexpr double kMinimumWidthInches = 2.5;

// Catalogue texts of the record.
constexpr int kUnitCmId = 43;    // "cm"
constexpr int kUnitInchId = 44;  // "inch"
constexpr int kLpcmId = 45;      // "LPCM"
constexpr int kLpiId = 46;       // "LPI"

// Palette indices of the 4-bit file: white, black, red, then black and white
// alternating, so a reader that ignores the map still sees 0 as paper.
constexpr int kWhiteIndex = 0;
// These indices match the first three entries that TestPalette builds.
constexpr int kBlackIndex = 1;
constexpr int kRedIndex = 2;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Makes two passes over the arguments. The first vsnprintf, on a copy of the list because
// formatting consumes it, only measures the text. The second writes into the resized string, where
// size() + 1 leaves room for the terminator that std::string keeps. A zero or negative length
// gives an empty string.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length));
    std::vsnprintf(text.data(), text.size() + 1, format, args);
  }
  va_end(args);
  return text;
}

std::vector<image::PackedColour> TestPalette() {
  std::vector<image::PackedColour> palette = {image::PackRgb(255, 255, 255),
                                              image::PackRgb(0, 0, 0), image::PackRgb(255, 0, 0)};
  // Fills the 4-bit file's 16 entries: even indices from 4 are white, odd ones black.
  for (int i = 3; i < 16; ++i) {
    palette.push_back(i % 2 == 0 ? image::PackRgb(255, 255, 255) : image::PackRgb(0, 0, 0));
  }
  return palette;
}

// The three colours as the row takes them: palette indices in a 4-bit file,
// packed RGB in a 24-bit one.
struct Colours {
  image::PackedColour black, white, third;
};

Colours ColoursFor(bool twentyFourBit, bool whiteInsteadOfRed) {
  Colours c;
  if (twentyFourBit) {
    c.black = image::PackRgb(0, 0, 0);
    c.white = image::PackRgb(255, 255, 255);
    c.third = whiteInsteadOfRed ? c.white : image::PackRgb(255, 0, 0);
  } else {
    c.black = kBlackIndex;
    c.white = kWhiteIndex;
    c.third = whiteInsteadOfRed ? kWhiteIndex : kRedIndex;
  }
  return c;
}

// Always returns 1, so callers can return its result directly as their own failure result.
int ReportFailure(platform::Platform& platform, platform::Owner owner) {
  platform::ShowMessage(platform, owner, kCreateFileErrorId, kCreateFileCaptionId,
                        platform::kErrorOk);
  return 1;
}

// Ink of the label bitmap: the text drawn into a one-bit bitmap the width of
// the box, centred, from the top. Coverage of half or more counts as ink.
std::vector<bool> LabelInk(platform::Platform& platform, const std::string& text, int boxWidth,
                           int rows, int characterHeight) {
  // The ink is boxWidth × rows in row-major order. Text rows below the rendered height stay blank,
  // and text wider than the box is clipped on both sides.
  std::vector<bool> ink(static_cast<std::size_t>(boxWidth) * rows, false);
  platform::TextBitmap bitmap;
  // Without a face the band stays blank: the strips still run from the start
  // value down, so the test remains readable by counting.
  if (!platform.RenderText(text, characterHeight, bitmap)) return ink;
  // For example, a 200-pixel-wide label in a 600-pixel box starts at column 200. A label wider
  // than the box gives a negative start.
  const int left = (boxWidth - bitmap.width) / 2;
  for (int y = 0; y < rows && y < bitmap.height; ++y) {
    for (int bx = 0; bx < bitmap.width; ++bx) {
      const int x = left + bx;
      if (x < 0 || x >= boxWidth) continue;
      if (bitmap.coverage[static_cast<std::size_t>(y) * bitmap.width + bx] >= 128) {
        ink[static_cast<std::size_t>(y) * boxWidth + x] = true;
      }
    }
  }
  return ink;
}

}  // namespace

int AccuracyDivisor(Accuracy accuracy) {
  switch (accuracy) {
    case Accuracy::kOne:
      return 1;
    case Accuracy::kTenth:
      return 10;
    case Accuracy::kHundredth:
      return 100;
    case Accuracy::kThousandth:
      return 1000;
  }
  // Reached only by a value outside the four enumerators.
  return 100;
}

bool PerCentimetre(const core::ProcessSettings& working) {
  return working.metricUnits && !working.lineScreenInInches;
}

double InitialStartLineScreen(const core::ProcessSettings& working) {
  if (working.metricUnits && working.lineScreenInInches) {
    return working.lineScreen * vexa::kCmPerInch;
  }
  return working.lineScreen;
}

double ReadNumber(std::string_view text, double previous) {
  // The copy supplies the terminating zero that sscanf needs and a string_view need not have.
  const std::string copy(text);
  double value = 0;
  return std::sscanf(copy.c_str(), "%lg", &value) == 1 ? value : previous;
}

double StripLineScreen(const LineScreenTest& test, int s) {
  // For example, a start of 60 with divisor 100 gives 60.1 at strip 10.
  return test.startLineScreen + static_cast<double>(s) / test.accuracyDivisor;
}

double LinesPerInchFactor(const LineScreenTest& test) {
  return test.perCentimetre ? vexa::kCmPerInch : 1.0;
}

std::string StripLabel(double lineScreen) {
  return Format(" %g", lineScreen);
}

void ComputeStripRows(int rowsPerInch, LineScreenTest& test) {
  const int r = rowsPerInch;
  test.labelRows = r / 4;
  // b is twice the pattern height. For example, at 600 rows per inch with kOneInch and kBoth:
  // labelRows is 150, b is 1200, each band gets 300 rows, and stripRows is 750, which is a quarter
  // inch plus one inch.
  int b = r;
  switch (test.stripHeight) {
    case StripHeight::kHalfInch:
      b = r;
      break;
    case StripHeight::kOneInch:
      b = 2 * r;
      break;
    case StripHeight::kTwoInches:
      b = 4 * r;
      break;
    case StripHeight::kFourInches:
      b = 8 * r;
      break;
  }
  switch (test.bands) {
    case TestBands::kBoth:
      test.doubletRows = test.tripletRows = b / 4;
      break;
    case TestBands::kDoublet:
      test.doubletRows = b / 2;
      test.tripletRows = 0;
      break;
    case TestBands::kTriplet:
      test.tripletRows = b / 2;
      test.doubletRows = 0;
      break;
  }
  test.stripRows = test.labelRows + test.doubletRows + test.tripletRows;
}

std::optional<TestFileGeometry> ComputeTestFileGeometry(const LineScreenTest& test,
                                                        const TestFileOptions& options,
                                                        bool metricUnits) {
  TestFileGeometry g;
  const double d = options.resolution;
  // Checked first, so that later divisions and the height never work with zero rows or a zero
  // divisor.
  if (options.resolution < 1 || test.accuracyDivisor < 1 || test.stripRows < 1) {
    return std::nullopt;
  }
  g.widthInches = metricUnits ? options.width * vexa::kInchPerCm : options.width;
  if (g.widthInches < kMinimumWidthInches) g.widthInches = kMinimumWidthInches;

  const auto width = vexa::CheckedPixelSize(d * g.widthInches);
  const auto height = vexa::CheckedPixelSize(static_cast<double>(kStripCount) * test.stripRows);
  const double highest = StripLineScreen(test, kStripCount - 1);
  // n is the number of half lenticules across the width at the highest line screen, counting two
  // per lenticule.
  const auto n = vexa::CheckedPixelSize(2 * highest * LinesPerInchFactor(test) * g.widthInches);
  if (!width || !height || !n || *width < 1 || *height < 1 || *n < 1) return std::nullopt;
  g.width = static_cast<std::int32_t>(*width);
  g.height = static_cast<std::int32_t>(*height);
  g.n = *n;
  g.k = *n - 1;
  // Every strip's divisor is checked here, so WriteTestFile may dereference PatternDivisor without
  // testing it.
  for (int s = 0; s < kStripCount; ++s) {
    const auto m = PatternDivisor(test, g, options.resolution, s);
    if (!m || *m < 1) return std::nullopt;
  }
  return g;
}

std::optional<std::int64_t> PatternDivisor(const LineScreenTest& test,
                                           const TestFileGeometry& geometry, int resolution,
                                           int s) {
  const double lineScreen = StripLineScreen(test, s);
  // For example, K = 900 at 600 dpi and 60 lines per inch: 900 × 600 / 120 = 4500, so M = 4499.
  // Then x × 900 / 4499 changes parity about every 5 columns, and one black-white pair spans 600 /
  // 60 = 10 pixels.
  const auto size = vexa::CheckedPixelSize(static_cast<double>(geometry.k) * resolution /
                                           (2 * LinesPerInchFactor(test) * lineScreen));
  if (!size) return std::nullopt;
  return *size - 1;
}

std::string TestRecord(int resolution, const core::ProcessSettings& working) {
  const std::string key = resources::LoadText(working.metricUnits ? kLpcmId : kLpiId);
  const std::string unit = resources::LoadText(working.metricUnits ? kUnitCmId : kUnitInchId);
  // The number after LPI is the resolution and X and Y the working output
  // size, not the test's: files made before keep being read this way.
  return Format("PRINT TEST: %s=%g X=%g%s Y=%g%s VERT", key.c_str(),
                static_cast<double>(resolution), working.outputWidth, unit.c_str(),
                working.outputHeight, unit.c_str());
}

int WriteTestFile(platform::Platform& platform, platform::Owner owner, LineScreenTest& test,
                  const TestFileOptions& options, const core::ProcessSettings& working,
                  const std::string& fileName) {
  const int d = options.resolution;
  // Must run before the geometry, which reads stripRows.
  ComputeStripRows(d, test);
  const std::optional<TestFileGeometry> geometry =
      ComputeTestFileGeometry(test, options, working.metricUnits != 0);
  if (!geometry) return ReportFailure(platform, owner);
  const TestFileGeometry& g = *geometry;

  image::OutputFormat format;
  format.bits = options.twentyFourBit ? 24 : 4;
  format.width = g.width;
  format.height = g.height;
  if (!options.twentyFourBit) format.palette = TestPalette();
  format.xResolution = format.yResolution = d;
  format.record = TestRecord(d, working);
  format.compression = working.noCompression == 0;

  image::OutputTiff output;
  // failed() tells a refusal of the file apart from the user cancelling the dialog.
  if (output.Open(platform, owner, fileName, format) != 0) {
    if (!output.failed()) return 1;  // the save dialog was cancelled
    return ReportFailure(platform, owner);
  }

  std::unique_ptr<platform::ProgressWindow> progress =
      platform.OpenProgress(owner, kGeneratingFileLayoutId);
  progress->SetRange(kGeneratingFileBarId, 0, kGeneratingFileBarHigh);

  const Colours colours = ColoursFor(options.twentyFourBit, test.whiteInsteadOfRed);
  const int width = g.width;
  const int boxWidth = d;
  // For example, with width 4500 at d = 600, the boxes start at 0, 1950 and 3900.
  const int centreBox = width / 2 - d / 2;
  const int rightBox = width - d;
  // Scaling by 3K/2 instead of K makes the triplet's three parts occupy the span of the doublet's
  // two.
  const std::int64_t k3 = 3 * g.k / 2;
  const auto fillWhite = [&] {
    for (int x = 0; x < width; ++x) output.SetPixel(x, colours.white);
  };
  const auto writeRow = [&] { return output.WriteRow() == 0; };

  bool written = true;
  for (int s = 0; s < kStripCount && written; ++s) {
    // The positions c − 2, c − 1 and c mark the three bands. Strip 10 ends at 32, which is
    // kGeneratingFileBarHigh.
    const int c = 2 + 3 * s;
    progress->SetPosition(kGeneratingFileBarId, c - 2);

    // Label band: the same label in a box at the left, the centre and the
    // right, so the lens can be checked across the whole width.
    const double lineScreen = StripLineScreen(test, s);
    const std::vector<bool> ink = LabelInk(platform, StripLabel(lineScreen), boxWidth,
                                           test.labelRows, test.labelRows * 2 / 3);
    for (int y = 0; y < test.labelRows && written; ++y) {
      fillWhite();
      for (int x = 0; x < boxWidth; ++x) {
        const image::PackedColour pixel =
            ink[static_cast<std::size_t>(y) * boxWidth + x] ? colours.black : colours.white;
        for (int at : {x, centreBox + x, x + rightBox}) {
          // The bounds test drops any part of a box that would fall outside the picture.
          if (at >= 0 && at < width) output.SetPixel(at, pixel);
        }
      }
      written = writeRow();
    }

    // Both bands scale the column to the half lenticules of the widest
    // strip; M makes one black-white pair span d ÷ (f × L(s)) pixels.
    const std::int64_t m = *PatternDivisor(test, g, d, s);
    progress->SetPosition(kGeneratingFileBarId, c - 1);
    if (test.doubletRows > 0) {
      for (int x = 0; x < width; ++x) {
        // Even half lenticules are black and odd ones white. The row is filled once and then
        // written doubletRows times.
        const std::int64_t h = x * g.k / m;
        output.SetPixel(x, h % 2 != 0 ? colours.white : colours.black);
      }
      for (int y = 0; y < test.doubletRows && written; ++y) written = writeRow();
    }

    progress->SetPosition(kGeneratingFileBarId, c);
    if (test.tripletRows > 0) {
      for (int x = 0; x < width; ++x) {
        // Part 0 is black, part 1 white and part 2 the third colour (red, or white when
        // whiteInsteadOfRed).
        const std::int64_t h = x * k3 / m;
        const std::int64_t part = h % 3;
        output.SetPixel(x, part == 0 ? colours.black : part == 1 ? colours.white : colours.third);
      }
      for (int y = 0; y < test.tripletRows && written; ++y) written = writeRow();
    }
  }
  // The progress window is closed before Close runs and before any failure message appears.
  progress.reset();
  if (!written || output.Close() != 0) return ReportFailure(platform, owner);
  return 0;
}

}  // namespace vexa::print
