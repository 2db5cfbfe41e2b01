// SPDX-License-Identifier: GPL-3.0-or-later
// The BMP plug-in through its C entry points: the sample corpus, pictures
// that must agree with each other, and small files built here to pin down
// run-length escapes, bit fields and the size checks.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/plugins/plugin_harness.h"

namespace vexa::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low byte, then the high byte, since BMP fields are little-endian.
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, giving four bytes in little-endian order.
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as empty.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A file in the test's temporary folder, removed when the test ends.
// A BMP with a 40-byte (or V5 124-byte) header; `masks` follow a 40-byte
// header or fill the V5 mask fields.
struct BmpRecipe {
  // The height is signed; a negative height marks a top-down file.
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint16_t bits = 8;
  // 0 is none, 1 is 8-bit run-length, 2 is 4-bit run-length and 3 is bit fields, as in the BMP
  // format.
  std::uint32_t compression = 0;
  // 40 is the plain info header. Any other value is laid out as a V5 header, with the masks inside
  // it.
  std::uint32_t headerSize = 40;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  // Red, green, blue and, for V5 headers, alpha masks.
  std::vector<std::uint32_t> masks;
  Bytes data;
  // Written to the header's image size field; 0 leaves the size unstated.
  std::uint32_t sizeImage = 0;
};

// Lays out the 14-byte file header, the info header, any masks, the palette and the data, in that
// order. For a 40-byte header with no masks and four palette entries, the data offset is 14 + 40 +
// 16 = 70.
Bytes MakeBmp(const BmpRecipe& s) {
  Bytes b;
  const std::uint32_t maskBytes = s.headerSize == 40 ? 4 * std::uint32_t(s.masks.size()) : 0;
  const std::uint32_t offset = 14 + s.headerSize + maskBytes + 4 * std::uint32_t(s.palette.size());
  b.push_back('B');
  b.push_back('M');
  // The file size field is the data offset plus the data length.
  Put32(b, offset + std::uint32_t(s.data.size()));
  // The two reserved 16-bit fields.
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, s.headerSize);
  Put32(b, static_cast<std::uint32_t>(s.width));
  Put32(b, static_cast<std::uint32_t>(s.height));
  // One colour plane.
  Put16(b, 1);
  Put16(b, s.bits);
  Put32(b, s.compression);
  Put32(b, s.sizeImage);
  // Horizontal and vertical resolution, in pixels per metre.
  Put32(b, 2835);
  Put32(b, 2835);
  // Colours used equals the palette length; important colours is 0.
  Put32(b, std::uint32_t(s.palette.size()));
  Put32(b, 0);
  if (s.headerSize == 40) {
    for (std::uint32_t m : s.masks) Put32(b, m);
  } else {
    // In the V5 layout the four masks sit right after the 40 common bytes; resize zero-fills the
    // rest of the header up to headerSize.
    for (std::size_t i = 0; i < 4; ++i) Put32(b, i < s.masks.size() ? s.masks[i] : 0);
    b.resize(14 + s.headerSize, 0);
  }
  // 0x00RRGGBB written little-endian gives the file's order of blue, green, red and a reserved
  // byte.
  for (std::uint32_t c : s.palette) Put32(b, c);
  b.insert(b.end(), s.data.begin(), s.data.end());
  return b;
}

// Each helper writes the bytes to a temporary .bmp that lives only for the call, then asks the
// plug-in to read or describe it.
class BmpTest : public ::testing::Test {
 protected:
  bool Read(const Bytes& file, PluginBitmap& bitmap) {
    TempFile temp(file, ".bmp");
    return plugin_.Read(temp.path(), bitmap);
  }
  bool Info(const Bytes& file, PluginInfo& info) {
    TempFile temp(file, ".bmp");
    return plugin_.Info(temp.path(), info);
  }
  Plugin plugin_{"ixbmp32"};
};

// ---------------------------------------------------------------- samples

struct BmpSample {
  const char* file;
  int width;
  int height;
  int bits;  // of the returned bitmap
};
void PrintTo(const BmpSample& s, std::ostream* os) {
  *os << s.file;
}

class BmpSampleTest : public BmpTest, public ::testing::WithParamInterface<BmpSample> {};

