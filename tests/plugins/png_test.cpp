// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG plug-in through its C entry points: the PngSuite samples, broken
// files, small PNGs built here with known pixel values, and the cross-format
// picture that every reader must decode alike.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/plugins/plugin_harness.h"

namespace vexa::testing {
namespace {

namespace fs = std::filesystem;

// Tests the PNG plug-in on PngSuite samples, on broken files and on PNGs assembled here, and
// checks that one picture decodes alike from PNG, TIFF, JPEG and GIF. BuildPng turns a PngPicture
// into a complete file. It uses AddChunk, which adds length, type, data and CRC from Crc32, and
// Stored, which wraps the rows in uncompressed zlib blocks with an Adler-32 trailer. The PngBuilt
// fixture writes each built file into its own temporary folder and asks the plug-in for both
// header facts and pixels. CompareRgb and WorstRowMeanDifference measure how far two decoded
// pictures lie apart for the lossy and dithered formats.
std::string TestName(const std::string& file) {
  std::string name = file;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
  return name;
}

struct PngSample {
  const char* file;
  // The expected bitCount of both the header facts and the bitmap, which is the plug-in's output
  // depth and not the file's sample depth.
  int bits;
};
void PrintTo(const PngSample& sample, std::ostream* os) {
  *os << sample.file;
}

class PngPluginSample : public ::testing::TestWithParam<PngSample> {};

TEST_P(PngPluginSample, HeaderAndPictureAgree) {
  Plugin plugin("ixpng32");
  ASSERT_TRUE(plugin.Loaded());
  const std::string path = SamplePath(std::string("png/") + GetParam().file);
  PluginInfo info;
  ASSERT_TRUE(plugin.Info(path, info));
  EXPECT_EQ(info.bitCount, GetParam().bits);
  EXPECT_EQ(info.colourModel, 0u);
  PluginBitmap bitmap;
  ASSERT_TRUE(plugin.Read(path, bitmap));
  EXPECT_EQ(bitmap.width, info.width);
  EXPECT_EQ(bitmap.height, info.height);
  EXPECT_EQ(bitmap.bitCount, info.bitCount);
  // Depths of 8 bits or fewer carry 2^bits palette entries, deeper ones none.
  EXPECT_EQ(bitmap.palette.size(), info.bitCount <= 8 ? std::size_t{1} << info.bitCount : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, PngPluginSample,
    ::testing::Values(
        PngSample{"basn0g01.png", 8}, PngSample{"basn0g08.png", 8}, PngSample{"basn0g16.png", 8},
        PngSample{"basn2c08.png", 24}, PngSample{"basn3p01.png", 1}, PngSample{"basn3p04.png", 4},
        PngSample{"basn3p08.png", 8}, PngSample{"basn4a08.png", 32}, PngSample{"basn6a08.png", 32},
        PngSample{"basn6a16.png", 32}, PngSample{"basi3p04.png", 4}, PngSample{"basi6a08.png", 32},
        PngSample{"tbbn3p08.png", 32}, PngSample{"tbrn2c08.png", 32}, PngSample{"s35n3p04.png", 4},
        PngSample{"cdun2c08.png", 24}, PngSample{"sdl-sample.png", 24}),
    [](const auto& info) { return TestName(info.param.file); });

class PngPluginBad : public ::testing::TestWithParam<const char*> {};

TEST_P(PngPluginBad, GivesNoPicture) {
  Plugin plugin("ixpng32");
  ASSERT_TRUE(plugin.Loaded());
  PluginBitmap bitmap;
  // Only ReadGraphicFile is checked for these files.
  EXPECT_FALSE(plugin.Read(SamplePath(std::string("png/bad/") + GetParam()), bitmap));
}

INSTANTIATE_TEST_SUITE_P(Corpus, PngPluginBad,
                         ::testing::Values("truncated_end_chunk.png", "xcsn0g01.png",
                                           "xdtn0g01.png", "xhdn0g08.png", "xs1n0g01.png"),
                         [](const auto& info) { return TestName(info.param); });

// A failed read is recorded, but the default bitmap is still returned so the caller's comparisons
// go on.
PluginBitmap ReadPng(const Plugin& plugin, const std::string& path) {
  PluginBitmap bitmap;
  EXPECT_TRUE(plugin.Read(path, bitmap)) << path;
  return bitmap;
}

TEST(PngPlugin, InterlacedReadsAsNonInterlaced) {
  Plugin plugin("ixpng32");
  ASSERT_TRUE(plugin.Loaded());
  for (const auto& [interlaced, plain] :
       {std::pair{"basi3p04.png", "basn3p04.png"}, std::pair{"basi6a08.png", "basn6a08.png"}}) {
    PluginBitmap a = ReadPng(plugin, SamplePath(std::string("png/") + interlaced));
    PluginBitmap b = ReadPng(plugin, SamplePath(std::string("png/") + plain));
    // The rows are compared byte for byte, padding included, and the palettes entry by entry.
    EXPECT_EQ(a.rows, b.rows) << interlaced;
    EXPECT_EQ(a.palette, b.palette) << interlaced;
  }
}

TEST(PngPlugin, PaletteTransparencyBecomesAlpha) {
  Plugin plugin("ixpng32");
  ASSERT_TRUE(plugin.Loaded());
  PluginBitmap bitmap = ReadPng(plugin, SamplePath("png/tbbn3p08.png"));
  ASSERT_EQ(bitmap.bitCount, 32);
  int clear = 0, opaque = 0;
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      const std::uint8_t alpha = bitmap.PixelTopDown(x, y)[3];
      clear += alpha == 0;
      opaque += alpha == 255;
    }
  }
  // A transparent background around an opaque figure.
  EXPECT_GT(clear, 0);
  EXPECT_GT(opaque, 0);
  // Together with the two counts this requires every alpha to be exactly 0 or 255.
  EXPECT_EQ(clear + opaque, bitmap.width * bitmap.height);
}

// ---- PNGs built here ----------------------------------------------------------

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFF) {
  // Bitwise reflected CRC-32 with polynomial 0xEDB88320. 0u - (crc & 1) is all ones when the low
  // bit is set and zero otherwise, so the xor needs no branch. Callers start from the default
  // 0xFFFFFFFF and complement the result.
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void AddChunk(std::vector<std::uint8_t>& png, const char* type,
              const std::vector<std::uint8_t>& data) {
  PutBig32(png, static_cast<std::uint32_t>(data.size()));
  // The CRC covers the type and the data, not the length.
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  PutBig32(png, ~Crc32(body.data(), body.size()));
}

// zlib stream of stored (uncompressed) blocks.
std::vector<std::uint8_t> Stored(const std::vector<std::uint8_t>& raw) {
  // 0x7801 is a multiple of 31, as the zlib header check requires.
  std::vector<std::uint8_t> out = {0x78, 0x01};
  std::size_t at = 0;
  // The do-while gives empty input one final empty block. Each block holds at most 65535 bytes,
  // after a byte whose low bit marks the last block and the little-endian length and its
  // complement.
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    out.push_back(at + n == raw.size() ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(n));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(~n));
    out.push_back(static_cast<std::uint8_t>(~n >> 8));
    out.insert(out.end(), raw.begin() + at, raw.begin() + at + n);
    at += n;
  } while (at < raw.size());
  // Adler-32 of the uncompressed bytes, written big-endian. Example: raw {0, 1} takes a to 1 and
  // then 2, and b to 1 and then 3, giving 0x00030002.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(out, (b << 16) | a);
  return out;
}

