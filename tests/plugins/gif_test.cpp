// SPDX-License-Identifier: GPL-3.0-or-later
// The GIF plug-in through its C entry points: the sample corpus, broken
// files, and small GIFs built here to pin down placement, interlacing and
// colour tables.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/plugins/plugin_harness.h"
#include "tests/support/gif_bytes.h"

namespace vexa::testing {
namespace {

namespace fs = std::filesystem;

std::string TestName(const std::string& file) {
  std::string name = file;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
  return name;
}

struct GifSample {
  const char* file;
  int width, height, bits;
};
void PrintTo(const GifSample& sample, std::ostream* os) {
  *os << sample.file;
}

class GifPluginSample : public ::testing::TestWithParam<GifSample> {};

TEST_P(GifPluginSample, HeaderAndPictureAgree) {
  const GifSample& sample = GetParam();
  ExpectHeaderFactsMatchBitmap(Plugin("ixgif32"), SamplePath(std::string("gif/") + sample.file),
                               sample.width, sample.height, sample.bits);
}

INSTANTIATE_TEST_SUITE_P(Corpus, GifPluginSample,
                         ::testing::Values(GifSample{"sdl-palette.gif", 23, 42, 8},
                                           GifSample{"hopper.gif", 128, 128, 8},
                                           GifSample{"test.colors.gif", 807, 606, 4},
                                           GifSample{"hopper_resized.gif", 64, 64, 8},
                                           GifSample{"static_transparent.gif", 100, 100, 32},
                                           GifSample{"animated_loop.gif", 100, 100, 8},
                                           GifSample{"missing_background.gif", 32, 32, 32}),
                         [](const auto& info) { return TestName(info.param.file); });

class GifPluginBad : public ::testing::TestWithParam<const char*> {};

TEST_P(GifPluginBad, GivesNoBlock) {
  Plugin plugin("ixgif32");
  ASSERT_TRUE(plugin.Loaded());
  PluginBitmap bitmap;
  EXPECT_FALSE(plugin.Read(SamplePath(std::string("gif/bad/") + GetParam()), bitmap));
}

INSTANTIATE_TEST_SUITE_P(Corpus, GifPluginBad,
                         ::testing::Values("zero_width.gif", "decompression_bomb.gif"),
                         [](const auto& info) { return TestName(info.param); });

// ---- GIFs built here -------------------------------------------------------

std::vector<std::uint8_t> Table(int entries) {
  std::vector<std::uint8_t> table;
  for (int i = 0; i < entries; ++i) {
    table.insert(table.end(),
                 {static_cast<std::uint8_t>(i * 40), static_cast<std::uint8_t>(255 - i),
                  static_cast<std::uint8_t>(i * 3 + 1)});
  }
  return table;
}

struct GifPicture {
  int screenWidth, screenHeight;
  int globalBits;  // 0: no global table
  int background;
  int left, top, width, height;
  int localBits;  // 0: no local table
  bool interlaced;
  std::vector<std::uint8_t> pixels;  // frame pixels, rows top-down
};

// `extensions` go between the comment and the image.
std::vector<std::uint8_t> BuildGif(const GifPicture& picture,
                                   const std::vector<std::uint8_t>& extensions = {}) {
  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  PutGifWord(gif, picture.screenWidth);
  PutGifWord(gif, picture.screenHeight);
  gif.push_back(picture.globalBits ? static_cast<std::uint8_t>(0xF0 | (picture.globalBits - 1)) : 0x70);
  gif.push_back(static_cast<std::uint8_t>(picture.background));
  gif.push_back(0);
  if (picture.globalBits) {
    std::vector<std::uint8_t> table = Table(1 << picture.globalBits);
    gif.insert(gif.end(), table.begin(), table.end());
  }
  // A comment extension before the image, which a reader must step over.
  gif.insert(gif.end(), {0x21, 0xFE, 3, 'a', 'b', 'c', 0});
  gif.insert(gif.end(), extensions.begin(), extensions.end());
  gif.push_back(0x2C);
  PutGifWord(gif, picture.left);
  PutGifWord(gif, picture.top);
  PutGifWord(gif, picture.width);
  PutGifWord(gif, picture.height);
  std::uint8_t flags = picture.interlaced ? 0x40 : 0;
  if (picture.localBits) flags |= static_cast<std::uint8_t>(0x80 | (picture.localBits - 1));
  gif.push_back(flags);
  if (picture.localBits) {
    std::vector<std::uint8_t> table = Table(1 << picture.localBits);
    std::reverse(table.begin(), table.end());  // differs from the global one
    gif.insert(gif.end(), table.begin(), table.end());
  }
  std::vector<std::uint8_t> stored;
  if (picture.interlaced) {
    for (auto [start, step] :
         {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}}) {
      for (int y = start; y < picture.height; y += step) {
        stored.insert(stored.end(), picture.pixels.begin() + y * picture.width,
                      picture.pixels.begin() + (y + 1) * picture.width);
      }
    }
  } else {
    stored = picture.pixels;
  }
  // Wide enough for every index either table allows, so a test can store
  // indexes beyond the smaller table.
  std::vector<std::uint8_t> lzw =
      LiteralLzw(stored, std::max({2, picture.globalBits, picture.localBits}));
  gif.insert(gif.end(), lzw.begin(), lzw.end());
  gif.push_back(0x3B);
  return gif;
}

class GifBuilt : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vexa-gif-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ASSERT_TRUE(plugin_.Loaded());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string Write(const std::vector<std::uint8_t>& bytes) {
    const std::string path = (folder_ / "built.gif").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  PluginBitmap Decode(const GifPicture& picture) { return DecodeBytes(BuildGif(picture)); }
  PluginBitmap DecodeBytes(const std::vector<std::uint8_t>& bytes) {
    const std::string path = Write(bytes);
    PluginInfo info;
    EXPECT_TRUE(plugin_.Info(path, info));
    PluginBitmap bitmap;
    EXPECT_TRUE(plugin_.Read(path, bitmap));
    EXPECT_EQ(info.bitCount, bitmap.bitCount);
    return bitmap;
  }
  Plugin plugin_{"ixgif32"};
  fs::path folder_;
};

std::vector<std::uint8_t> Pattern(int width, int height, int colours) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      pixels.push_back(static_cast<std::uint8_t>((x * 3 + y * 5) % colours));
  }
  return pixels;
}