// Info must report the same size and depth as the bitmap Read returns. 16-bit and plain 32-bit
// files come back as 24 bits, while rgba32 stays at 32.
TEST_P(BmpSampleTest, HeaderFactsMatchTheDecodedBitmap) {
  const BmpSample& s = GetParam();
  ExpectHeaderFactsMatchBitmap(plugin_, SamplePath(std::string("bmp/") + s.file), s.width, s.height,
                               s.bits);
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, BmpSampleTest,
    ::testing::Values(
        BmpSample{"pal1.bmp", 127, 64, 1}, BmpSample{"pal1wb.bmp", 127, 64, 1},
        BmpSample{"pal4.bmp", 127, 64, 4}, BmpSample{"pal4rle.bmp", 127, 64, 4},
        BmpSample{"pal8.bmp", 127, 64, 8}, BmpSample{"pal8-0.bmp", 127, 64, 8},
        BmpSample{"pal8rle.bmp", 127, 64, 8}, BmpSample{"pal8topdown.bmp", 127, 64, 8},
        BmpSample{"pal8os2.bmp", 127, 64, 8}, BmpSample{"pal8nonsquare.bmp", 127, 32, 8},
        BmpSample{"rgb16.bmp", 127, 64, 24}, BmpSample{"rgb16-565.bmp", 127, 64, 24},
        BmpSample{"rgb24.bmp", 127, 64, 24}, BmpSample{"rgb32.bmp", 127, 64, 24},
        BmpSample{"rgb32bf.bmp", 127, 64, 24}, BmpSample{"rgba32.bmp", 127, 64, 32},
        BmpSample{"pal8rletrns.bmp", 127, 64, 8}, BmpSample{"sdl-sample.bmp", 23, 42, 24}));

// A BMP that carries a PNG is refused by both Info and Read.
TEST_F(BmpTest, EmbeddedPngIsRefused) {
  ASSERT_TRUE(plugin_.Loaded());
  PluginInfo info;
  PluginBitmap bitmap;
  EXPECT_FALSE(plugin_.Info(SamplePath("bmp/rgb24png.bmp"), info));
  EXPECT_FALSE(plugin_.Read(SamplePath("bmp/rgb24png.bmp"), bitmap));
}

class BmpBadSampleTest : public BmpTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BmpBadSampleTest, ReturnsNoBlock) {
  ASSERT_TRUE(plugin_.Loaded());
  PluginBitmap bitmap;
  EXPECT_FALSE(plugin_.Read(SamplePath(std::string("bmp/bad/") + GetParam()), bitmap));
}

INSTANTIATE_TEST_SUITE_P(Corpus, BmpBadSampleTest,
                         ::testing::Values("badbitcount.bmp", "badrle.bmp", "pal8badindex.bmp",
                                           "reallybig.bmp", "shortfile.bmp"));

TEST_F(BmpTest, ImpossibleHeadersGiveNoFacts) {
  ASSERT_TRUE(plugin_.Loaded());
  PluginInfo info;
  EXPECT_FALSE(plugin_.Info(SamplePath("bmp/bad/badbitcount.bmp"), info));
  EXPECT_FALSE(plugin_.Info(SamplePath("bmp/bad/reallybig.bmp"), info));
  EXPECT_FALSE(plugin_.Info(SamplePath("bmp/bad/shortfile.bmp"), info));
}

// The bmpsuite files show one picture stored in different ways.
struct SamePicture {
  const char* file;
  const char* reference;
};
void PrintTo(const SamePicture& s, std::ostream* os) {
  *os << s.file << " vs " << s.reference;
}

class BmpSamePictureTest : public BmpTest, public ::testing::WithParamInterface<SamePicture> {};

