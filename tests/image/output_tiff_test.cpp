// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/output_tiff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/scripted/scripted_platform.h"
#include "tests/image/tiff_probe.h"
#include "tests/support/small_disk.h"

namespace vexa::image {
namespace {

using testing::ReadTiff;
using testing::TempFolder;

// ---- Rules ------------------------------------------------------------------------

struct StripCase {
  // Checks the TIFF output writer: the pure rules for rows per strip, resolutions and the choice
  // of BigTIFF, a libtiff round trip of every supported depth, and how output files are created,
  // replaced or left absent. The round trip writes a known pattern with SetPixel and WriteRow one
  // row at a time, closes, then reads the file back with ReadTiff and compares tags and scanlines
  // byte for byte. The file tests follow an order of calls, Open, then one WriteRow per row up to
  // the height, then Close or CloseInto, and check that any break in that order leaves the folder
  // as it was.
  std::int64_t width;
  int bits;
  std::uint32_t rows;
};

class OutputTiffRowsPerStrip : public ::testing::TestWithParam<StripCase> {};

TEST_P(OutputTiffRowsPerStrip, KeepsStripsNearEightKilobytes) {
  EXPECT_EQ(RowsPerStrip(GetParam().width, GetParam().bits), GetParam().rows);
}

// Each case's comment traces it: 8192 divided by S gives the first number, and adding 7 then
// rounding down to a multiple of 8 gives the count, e.g. 8192 / 300 = 27, 27 + 7 = 34, rounded
// down to 32; the widest case reaches 0 and is raised to the minimum of 8.
INSTANTIATE_TEST_SUITE_P(Examples, OutputTiffRowsPerStrip,
                         ::testing::Values(StripCase{1000, 24, 8},  // S 3000: 2 + 7 -> 8
                                           StripCase{100, 24, 32},  // S 300: 27 + 7 -> 32
                                           StripCase{100, 8, 88},   // S 100: 81 + 7 -> 88
                                           StripCase{1, 1, 4096},   // S 2: 4096 + 7 -> 4096
                                           StripCase{9, 4,
                                                     1368},  // S (36+15)/8 = 6: 1365 + 7 -> 1368
                                           StripCase{10000, 32, 8}  // 0 + 7 -> 0, at least 8
                                           ),
                         [](const auto& info) {
                           // Names such as 1000x24; each width and depth pair occurs only once, so
                           // the names stay unique.
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.bits);
                         });

// One set of arguments for ResolveResolutions and the x and y it must return; name becomes the
// test name.
struct ResolutionCase {
  const char* name;
  double xArgument, yArgument;
  bool resample;
  double resamplePpi;
  bool metric;
  double x, y;
};

class OutputTiffResolution : public ::testing::TestWithParam<ResolutionCase> {};

// boost 3, line screen 20 across and 25 along.
TEST_P(OutputTiffResolution, DerivesNegativeArgumentsOnly) {
  const ResolutionCase& c = GetParam();
  // With boost 3, a negative argument −k becomes k × 3 × line screen when not resampling, so
  // FromLineScreens gives 2 × 3 × 20 = 120 across and 1 × 3 × 25 = 75 along; metric multiplies by
  // 2.54, and with resampling each negative takes the resampling figure instead, while zero and
  // positive arguments come back unchanged.
  Resolutions r =
      ResolveResolutions(c.xArgument, c.yArgument, c.resample, c.resamplePpi, c.metric, 3, 20, 25);
  EXPECT_DOUBLE_EQ(r.x, c.x);
  EXPECT_DOUBLE_EQ(r.y, c.y);
}

// MixedArguments shows each axis is resolved on its own: 72 stays, while −1 with resampling takes
// 300, not multiplied by 2.54 because metric is off.
INSTANTIATE_TEST_SUITE_P(
    Rules, OutputTiffResolution,
    ::testing::Values(
        ResolutionCase{"Unchanged", 300, 0, true, 99, true, 300, 0},
        ResolutionCase{"FromLineScreens", -2, -1, false, 99, false, 120, 75},
        ResolutionCase{"FromLineScreensMetric", -2, -1, false, 99, true, 120 * 2.54, 75 * 2.54},
        ResolutionCase{"FromResampling", -2, -5, true, 118, true, 118 * 2.54, 118 * 2.54},
        ResolutionCase{"MixedArguments", 72, -1, true, 300, false, 72, 300}),
    [](const auto& info) { return std::string(info.param.name); });

// Arguments that are not a number are neither derived nor replaced, so both NaNs come back as NaN.
TEST(OutputTiffResolutionNaN, NotANumberPassesThrough) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Resolutions r = ResolveResolutions(nan, nan, false, 0, false, 2, 30, 30);
  EXPECT_TRUE(std::isnan(r.x));
  EXPECT_TRUE(std::isnan(r.y));
}