struct PngPicture {
  int width, height, depth, colourType;
  std::vector<std::vector<std::uint8_t>> rows;  // packed samples, no filter byte
  // Raw chunk bodies; an empty vector leaves its chunk out.
  std::vector<std::uint8_t> plte, trns;
};

std::vector<std::uint8_t> BuildPng(const PngPicture& picture) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  // IHDR holds width, height, depth and colour type, then compression, filter and interlace, all
  // 0.
  PutBig32(ihdr, picture.width);
  PutBig32(ihdr, picture.height);
  ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(picture.depth),
                           static_cast<std::uint8_t>(picture.colourType), 0, 0, 0});
  AddChunk(png, "IHDR", ihdr);
  // PLTE before tRNS, and both before IDAT, as PNG's chunk order requires.
  if (!picture.plte.empty()) AddChunk(png, "PLTE", picture.plte);
  if (!picture.trns.empty()) AddChunk(png, "tRNS", picture.trns);
  std::vector<std::uint8_t> raw;
  for (const auto& row : picture.rows) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), row.begin(), row.end());
  }
  AddChunk(png, "IDAT", Stored(raw));
  AddChunk(png, "IEND", {});
  return png;
}

class PngBuilt : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in the buffer itself, so afterwards pattern names the new
    // folder.
    std::string pattern = (fs::temp_directory_path() / "vexa-png-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ASSERT_TRUE(plugin_.Loaded());
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(folder_, ignored);
  }
  PluginBitmap Decode(const PngPicture& picture) {
    // Every call overwrites built.png, so one test can decode several pictures in turn.
    const std::string path = (folder_ / "built.png").string();
    std::vector<std::uint8_t> bytes = BuildPng(picture);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    PluginInfo info;
    EXPECT_TRUE(plugin_.Info(path, info));
    PluginBitmap bitmap = ReadPng(plugin_, path);
    EXPECT_EQ(info.bitCount, bitmap.bitCount);
    return bitmap;
  }
  Plugin plugin_{"ixpng32"};
  fs::path folder_;
};