TEST_F(GifBuilt, InterlacedFrameReadsAsStoredInOrder) {
  for (int height : {1, 2, 5, 9, 17}) {
    SCOPED_TRACE(height);
    std::vector<std::uint8_t> pixels = Pattern(7, height, 256);
    GifPicture plain{7, height, 8, 0, 0, 0, 7, height, 0, false, pixels};
    GifPicture interlaced = plain;
    interlaced.interlaced = true;
    PluginBitmap a = Decode(plain), b = Decode(interlaced);
    EXPECT_EQ(a.rows, b.rows);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 7; ++x)
        ASSERT_EQ(b.IndexTopDown(x, y), pixels[y * 7 + x]) << x << "," << y;
    }
  }
}

TEST_F(GifBuilt, FrameIsPlacedOnTheBackgroundOfTheScreen) {
  // A 3x2 frame at (4, 5) on a 10x8 screen whose background is index 6.
  std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 7};
  PluginBitmap bitmap = Decode(GifPicture{10, 8, 3, 6, 4, 5, 3, 2, 0, false, pixels});
  ASSERT_EQ(bitmap.width, 10);
  ASSERT_EQ(bitmap.height, 8);
  ASSERT_EQ(bitmap.bitCount, 4);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 4 && x < 7 && y >= 5 && y < 7;
      const int expected = inside ? pixels[(y - 5) * 3 + (x - 4)] : 6;
      ASSERT_EQ(bitmap.IndexTopDown(x, y), expected) << x << "," << y;
    }
  }
  // A frame running past the screen is clipped to it.
  bitmap = Decode(GifPicture{4, 3, 3, 0, 2, 1, 3, 4, 0, true, Pattern(3, 4, 8)});
  ASSERT_EQ(bitmap.width, 4);
  EXPECT_EQ(bitmap.IndexTopDown(3, 2), Pattern(3, 4, 8)[1 * 3 + 1]);
  EXPECT_EQ(bitmap.IndexTopDown(1, 2), 0);
}

TEST_F(GifBuilt, TableSizeSetsTheBitCount) {
  struct Case {
    int tableBits, bits;
  } cases[] = {{1, 1}, {2, 4}, {4, 4}, {5, 8}, {8, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tableBits);
    std::vector<std::uint8_t> pixels = Pattern(9, 3, 1 << c.tableBits);
    PluginBitmap bitmap = Decode(GifPicture{9, 3, c.tableBits, 0, 0, 0, 9, 3, 0, false, pixels});
    ASSERT_EQ(bitmap.bitCount, c.bits);
    std::vector<std::uint8_t> table = Table(1 << c.tableBits);
    ASSERT_EQ(bitmap.palette.size(), std::size_t{1} << c.bits);
    for (std::size_t i = 0; i < bitmap.palette.size(); ++i) {
      const std::uint32_t expected =
          i < table.size() / 3 ? (std::uint32_t(table[3 * i]) << 16) |
                                     (std::uint32_t(table[3 * i + 1]) << 8) | table[3 * i + 2]
                               : 0;
      EXPECT_EQ(bitmap.palette[i], expected) << i;
    }
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 9; ++x) ASSERT_EQ(bitmap.IndexTopDown(x, y), pixels[y * 9 + x]);
    }
  }
}