// ---- Round trips through libtiff -----------------------------------------------------

constexpr int kWidth = 301;  // odd, and not a whole number of bytes at 1 and 4 bits
constexpr int kHeight = 19;

// The value set at (x, y) for each depth, and the bytes the file must hold for it.
PackedColour Pattern(int bits, int x, int y) {
  // Each depth gets a pattern that changes along both axes, so a swapped, shifted or misordered
  // pixel shows up in the byte comparison; at 1 bit the comparison's bool converts to 0 or 1.
  switch (bits) {
    case 1:
      return (x + y) % 3 == 0;
    case 4:
      return static_cast<PackedColour>((x * 3 + y) & 15);
    case 8:
      return static_cast<PackedColour>((x * 7 + y * 13) & 255);
    case 24:
      // ExpectedScanline takes red from the low byte, green from the next and blue from the third,
      // so the test expects PackRgb to pack its arguments in that order.
      return PackRgb(x & 255, (y * 9) & 255, (x ^ y) & 255);
    default:  // stored yellow, magenta, cyan, black from the low byte up
      return PackedColour(x & 255) | PackedColour(y & 255) << 8 |
             PackedColour((x + y) & 255) << 16 | PackedColour(200) << 24;
  }
}

std::vector<std::uint8_t> ExpectedScanline(int bits, int y) {
  // Rows are rounded up to whole bytes with zero padding: 301 pixels at 1 bit need 38 bytes, the
  // last holding 5 pixels and 3 zero bits, and at 4 bits 151 bytes, the last with a zero low
  // nibble.
  std::vector<std::uint8_t> row(static_cast<std::size_t>((kWidth * bits + 7) / 8), 0);
  for (int x = 0; x < kWidth; ++x) {
    PackedColour v = Pattern(bits, x, y);
    switch (bits) {
      case 1:
        // The leftmost pixel takes the most significant bit, so x = 9 lands in bit 6 of byte 1.
        row[x / 8] |= static_cast<std::uint8_t>(v << (7 - x % 8));
        break;
      case 4:
        // Even pixels fill the high nibble and odd pixels the low one.
        row[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? v << 4 : v);
        break;
      case 8:
        row[x] = static_cast<std::uint8_t>(v);
        break;
      case 24:  // red, green, blue
        row[3 * x] = v & 255;
        row[3 * x + 1] = (v >> 8) & 255;
        row[3 * x + 2] = (v >> 16) & 255;
        break;
      // The packed value keeps yellow lowest, but the file order is cyan, magenta, yellow, black,
      // so the bytes are taken out of order.
      default:  // cyan, magenta, yellow, black
        row[4 * x] = (v >> 16) & 255;
        row[4 * x + 1] = (v >> 8) & 255;
        row[4 * x + 2] = v & 255;
        row[4 * x + 3] = (v >> 24) & 255;
        break;
    }
  }
  return row;
}

// One depth to write and the tags libtiff must read back for it; photometric, samples and
// bitsPerSample are expected results, not inputs.
struct DepthCase {
  int bits;
  bool compression;
  std::uint16_t photometric, samples, bitsPerSample;
  bool palette;  ///< hand a palette to the writer
};