TEST_F(PngBuilt, TwoBitPaletteWidensToFourBitsKeepingIndexes) {
  // 5 pixels a row, indexes 0..3 packed four to a byte.
  const std::vector<int> indexes = {3, 1, 0, 2, 1, 2, 2, 3, 0, 3};
  // Width 5, height 2, depth 2 and colour type 3 (palette), rows filled below, four RGB entries in
  // PLTE and no tRNS.
  PngPicture picture{5, 2, 2, 3, {}, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}, {}};
  for (int y = 0; y < 2; ++y) {
    std::vector<std::uint8_t> row(2, 0);
    for (int x = 0; x < 5; ++x)
      row[x / 4] |= static_cast<std::uint8_t>(indexes[y * 5 + x] << (6 - 2 * (x % 4)));
    picture.rows.push_back(row);
  }
  PluginBitmap bitmap = Decode(picture);
  ASSERT_EQ(bitmap.bitCount, 4);
  // The four PLTE entries come first and the other twelve are zero.
  std::vector<std::uint32_t> palette(16, 0);
  palette[0] = 0xFF0000;
  palette[1] = 0x00FF00;
  palette[2] = 0x0000FF;
  palette[3] = 0x0A141E;
  EXPECT_EQ(bitmap.palette, palette);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(bitmap.IndexTopDown(x, y), indexes[y * 5 + x]) << x << "," << y;
  }
}

TEST_F(PngBuilt, GreyOfAnyDepthBecomesEightBitRamp) {
  // 2-bit grey: 0..3 spread to 0, 85, 170, 255.
  PngPicture two{4, 1, 2, 0, {{0b00011011}}, {}, {}};
  PluginBitmap bitmap = Decode(two);
  ASSERT_EQ(bitmap.bitCount, 8);
  // The palette is a grey ramp, entry i being i * 0x010101, so each index is its grey level; a
  // 2-bit value v becomes v * 85.
  EXPECT_EQ(bitmap.palette[100], 100u * 0x010101u);
  EXPECT_EQ(bitmap.IndexTopDown(0, 0), 0);
  EXPECT_EQ(bitmap.IndexTopDown(1, 0), 85);
  EXPECT_EQ(bitmap.IndexTopDown(2, 0), 170);
  EXPECT_EQ(bitmap.IndexTopDown(3, 0), 255);
  // 16-bit grey is scaled to 8 bits, rounded.
  PngPicture sixteen{4, 1, 16, 0, {{0x00, 0x00, 0xFF, 0xFF, 0x80, 0x80, 0x12, 0x34}}, {}, {}};
  bitmap = Decode(sixteen);
  ASSERT_EQ(bitmap.bitCount, 8);
  EXPECT_EQ(bitmap.IndexTopDown(0, 0), 0);
  EXPECT_EQ(bitmap.IndexTopDown(1, 0), 255);
  // 0x8080 = 32896 = 128 * 257 exactly.
  EXPECT_EQ(bitmap.IndexTopDown(2, 0), 128);
  EXPECT_EQ(bitmap.IndexTopDown(3, 0), 18);  // 0x1234 / 257 = 18.1
}