TEST_P(BmpSamePictureTest, DecodesToTheSameColours) {
  ASSERT_TRUE(plugin_.Loaded());
  PluginBitmap a, b;
  ASSERT_TRUE(plugin_.Read(SamplePath(std::string("bmp/") + GetParam().file), a));
  ASSERT_TRUE(plugin_.Read(SamplePath(std::string("bmp/") + GetParam().reference), b));
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  // Counts pixels whose RGB differs when both pictures are read top-down, so storage order and
  // encoding must not matter.
  int differing = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) differing += a.RgbTopDown(x, y) != b.RgbTopDown(x, y);
  }
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, BmpSamePictureTest,
                         ::testing::Values(SamePicture{"pal8-0.bmp", "pal8.bmp"},
                                           SamePicture{"pal8os2.bmp", "pal8.bmp"},
                                           SamePicture{"pal8topdown.bmp", "pal8.bmp"},
                                           SamePicture{"pal8rle.bmp", "pal8.bmp"},
                                           SamePicture{"pal4rle.bmp", "pal4.bmp"},
                                           SamePicture{"pal1wb.bmp", "pal1.bmp"},
                                           SamePicture{"rgb32.bmp", "rgb24.bmp"},
                                           SamePicture{"rgb32bf.bmp", "rgb24.bmp"}));

// rgb24.bmp serves as the true colours.
TEST_F(BmpTest, SixteenBitPicturesStayWithinOneStepOfTheirTrueColours) {
  ASSERT_TRUE(plugin_.Loaded());
  PluginBitmap reference;
  ASSERT_TRUE(plugin_.Read(SamplePath("bmp/rgb24.bmp"), reference));
  for (const char* file : {"bmp/rgb16.bmp", "bmp/rgb16-565.bmp"}) {
    PluginBitmap b;
    ASSERT_TRUE(plugin_.Read(SamplePath(file), b)) << file;
    int worst = 0;
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        // Shifts of 0, 8 and 16 select the three colour channels.
        for (int shift = 0; shift < 24; shift += 8) {
          int d = int((b.RgbTopDown(x, y) >> shift) & 255) -
                  int((reference.RgbTopDown(x, y) >> shift) & 255);
          worst = std::max(worst, std::abs(d));
        }
      }
    }
    // The limit of 8 is one step of a 5-bit channel (256 / 32).
    EXPECT_LE(worst, 8) << file;
  }
}

TEST_F(BmpTest, AlphaMaskInTheLowByteIsKept) {
  ASSERT_TRUE(plugin_.Loaded());
  PluginBitmap rgba, rgb;
  ASSERT_TRUE(plugin_.Read(SamplePath("bmp/rgba32.bmp"), rgba));
  ASSERT_TRUE(plugin_.Read(SamplePath("bmp/rgb24.bmp"), rgb));
  int transparent = 0, partial = 0, opaqueMismatch = 0;
  for (int y = 0; y < rgba.height; ++y) {
    for (int x = 0; x < rgba.width; ++x) {
      // The fourth byte of each decoded pixel is its alpha.
      const int alpha = rgba.PixelTopDown(x, y)[3];
      transparent += alpha == 0;
      partial += alpha > 0 && alpha < 255;
      // Only fully opaque pixels have to match the 24-bit picture.
      if (alpha == 255) opaqueMismatch += rgba.RgbTopDown(x, y) != rgb.RgbTopDown(x, y);
    }
  }
  EXPECT_GT(transparent, 0);
  EXPECT_GT(partial, 0);
  EXPECT_EQ(opaqueMismatch, 0);
}

TEST_F(BmpTest, PixelsAnRleFileSkipsAreIndexZero) {
  ASSERT_TRUE(plugin_.Loaded());
  PluginBitmap holes, full;
  ASSERT_TRUE(plugin_.Read(SamplePath("bmp/pal8rletrns.bmp"), holes));
  ASSERT_TRUE(plugin_.Read(SamplePath("bmp/pal8.bmp"), full));
  int skipped = 0, wrong = 0;
  for (int y = 0; y < holes.height; ++y) {
    for (int x = 0; x < holes.width; ++x) {
      // Pixels that differ from pal8.bmp are the ones the stream skipped, and each must hold index
      // 0.
      if (holes.RgbTopDown(x, y) == full.RgbTopDown(x, y)) continue;
      ++skipped;
      wrong += holes.IndexTopDown(x, y) != 0;
    }
  }
  EXPECT_GT(skipped, 0);
  EXPECT_EQ(wrong, 0);
}