class OutputTiffRoundTrip : public ::testing::TestWithParam<DepthCase> {
 protected:
  TempFolder folder_;
};

TEST_P(OutputTiffRoundTrip, WritesTheTagsAndPixelsOfEveryDepth) {
  const DepthCase& c = GetParam();
  OutputFormat format;
  format.bits = c.bits;
  format.width = kWidth;
  format.height = kHeight;
  format.xResolution = 300;
  format.yResolution = 150;
  // The record text must come back as the Artist tag, and the two resolutions as the X and Y
  // resolution tags.
  format.record = "FINAL: IMAGES=3 BOOST=1 LPI=50 X=2inch Y=1inch LPI=50 VERT SEP=0";
  format.compression = c.compression;
  if (c.palette) {
    // The palette has one entry per possible value, 16 at 4 bits and 256 at 8, so the blue byte i
    // stays below 256 in both.
    for (int i = 0; i < (1 << c.bits); ++i) {
      format.palette.push_back(PackRgb((i * 16) & 255, 255 - i, i));
    }
  }
  const std::string path = folder_ / "out.tif";
  OutputTiff out;
  ASSERT_EQ(out.Open(path, format), 0) << out.lastError();
  // 24 bits use three bytes per pixel, 32 bits use four and are CMYK, and every smaller depth uses
  // one.
  EXPECT_EQ(out.image().bytesPerPixel, c.bits == 24 ? 3u : c.bits == 32 ? 4u : 1u);
  EXPECT_EQ(out.image().isCmyk, c.bits == 32 ? 1u : 0u);
  for (int y = 0; y < kHeight; ++y) {
    // currentRow starts at 0 and advances by one with each successful WriteRow.
    EXPECT_EQ(out.currentRow(), y);
    for (int x = 0; x < kWidth; ++x) out.SetPixel(x, Pattern(c.bits, x, y));
    ASSERT_EQ(out.WriteRow(), 0) << out.lastError();
  }
  ASSERT_EQ(out.Close(), 0) << out.lastError();
  EXPECT_FALSE(out.failed());
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"out.tif"});  // no temporary left

  auto tags = ReadTiff(path);
  ASSERT_TRUE(tags);
  EXPECT_EQ(tags->width, static_cast<std::uint32_t>(kWidth));
  EXPECT_EQ(tags->height, static_cast<std::uint32_t>(kHeight));
  EXPECT_EQ(tags->bitsPerSample, c.bitsPerSample);
  EXPECT_EQ(tags->samplesPerPixel, c.samples);
  EXPECT_EQ(tags->photometric, c.photometric);
  EXPECT_EQ(tags->compression, c.compression ? COMPRESSION_LZW : COMPRESSION_NONE);
  EXPECT_EQ(tags->orientation, ORIENTATION_TOPLEFT);
  EXPECT_EQ(tags->planarConfig, PLANARCONFIG_CONTIG);
  EXPECT_EQ(tags->rowsPerStrip, RowsPerStrip(kWidth, c.bits));
  EXPECT_FLOAT_EQ(tags->xResolution, 300);
  EXPECT_FLOAT_EQ(tags->yResolution, 150);
  EXPECT_FALSE(tags->hasResolutionUnit);
  EXPECT_EQ(tags->software, "Vexa 5.0");
  EXPECT_EQ(tags->artist, format.record);
  // A colour map is expected at 4 and 8 bits even when no palette is given: the uncompressed 8 bit
  // case passes one, while the uncompressed 4 bit case does not and gets the grey ramp.
  EXPECT_EQ(tags->hasColourMap, c.bits == 4 || c.bits == 8);
  if (tags->hasColourMap) {
    for (int i = 0; i < (1 << c.bits); ++i) {
      if (c.palette) {
        // The palette byte × 257: 255 is 65535, which reads back as 255 again.
        EXPECT_EQ(tags->red[i], ((i * 16) & 255) * 257) << i;
        EXPECT_EQ(tags->green[i], (255 - i) * 257) << i;
        EXPECT_EQ(tags->blue[i], i * 257) << i;
      } else {
        // Grey ramps with every value below 256: c.bits 4 gives i × 16, 8 gives i.
        const int grey = c.bits == 4 ? i * 16 : i;
        EXPECT_EQ(tags->red[i], grey) << i;
        EXPECT_EQ(tags->green[i], grey) << i;
        EXPECT_EQ(tags->blue[i], grey) << i;
      }
    }
  }
  // One entry per row, and each must equal the packed pattern, padding bits included.
  ASSERT_EQ(tags->rows.size(), static_cast<std::size_t>(kHeight));
  for (int y = 0; y < kHeight; ++y) ASSERT_EQ(tags->rows[y], ExpectedScanline(c.bits, y)) << y;
}