TEST_F(PngBuilt, TransparencyChunksGiveRgba) {
  // Grey with one transparent level.
  PngPicture grey{3, 1, 8, 0, {{7, 8, 200}}, {}, {0, 7}};
  PluginBitmap bitmap = Decode(grey);
  ASSERT_EQ(bitmap.bitCount, 32);
  const std::uint8_t* p = bitmap.PixelTopDown(0, 0);
  // Pixels are stored B, G, R, A.
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{7, 7, 7, 0}));
  p = bitmap.PixelTopDown(2, 0);
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{200, 200, 200, 255}));
  // Palette with per-entry alpha; entries past the tRNS list are opaque.
  PngPicture palette{3, 1, 8, 3, {{0, 1, 2}}, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {0, 128}};
  bitmap = Decode(palette);
  ASSERT_EQ(bitmap.bitCount, 32);
  p = bitmap.PixelTopDown(0, 0);
  // Entry 0 is RGB 10, 20, 30, stored as 30, 20, 10 with its tRNS alpha 0.
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{30, 20, 10, 0}));
  p = bitmap.PixelTopDown(1, 0);
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{60, 50, 40, 128}));
  p = bitmap.PixelTopDown(2, 0);
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{90, 80, 70, 255}));
}

TEST_F(PngBuilt, RgbIsStoredBlueFirstWithRowsBottomUp) {
  // Two by two pixels of 16-bit RGB: six bytes a pixel, red, green and blue, each high byte first.
  PngPicture rgb{2,
              2,
              16,
              2,
              {{0xFF, 0xFF, 0x80, 0x80, 0x00, 0x00, 1, 2, 3, 4, 5, 6},
               {0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
              {},
              {}};
  PluginBitmap bitmap = Decode(rgb);
  ASSERT_EQ(bitmap.bitCount, 24);
  // 0xFFFF becomes 0xFF, 0x8080 becomes 0x80 and 0 stays 0.
  EXPECT_EQ(bitmap.RgbTopDown(0, 0), 0xFF8000u);
  EXPECT_EQ(bitmap.RgbTopDown(1, 0), 0x010305u);  // 0x0102/257 = 1.0, 0x0304 → 3, 0x0506 → 5
  // Red 0x1234 becomes 18, which is 0x12.
  EXPECT_EQ(bitmap.RgbTopDown(0, 1), 0x120000u);
  EXPECT_EQ(bitmap.RgbTopDown(1, 1), 0x0000FFu);
  // Memory row 0 is the bottom row.
  EXPECT_EQ(bitmap.rows[2], 0x12);
}

TEST_F(PngBuilt, DamagedDataGivesNoPicture) {
  PngPicture picture{4, 4, 8, 0, {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}}, {}, {}};
  std::vector<std::uint8_t> bytes = BuildPng(picture);
  const std::string path = (folder_ / "damaged.png").string();
  // One flipped byte inside the image data: the chunk's CRC no longer fits.
  std::vector<std::uint8_t> flipped = bytes;
  // IEND takes the last 12 bytes and IDAT's CRC the 4 before them, so size - 20 is the first byte
  // of the zlib Adler-32 trailer inside IDAT.
  flipped[flipped.size() - 20] ^= 0x40;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(flipped.data()),
             static_cast<std::streamsize>(flipped.size()));
  PluginBitmap bitmap;
  EXPECT_FALSE(plugin_.Read(path, bitmap));
  // The whole file, but without its end chunk.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size() - 12));
  // Twelve bytes short drops IEND exactly.
  EXPECT_FALSE(plugin_.Read(path, bitmap));
  // Intact, it reads.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // The intact read shows that both refusals above came from the damage.
  EXPECT_TRUE(plugin_.Read(path, bitmap));
}