TEST_F(GifBuilt, LocalTableWinsAndOutOfRangeIndexesBecomeZero) {
  // Global table of 256, local one of 4: indexes 4 and up are outside it.
  std::vector<std::uint8_t> pixels = {0, 1, 2, 3, 4, 200};
  PluginBitmap bitmap = Decode(GifPicture{6, 1, 8, 0, 0, 0, 6, 1, 2, false, pixels});
  ASSERT_EQ(bitmap.bitCount, 4);
  std::vector<std::uint8_t> local = Table(4);
  std::reverse(local.begin(), local.end());
  EXPECT_EQ(bitmap.palette[0],
            (std::uint32_t(local[0]) << 16) | (std::uint32_t(local[1]) << 8) | local[2]);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(bitmap.IndexTopDown(x, 0), x);
  EXPECT_EQ(bitmap.IndexTopDown(4, 0), 0);
  EXPECT_EQ(bitmap.IndexTopDown(5, 0), 0);
}

TEST_F(GifBuilt, CutPixelDataGivesNoBlock) {
  // With a transparent index too: the picture read with alpha fails alike.
  for (int transparent : {-1, 7}) {
    SCOPED_TRACE(transparent);
    std::vector<std::uint8_t> bytes =
        BuildGif(GifPicture{16, 16, 8, 0, 0, 0, 16, 16, 0, false, Pattern(16, 16, 256)},
                 transparent < 0 ? std::vector<std::uint8_t>{} : GifControlBlock(transparent));
    bytes.resize(bytes.size() / 2);
    PluginBitmap bitmap;
    EXPECT_FALSE(plugin_.Read(Write(bytes), bitmap));
  }
}

// ---- Transparency --------------------------------------------------------

// The alpha reading of a GIF against its palette reading (the same file
// without a transparent index): the colour of every pixel unchanged, alpha 0
// exactly where `stored` (the index the file stores there) is the transparent
// one, 255 elsewhere.
void ExpectAlphaReading(const PluginBitmap& alpha, const PluginBitmap& palette, int transparent,
                        const std::function<int(int x, int y)>& stored) {
  ASSERT_EQ(alpha.bitCount, 32);
  ASSERT_LE(palette.bitCount, 8);
  ASSERT_EQ(alpha.width, palette.width);
  ASSERT_EQ(alpha.height, palette.height);
  EXPECT_TRUE(alpha.palette.empty());
  int hidden = 0;
  for (int y = 0; y < alpha.height; ++y) {
    for (int x = 0; x < alpha.width; ++x) {
      ASSERT_EQ(alpha.RgbTopDown(x, y), palette.RgbTopDown(x, y)) << x << "," << y;
      const bool clear = stored(x, y) == transparent;
      ASSERT_EQ(alpha.PixelTopDown(x, y)[3], clear ? 0 : 255) << x << "," << y;
      hidden += clear;
    }
  }
  // Both kinds of pixel occur, or the comparison would prove little.
  EXPECT_GT(hidden, 0);
  EXPECT_LT(hidden, alpha.width * alpha.height);
}

struct TransparentCase {
  const char* name;
  GifPicture picture;
  int transparent;
};
void PrintTo(const TransparentCase& c, std::ostream* os) {
  *os << c.name;
}

class GifTransparentBuilt : public GifBuilt,
                            public ::testing::WithParamInterface<TransparentCase> {};