// Every depth is tried with LZW and without, and the 4 and 8 bit depths each pass a palette in one
// of their two cases.
INSTANTIATE_TEST_SUITE_P(Depths, OutputTiffRoundTrip,
                         ::testing::Values(DepthCase{1, true, PHOTOMETRIC_MINISBLACK, 1, 1, false},
                                           DepthCase{1, false, PHOTOMETRIC_MINISBLACK, 1, 1, false},
                                           DepthCase{4, true, PHOTOMETRIC_PALETTE, 1, 4, true},
                                           DepthCase{4, false, PHOTOMETRIC_PALETTE, 1, 4, false},
                                           DepthCase{8, true, PHOTOMETRIC_MINISBLACK, 1, 8, false},
                                           DepthCase{8, false, PHOTOMETRIC_MINISBLACK, 1, 8, true},
                                           DepthCase{24, true, PHOTOMETRIC_RGB, 3, 8, false},
                                           DepthCase{24, false, PHOTOMETRIC_RGB, 3, 8, false},
                                           DepthCase{32, true, PHOTOMETRIC_SEPARATED, 4, 8, false},
                                           DepthCase{32, false, PHOTOMETRIC_SEPARATED, 4, 8,
                                                     false}),
                         [](const auto& info) {
                           return std::to_string(info.param.bits) + "Bit" +
                                  (info.param.compression ? "Lzw" : "Uncompressed") +
                                  (info.param.palette ? "Palette" : "");
                         });

// ---- BigTIFF -----------------------------------------------------------------------

struct BigCase {
  // A picture size and whether NeedsBigTiff must ask for BigTIFF for it.
  const char* name;
  std::uint64_t width, height;
  int bits;
  bool lzw;
  bool big;
};

class OutputTiffBigTiff : public ::testing::TestWithParam<BigCase> {};

TEST_P(OutputTiffBigTiff, ChosenWhenTheFileCouldPassFourGibibytes) {
  const BigCase& c = GetParam();
  const auto rowsPerStrip = RowsPerStrip(static_cast<std::int64_t>(c.width), c.bits);
  EXPECT_EQ(NeedsBigTiff(c.width, c.height, c.bits, c.lzw, rowsPerStrip, 200), c.big);
}