// ---- The same picture in every format -----------------------------------------

struct Difference {
  int worst = 0;
  double rms = 0;
};

Difference CompareRgb(const PluginBitmap& a, const PluginBitmap& b) {
  Difference d;
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  // On a size mismatch the pixel walk is skipped and the largest possible difference is returned,
  // so every threshold fails.
  if (a.width != b.width || a.height != b.height) return {255, 255};
  double sum = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const std::uint32_t p = a.RgbTopDown(x, y), q = b.RgbTopDown(x, y);
      for (int shift : {0, 8, 16}) {
        const int diff = std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
        d.worst = std::max(d.worst, diff);
        sum += diff * diff;
      }
    }
  }
  // The root mean square over three channels of every pixel.
  d.rms = std::sqrt(sum / (3.0 * a.width * a.height));
  return d;
}

// Largest difference between the mean colours of the same row in two
// pictures: dithering noise averages out, a shifted or flipped picture does not.
double WorstRowMeanDifference(const PluginBitmap& a, const PluginBitmap& b) {
  if (a.width != b.width || a.height != b.height) return 255;
  double worst = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int shift : {0, 8, 16}) {
      double sum = 0;
      for (int x = 0; x < a.width; ++x) {
        // A signed sum, so dithering errors of opposite sign cancel within a row.
        sum +=
            int((a.RgbTopDown(x, y) >> shift) & 0xFF) - int((b.RgbTopDown(x, y) >> shift) & 0xFF);
      }
      // The absolute row mean is kept only if it is the largest so far over all rows and channels.
      worst = std::max(worst, std::abs(sum / a.width));
    }
  }
  return worst;
}

TEST(PngCrossFormat, TheSamplePictureDecodesAlikeInTiffJpegAndGif) {
  Plugin png("ixpng32"), tif("ixtif32"), jpg("ixjpg32"), gif("ixgif32");
  ASSERT_TRUE(png.Loaded() && tif.Loaded() && jpg.Loaded() && gif.Loaded());
  PluginBitmap reference = ReadPng(png, SamplePath("png/sdl-sample.png"));
  ASSERT_EQ(reference.width, 23);
  ASSERT_EQ(reference.height, 42);

  PluginBitmap fromTiff;
  ASSERT_TRUE(tif.Read(SamplePath("tiff/sdl-sample.tif"), fromTiff));
  EXPECT_EQ(fromTiff.bitCount, 24);
  // TIFF is lossless, so the same 24-bit rows must match exactly.
  EXPECT_EQ(fromTiff.rows, reference.rows);  // identical, padding included

  // Lossy: about 0.7 % RMS by ImageMagick's measure (measured here: 1.7
  // levels RMS, 7 at worst).
  PluginBitmap fromJpeg;
  ASSERT_TRUE(jpg.Read(SamplePath("jpeg/sdl-sample.jpg"), fromJpeg));
  Difference jpeg = CompareRgb(fromJpeg, reference);
  // Both limits leave room above the measured 1.7 RMS and 7 at worst.
  EXPECT_LT(jpeg.rms, 4.0);
  EXPECT_LT(jpeg.worst, 24);

  // Quantised to 32 colours with dithering: alike row by row on average.
  PluginBitmap fromGif;
  ASSERT_TRUE(gif.Read(SamplePath("gif/sdl-palette.gif"), fromGif));
  // (Measured: 11.6 levels; the picture upside down would be 163.)
  EXPECT_LT(WorstRowMeanDifference(fromGif, reference), 20.0);
}

}  // namespace
}  // namespace vexa::testing