TEST_P(GifTransparentBuilt, TransparentIndexReadsAsAlpha) {
  const TransparentCase& c = GetParam();
  const GifPicture& p = c.picture;
  const PluginBitmap palette = DecodeBytes(BuildGif(p));
  const PluginBitmap alpha = DecodeBytes(BuildGif(p, GifControlBlock(c.transparent)));
  ExpectAlphaReading(alpha, palette, c.transparent, [&p](int x, int y) {
    const bool inside = x >= p.left && x < p.left + p.width && y >= p.top && y < p.top + p.height;
    return inside ? p.pixels[static_cast<std::size_t>((y - p.top) * p.width + (x - p.left))]
                  : p.background;
  });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GifTransparentBuilt,
    ::testing::Values(
        TransparentCase{"WholeScreen", {9, 4, 3, 0, 0, 0, 9, 4, 0, false, Pattern(9, 4, 8)}, 3},
        TransparentCase{"Interlaced", {7, 11, 8, 0, 0, 0, 7, 11, 0, true, Pattern(7, 11, 256)}, 0},
        TransparentCase{"OneBitTable", {13, 3, 1, 0, 0, 0, 13, 3, 0, false, Pattern(13, 3, 2)}, 1},
        // The screen around a small frame shows the background index: hidden
        // when that is the transparent one, shown when it is not.
        TransparentCase{
            "BackgroundIsTransparent", {10, 8, 3, 6, 4, 5, 3, 2, 0, false, {1, 2, 6, 4, 6, 7}}, 6},
        TransparentCase{
            "BackgroundIsOpaque", {10, 8, 3, 6, 4, 5, 3, 2, 0, false, {1, 2, 3, 4, 5, 7}}, 2},
        // A local table of 4: the stored index 200 lies beyond it and shows
        // entry 0, yet it is the transparent index the file names.
        TransparentCase{"IndexBeyondTheTable",
                        {6, 1, 8, 0, 0, 0, 6, 1, 2, false, {0, 1, 2, 3, 200, 200}},
                        200}),
    [](const auto& info) { return std::string(info.param.name); });

// Graphic control blocks that name no transparent index for the image leave
// the reading byte for byte as it is without them.
TEST_F(GifBuilt, ControlBlocksWithoutTransparencyChangeNothing) {
  const GifPicture picture{11, 5, 4, 2, 0, 0, 11, 5, 0, true, Pattern(11, 5, 16)};
  const PluginBitmap plain = DecodeBytes(BuildGif(picture));
  const std::vector<std::uint8_t> plainText = {0x21, 0x01, 12, 0, 0, 0, 0, 0,   0,
                                               0,    0,    0,  0, 0, 0, 1, 'x', 0};
  std::vector<std::uint8_t> spentOnText = GifControlBlock(3);
  spentOnText.insert(spentOnText.end(), plainText.begin(), plainText.end());
  std::vector<std::uint8_t> overridden = GifControlBlock(3);
  const std::vector<std::uint8_t> off = GifControlBlock(-1);
  overridden.insert(overridden.end(), off.begin(), off.end());
  // A control block of 5 bytes is not one the format defines.
  const std::vector<std::uint8_t> misshapen = {0x21, 0xF9, 5, 1, 0, 0, 3, 0, 0};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> extensions;
  } cases[] = {{"flag off", off},
               {"spent on a plain-text graphic", spentOnText},
               {"a later block without transparency", overridden},
               {"misshapen", misshapen}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PluginBitmap read = DecodeBytes(BuildGif(picture, c.extensions));
    EXPECT_EQ(read.bitCount, plain.bitCount);
    EXPECT_EQ(read.palette, plain.palette);
    EXPECT_EQ(read.rows, plain.rows);
  }
}

// The corpus files with a transparent index, against the same file with that
// index's flag cleared, which reads as a palette picture.
class GifPluginTransparentSample : public GifBuilt,
                                   public ::testing::WithParamInterface<const char*> {};

TEST_P(GifPluginTransparentSample, ColoursStayAndTheTransparentIndexIsHidden) {
  std::ifstream in(SamplePath(std::string("gif/") + GetParam()), std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 13u);
  // The first control block after the header and the global table belongs
  // to the first image in both files.
  const std::size_t table = (bytes[10] & 0x80) ? 3u << ((bytes[10] & 7) + 1) : 0;
  const std::uint8_t control[] = {0x21, 0xF9, 4};
  const auto found = std::search(bytes.begin() + 13 + static_cast<std::ptrdiff_t>(table),
                                 bytes.end(), std::begin(control), std::end(control));
  ASSERT_NE(found, bytes.end());
  const std::size_t at = static_cast<std::size_t>(found - bytes.begin());
  ASSERT_EQ(bytes[at + 3] & 1, 1);
  const int transparent = bytes[at + 6];
  const PluginBitmap alpha = DecodeBytes(bytes);
  bytes[at + 3] &= 0xFE;
  const PluginBitmap palette = DecodeBytes(bytes);
  ExpectAlphaReading(alpha, palette, transparent,
                     [&palette](int x, int y) { return palette.IndexTopDown(x, y); });
}

INSTANTIATE_TEST_SUITE_P(Corpus, GifPluginTransparentSample,
                         ::testing::Values("static_transparent.gif", "missing_background.gif"),
                         [](const auto& info) { return TestName(info.param); });

}  // namespace
}  // namespace vexa::testing