// At 8 bits a row is the width in bytes: 65536 × 65000 is 4,259,840,000 bytes, under 4 GiB =
// 4,294,967,296, while 65536 × 65535 falls exactly 65536 short; 45000 rows are 2,949,120,000 bytes
// and 43000 rows 2,818,048,000, so the LZW allowance lies between them; a 200000 square at 1 bit
// is 5,000,000,000 bytes and 40000 × 30000 CMYK is 4,800,000,000.
INSTANTIATE_TEST_SUITE_P(
    Sizes, OutputTiffBigTiff,
    ::testing::Values(BigCase{"Small", 1000, 1000, 24, true, false},
                      // 3.97 GiB of rows, with room for tables and tags.
                      BigCase{"JustUnderFourGiB", 65536, 65000, 8, false, false},
                      // 64 KiB short of 4 GiB of rows: the strip tables tip it over.
                      BigCase{"StripTablesTipIt", 65536, 65535, 8, false, true},
                      // 2.75 GiB of rows that LZW could blow up to 4.1 GiB.
                      BigCase{"LzwMayGrow", 65536, 45000, 8, true, true},
                      BigCase{"LzwStillClassic", 65536, 43000, 8, true, false},
                      BigCase{"BilevelPoster", 200000, 200000, 1, false, true},
                      BigCase{"Cmyk", 40000, 30000, 32, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- An output is good or absent ---------------------------------------------------

class OutputTiffFiles : public ::testing::Test {
 protected:
  // A 40 by 30 RGB picture, so every test that completes it must write exactly 30 rows.
  OutputFormat Format() const {
    OutputFormat format;
    format.bits = 24;
    format.width = 40;
    format.height = 30;
    format.xResolution = format.yResolution = 100;
    format.record = "VIEW: IMAGES=2 BOOST=1 LPI=50";
    return format;
  }
  // Writes `rows` rows of a constant colour.
  static int WriteRows(OutputTiff& out, int rows, PackedColour colour) {
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < out.image().width; ++x) out.SetPixel(x, colour);
      if (out.WriteRow() != 0) return 1;
    }
    return 0;
  }
  std::string Contents(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  TempFolder folder_;
};

TEST_F(OutputTiffFiles, ClosingBeforeTheLastRowLeavesNothingBehind) {
  OutputTiff out;
  ASSERT_EQ(out.Open(folder_ / "out.tif", Format()), 0);
  ASSERT_EQ(WriteRows(out, 29, 0x123456), 0);
  EXPECT_TRUE(folder_.Entries().empty());  // the rows go to a file without a name
  // Close refuses an incomplete picture with 1, and the error compares the rows written with the
  // height.
  EXPECT_EQ(out.Close(), 1);
  EXPECT_TRUE(out.failed());
  EXPECT_NE(out.lastError().find("29 of 30"), std::string::npos) << out.lastError();
  EXPECT_TRUE(folder_.Entries().empty());
}

TEST_F(OutputTiffFiles, AWriterDestroyedUnclosedRemovesItsFile) {
  {
    OutputTiff out;
    ASSERT_EQ(out.Open(folder_ / "out.tif", Format()), 0);
    ASSERT_EQ(WriteRows(out, 30, 0x123456), 0);  // complete, but never closed
  }
  // Destroying the writer without Close discards even a complete picture.
  EXPECT_TRUE(folder_.Entries().empty());
}

TEST_F(OutputTiffFiles, AFailedWriteKeepsTheOldFileAndASuccessfulOneReplacesIt) {
  const std::string path = folder_ / "out.tif";
  // A file already at the target path shows whether a failed write leaves it alone.
  std::ofstream(path) << "the previous picture";
  {
    OutputTiff out;
    ASSERT_EQ(out.Open(path, Format()), 0);
    ASSERT_EQ(WriteRows(out, 3, 0), 0);
    // Only 3 of 30 rows were written, so Close fails and the old contents must survive.
    EXPECT_EQ(out.Close(), 1);
  }
  EXPECT_EQ(Contents(path), "the previous picture");
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"out.tif"});

  OutputTiff out;
  ASSERT_EQ(out.Open(path, Format()), 0);
  ASSERT_EQ(WriteRows(out, 30, PackRgb(1, 2, 3)), 0);
  ASSERT_EQ(out.Close(), 0) << out.lastError();
  auto tags = ReadTiff(path);
  ASSERT_TRUE(tags);
  // The first and third bytes of the last row, red 1 and blue 3, show that the new picture
  // replaced the old text.
  EXPECT_EQ(tags->rows.back()[0], 1);
  EXPECT_EQ(tags->rows.back()[2], 3);
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"out.tif"});
}

TEST_F(OutputTiffFiles, APictureThatCouldPassFourGibibytesIsOpenedAsBigTiff) {
  OutputFormat huge = Format();
  // 40000 × 40000 × 3 is 4,800,000,000 bytes, past 4 GiB, so Open must choose BigTIFF before any
  // row is written.
  huge.width = 40000;  // 4.8 GB of RGB rows
  huge.height = 40000;
  OutputTiff big;
  ASSERT_EQ(big.Open(folder_ / "big.tif", huge), 0) << big.lastError();
  EXPECT_TRUE(big.isBigTiff());
  OutputTiff small;
  ASSERT_EQ(small.Open(folder_ / "small.tif", Format()), 0) << small.lastError();
  EXPECT_FALSE(small.isBigTiff());
}