// Every cut of a file inside its pixel data must fail: a picture missing
// rows is never handed out as complete.
TEST_F(BmpTest, TruncatedSamplesAreRefused) {
  ASSERT_TRUE(plugin_.Loaded());
  for (const char* file : {"bmp/rgb24.bmp", "bmp/pal8rle.bmp", "bmp/pal4rle.bmp"}) {
    const Bytes whole = ReadAll(SamplePath(file));
    ASSERT_GT(whole.size(), 100u);
    // The last two bytes of the RLE samples are the end-of-bitmap mark, which
    // may be missing once every row has been reached.
    const std::size_t limit = whole.size() - 2;
    // Tries every cut among the first 200 bytes, then every 37th cut up to the limit.
    for (std::size_t cut = 0; cut < limit; cut += (cut < 200 ? 1 : 37)) {
      PluginBitmap bitmap;
      EXPECT_FALSE(Read(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut)), bitmap))
          << file << " cut at " << cut;
    }
  }
}

// ---------------------------------------------------------- built files

const std::vector<std::uint32_t> kFourColours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

TEST_F(BmpTest, Rle8DeltaAndEndOfLineLeaveIndexZero) {
  ASSERT_TRUE(plugin_.Loaded());
  BmpRecipe s;
  s.width = 6;
  s.height = 3;
  s.compression = 1;
  s.palette = kFourColours;
  s.data = {2, 1,              // bottom row: two pixels of index 1
            0, 2, 2, 1,        // delta: two right, one up
            2, 2,              // middle row, columns 4 and 5
            0, 0,              // end of line
            0, 3, 1, 2, 3, 0,  // absolute run of three, padded
            0, 1};             // end of bitmap
  PluginBitmap b;
  ASSERT_TRUE(Read(MakeBmp(s), b));
  ASSERT_EQ(b.bitCount, 8);
  // Rows are listed top-down, so row 0 is the last row in the stream, where the absolute run 1 2 3
  // lands. The delta moved from column 2 of the bottom row to column 4 of the middle row, leaving
  // the skipped pixels at index 0.
  const int expected[3][6] = {{1, 2, 3, 0, 0, 0}, {0, 0, 0, 0, 2, 2}, {1, 1, 0, 0, 0, 0}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(b.IndexTopDown(x, y), expected[y][x]) << x << "," << y;
  }
}

TEST_F(BmpTest, Rle4RunsAlternateNibblesAndOddAbsoluteRunsArePadded) {
  ASSERT_TRUE(plugin_.Loaded());
  BmpRecipe s;
  s.width = 7;
  s.height = 2;
  s.bits = 4;
  s.compression = 2;
  s.palette = kFourColours;
  s.data = {7, 0x12,                          // bottom row: 1 2 1 2 1 2 1
            0, 0,                             // end of line
            0, 5,    0x32, 0x13, 0x20, 0x00,  // absolute 3 2 1 3 2: three bytes and padding
            2, 0x33,                          // 3 3
            0, 1};
  PluginBitmap b;
  ASSERT_TRUE(Read(MakeBmp(s), b));
  ASSERT_EQ(b.bitCount, 4);
  // Top-down again: the bottom row holds the run of seven alternating nibbles, and the top row
  // holds the five absolute nibbles followed by the run of two threes.
  const int expected[2][7] = {{3, 2, 1, 3, 2, 3, 3}, {1, 2, 1, 2, 1, 2, 1}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 7; ++x) EXPECT_EQ(b.IndexTopDown(x, y), expected[y][x]) << x << "," << y;
  }
}

// Run-length streams for a 4x2 8-bit picture with four palette entries.
struct RleCase {
  const char* name;
  Bytes data;
  bool decodes;
};
void PrintTo(const RleCase& c, std::ostream* os) {
  *os << c.name;
}

class BmpRleBoundsTest : public BmpTest, public ::testing::WithParamInterface<RleCase> {};

TEST_P(BmpRleBoundsTest, KeepsEveryWriteInsideThePicture) {
  ASSERT_TRUE(plugin_.Loaded());
  BmpRecipe s;
  s.width = 4;
  s.height = 2;
  s.compression = 1;
  s.palette = kFourColours;
  s.data = GetParam().data;
  PluginBitmap b;
  EXPECT_EQ(Read(MakeBmp(s), b), GetParam().decodes);
}