TEST_F(OutputTiffFiles, AFileClosedIntoAScratchHasNoNameButReadsBack) {
  OutputTiff out;
  ASSERT_EQ(out.Open(folder_ / "out.tif", Format()), 0);
  ASSERT_EQ(WriteRows(out, 30, PackRgb(1, 2, 3)), 0);
  // The ReplacementFile receives the finished picture without giving it a name in the folder;
  // ReadPath lets libtiff read it, and after Abandon the folder is still empty.
  ReplacementFile scratch;
  ASSERT_EQ(out.CloseInto(scratch), 0) << out.lastError();
  EXPECT_TRUE(folder_.Entries().empty());
  auto tags = ReadTiff(scratch.ReadPath());
  ASSERT_TRUE(tags);
  EXPECT_EQ(tags->height, 30u);
  EXPECT_EQ(tags->rows.back()[0], 1);
  scratch.Abandon();
  EXPECT_TRUE(folder_.Entries().empty());
}

// A write the disk refuses names the system's reason, and the previous file
// stays: once on a real full disk (when this test may mount one), once with
// a file size limit, which any user can set.
TEST_F(OutputTiffFiles, AFullDiskIsNamedAndLeavesThePreviousFile) {
  // Writes a 200 × 200 RGB picture over a file whose previous contents must survive, and expects
  // both the system's reason and the path in the error.
  auto expectRefused = [this](const std::string& folder, const std::string& cause) {
    SCOPED_TRACE(cause);
    const std::string path = folder + "/out.tif";
    std::ofstream(path) << "the previous picture";
    OutputFormat format = Format();
    format.width = format.height = 200;  // 120 KB of rows, uncompressed
    format.compression = false;
    OutputTiff out;
    ASSERT_EQ(out.Open(path, format), 0) << out.lastError();
    const int written = WriteRows(out, 200, PackRgb(1, 2, 3));
    // The disk may refuse during a row or only at Close, so a 1 from either counts as the refusal.
    EXPECT_EQ(written == 0 ? out.Close() : 1, 1);
    EXPECT_NE(out.lastError().find(cause), std::string::npos) << out.lastError();
    EXPECT_NE(out.lastError().find(path), std::string::npos) << out.lastError();
    EXPECT_EQ(Contents(path), "the previous picture");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    // The folder is listed directly because the small disk is not the fixture's folder; only the
    // old file may remain.
    EXPECT_EQ(names, std::vector<std::string>{"out.tif"});
  };
  {
    // 16 KiB is well below the 120,000 bytes of rows, so the limit must stop the write; the braces
    // confine the limit object to this first case.
    testing::FileSizeLimit limit(16 * 1024);
    ASSERT_TRUE(limit.active());
    expectRefused(folder_.path(), "File too large");
  }
  testing::SmallDisk disk(64 * 1024);
  // Mounting may need rights the test lacks, and then only the limit case has run.
  if (!disk.available()) GTEST_SKIP() << "no right to mount a small file system here";
  expectRefused(disk.path(), "No space left on device");
}

TEST_F(OutputTiffFiles, ARowBeyondTheHeightFailsTheFile) {
  OutputTiff out;
  ASSERT_EQ(out.Open(folder_ / "out.tif", Format()), 0);
  ASSERT_EQ(WriteRows(out, 30, 0), 0);
  // A 31st row is refused, and the refusal fails the whole file, so Close also returns 1 and
  // nothing is left.
  EXPECT_EQ(out.WriteRow(), 1);
  EXPECT_TRUE(out.failed());
  EXPECT_EQ(out.Close(), 1);
  EXPECT_TRUE(folder_.Entries().empty());
}

TEST_F(OutputTiffFiles, AMissingFolderFailsCleanly) {
  OutputTiff out;
  // Open reports the missing folder with the system's reason and leaves nothing open.
  EXPECT_EQ(out.Open(folder_ / "no/such/folder/out.tif", Format()), 1);
  EXPECT_TRUE(out.failed());
  EXPECT_FALSE(out.isOpen());
  EXPECT_NE(out.lastError().find("No such file"), std::string::npos) << out.lastError();
  EXPECT_EQ(out.WriteRow(), 1);  // nothing open: refused, no crash
  EXPECT_EQ(out.Close(), 1);
  EXPECT_TRUE(folder_.Entries().empty());
}

TEST_F(OutputTiffFiles, UnwritableFormatsAreRefused) {
  OutputFormat badDepth = Format();
  // 16 bits is refused, unlike the five depths of the round trip.
  badDepth.bits = 16;
  OutputFormat noWidth = Format();
  noWidth.width = 0;
  OutputFormat negativeResolution = Format();  // an underived −k argument
  negativeResolution.xResolution = -2;
  // Each format fails at Open itself, before any row, and leaves an error text.
  for (const OutputFormat& format : {badDepth, noWidth, negativeResolution}) {
    OutputTiff out;
    EXPECT_EQ(out.Open(folder_ / "out.tif", format), 1);
    EXPECT_TRUE(out.failed());
    EXPECT_FALSE(out.lastError().empty());
  }
  EXPECT_TRUE(folder_.Entries().empty());
}

TEST_F(OutputTiffFiles, NegativeResolutionNamesTheTag) {
  OutputFormat format = Format();
  format.yResolution = -1;
  OutputTiff out;
  EXPECT_EQ(out.Open(folder_ / "out.tif", format), 1);
  // The error must name the tag whose value is negative.
  EXPECT_NE(out.lastError().find("YResolution"), std::string::npos) << out.lastError();
}

TEST_F(OutputTiffFiles, TheSaveDialogNamesTheFileOrCancels) {
  platform::ScriptedPlatform platform;
  // The scripted platform answers the next file request with a cancel.
  platform.Answer(platform::Cancelled{});
  OutputTiff out;
  EXPECT_EQ(out.Open(platform, {}, "", Format()), 1);
  EXPECT_FALSE(out.failed());  // a cancel is not a failure
  EXPECT_FALSE(out.isOpen());
  ASSERT_EQ(platform.fileRequests().size(), 1u);
  // The request must carry exactly this filter, extension and overwrite confirmation.
  EXPECT_EQ(platform.fileRequests()[0].filterId, 106);
  EXPECT_EQ(platform.fileRequests()[0].defaultExtension, "tif");
  EXPECT_TRUE(platform.fileRequests()[0].confirmOverwrite);
  EXPECT_TRUE(folder_.Entries().empty());

  const std::string chosen = folder_ / "chosen.tif";
  // The dialog's answer becomes the file name that Open writes to.
  platform.Answer(platform::FileAnswer{{chosen}});
  ASSERT_EQ(out.Open(platform, {}, "", Format()), 0);
  EXPECT_EQ(out.fileName(), chosen);
  ASSERT_EQ(WriteRows(out, 30, 0), 0);
  ASSERT_EQ(out.Close(), 0);
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"chosen.tif"});

  // A name given skips the dialog; the dialog form always asks.
  ASSERT_EQ(out.Open(platform, {}, folder_ / "named.tif", Format()), 0);
  // Still two requests, since the given name needed no dialog.
  EXPECT_EQ(platform.fileRequests().size(), 2u);
  platform.Answer(platform::Cancelled{});
  // The cancelled dialog leaves nothing open, and named.tif, opened but never written, must not
  // appear.
  EXPECT_EQ(out.OpenWithDialog(platform, {}, Format()), 1);
  EXPECT_EQ(platform.fileRequests().size(), 3u);
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"chosen.tif"});  // named.tif abandoned
  // Every scripted answer was used up by a request.
  EXPECT_TRUE(platform.unanswered().empty());
}

}  // namespace
}  // namespace vexa::image