// In a 4x2 picture, runs, absolute runs and deltas may reach the right edge but not pass it, and
// deltas may not pass the top. Writing above the last row fails, as does index 4 with four
// colours. An end mark may close the stream early, but without one the stream must fill both rows.
// A stream cut inside an absolute run or a delta fails.
INSTANTIATE_TEST_SUITE_P(
    Streams, BmpRleBoundsTest,
    ::testing::Values(RleCase{"RunFillsRow", {4, 1, 0, 0, 4, 2, 0, 1}, true},
                      RleCase{"RunOnePastRow", {5, 1, 0, 1}, false},
                      RleCase{"AbsoluteOnePastRow", {0, 5, 1, 1, 1, 1, 1, 0, 0, 1}, false},
                      RleCase{"DeltaToRightEdge", {0, 2, 4, 1, 0, 1}, true},
                      RleCase{"DeltaPastRightEdge", {0, 2, 5, 0, 0, 1}, false},
                      RleCase{"DeltaPastTop", {0, 2, 0, 3, 0, 1}, false},
                      RleCase{"WriteAboveTopRow", {0, 0, 0, 0, 1, 1, 0, 1}, false},
                      RleCase{"IndexBeyondPalette", {1, 4, 0, 1}, false},
                      RleCase{"EndsBeforeLastRow", {4, 1, 0, 0}, false},
                      RleCase{"EndsMidRow", {4, 1, 0, 0, 2, 1}, false},
                      RleCase{"AllRowsWithoutEndMark", {4, 1, 0, 0, 4, 2}, true},
                      RleCase{"AbsoluteRunCut", {0, 4, 1, 2}, false},
                      RleCase{"DeltaCut", {0, 2, 1}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BmpTest, TwoBitPicturesWidenToFourBitsKeepingThePalette) {
  ASSERT_TRUE(plugin_.Loaded());
  BmpRecipe s;
  s.width = 5;
  s.height = 1;
  s.bits = 2;
  s.palette = kFourColours;
  // Two bits per pixel with the first pixel in the high bits: 00 01 10 11, then 10. Five pixels
  // take ten bits, padded to a four-byte row.
  s.data = {0b00011011, 0b10000000, 0, 0};  // 0 1 2 3 2
  PluginBitmap b;
  ASSERT_TRUE(Read(MakeBmp(s), b));
  ASSERT_EQ(b.bitCount, 4);
  // Widening to 4 bits gives a 16-entry palette whose first four entries are the file's colours.
  ASSERT_EQ(b.palette.size(), 16u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.palette[i], kFourColours[i]);
  const int expected[5] = {0, 1, 2, 3, 2};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(b.IndexTopDown(x, 0), expected[x]) << x;
  PluginInfo info;
  ASSERT_TRUE(Info(MakeBmp(s), info));
  EXPECT_EQ(info.bitCount, 4);
}

TEST_F(BmpTest, IndexBeyondAShortPaletteIsRefused) {
  ASSERT_TRUE(plugin_.Loaded());
  BmpRecipe s;
  s.width = 2;
  s.height = 1;
  s.bits = 4;
  // Three colours make indices 0 to 2 valid: 0x12 uses 1 and 2, while 0x13 uses 3.
  s.palette = {0x000000, 0xFFFFFF, 0x808080};
  s.data = {0x12, 0, 0, 0};
  PluginBitmap b;
  EXPECT_TRUE(Read(MakeBmp(s), b));
  s.data = {0x13, 0, 0, 0};
  EXPECT_FALSE(Read(MakeBmp(s), b));
}

TEST_F(BmpTest, FiveAndSixBitFieldsWidenByRepeatingTheirTopBits) {
  ASSERT_TRUE(plugin_.Loaded());
  BmpRecipe s;
  s.width = 2;
  s.height = 1;
  s.bits = 16;
  s.compression = 3;
  s.masks = {0xF800, 0x07E0, 0x001F};
  // (red 1, green 1, blue 31) and white
  s.data = {0x3F, 0x08, 0xFF, 0xFF};
  PluginBitmap b;
  ASSERT_TRUE(Read(MakeBmp(s), b));
  ASSERT_EQ(b.bitCount, 24);
  // Widening repeats the top bits below: 5-bit 1 becomes (1 << 3) | (1 >> 2) = 0x08, 6-bit 1
  // becomes (1 << 2) | (1 >> 4) = 0x04, and 31 becomes 0xFF.
  EXPECT_EQ(b.RgbTopDown(0, 0), 0x0804FFu);
  EXPECT_EQ(b.RgbTopDown(1, 0), 0xFFFFFFu);
}

TEST_F(BmpTest, GappedBitFieldMaskIsRefused) {
  ASSERT_TRUE(plugin_.Loaded());
  BmpRecipe s;
  s.width = 1;
  s.bits = 32;
  s.compression = 3;
  // The red mask's set bits are split by zero bits, so they do not form one contiguous field.
  s.masks = {0x00FF00FF, 0x0000FF00, 0xFF000000};
  s.data = {1, 2, 3, 4};
  PluginBitmap b;
  EXPECT_FALSE(Read(MakeBmp(s), b));
}

TEST_F(BmpTest, ThirtyTwoBitAlphaNeedsAnAlphaMask) {
  ASSERT_TRUE(plugin_.Loaded());
  BmpRecipe s;
  s.width = 1;
  s.bits = 32;
  s.data = {0x10, 0x20, 0x30, 0x40};  // blue, green, red, fourth byte
  PluginBitmap plain;
  // Without masks the fourth byte is dropped and the picture comes back as 24 bits.
  ASSERT_TRUE(Read(MakeBmp(s), plain));
  EXPECT_EQ(plain.bitCount, 24);
  EXPECT_EQ(plain.RgbTopDown(0, 0), 0x302010u);

  // A V5 header with an alpha mask keeps the fourth byte as alpha and the depth at 32.
  s.headerSize = 124;
  s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  PluginBitmap alpha;
  ASSERT_TRUE(Read(MakeBmp(s), alpha));
  ASSERT_EQ(alpha.bitCount, 32);
  EXPECT_EQ(alpha.RgbTopDown(0, 0), 0x302010u);
  EXPECT_EQ(alpha.PixelTopDown(0, 0)[3], 0x40);
  PluginInfo info;
  ASSERT_TRUE(Info(MakeBmp(s), info));
  EXPECT_EQ(info.bitCount, 32);
}

TEST_F(BmpTest, DeclaredSizesBeyondTheFileAreRefused) {
  ASSERT_TRUE(plugin_.Loaded());
  BmpRecipe s;
  s.width = 3;
  s.height = 2;
  s.bits = 24;
  // Three 24-bit pixels are 9 bytes, padded to 12 per row, so two rows need exactly 24.
  s.data = Bytes(24, 0x55);
  PluginBitmap b;
  PluginInfo info;
  ASSERT_TRUE(Read(MakeBmp(s), b));
  // One byte short of the declared rows.
  s.data.pop_back();
  EXPECT_FALSE(Read(MakeBmp(s), b));
  EXPECT_FALSE(Info(MakeBmp(s), info));

  BmpRecipe rle;
  rle.width = 2;
  rle.height = 1;
  rle.compression = 1;
  rle.palette = kFourColours;
  rle.data = {2, 1, 0, 1};
  // 4 matches the four data bytes; 5 claims a byte past the end of the file.
  rle.sizeImage = 4;
  ASSERT_TRUE(Read(MakeBmp(rle), b));
  rle.sizeImage = 5;
  EXPECT_FALSE(Read(MakeBmp(rle), b));
  EXPECT_FALSE(Info(MakeBmp(rle), info));
}

TEST_F(BmpTest, TopDownRunLengthFilesAreRefused) {
  ASSERT_TRUE(plugin_.Loaded());
  BmpRecipe s;
  s.width = 2;
  // A negative height makes the file top-down, which run-length files may not be.
  s.height = -1;
  s.compression = 1;
  s.palette = kFourColours;
  s.data = {2, 1, 0, 1};
  PluginBitmap b;
  EXPECT_FALSE(Read(MakeBmp(s), b));
}

}  // namespace
}  // namespace vexa::testing
