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
#include <string>
#include <vector>

#include "tests/plugins/plugin_harness.h"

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
                                           GifSample{"static_transparent.gif", 100, 100, 1},
                                           GifSample{"animated_loop.gif", 100, 100, 8},
                                           GifSample{"missing_background.gif", 32, 32, 4}),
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

void Put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// LZW data that never grows its code width: every pixel is sent as a
// literal and the table is cleared before it could need a wider code.
std::vector<std::uint8_t> LiteralLzw(const std::vector<std::uint8_t>& pixels, int minCodeSize) {
  const int clear = 1 << minCodeSize;
  const int width = minCodeSize + 1;
  const int run = std::max(1, (1 << width) - clear - 4);
  std::vector<std::uint8_t> bytes;
  std::uint32_t bits = 0;
  int count = 0;
  auto emit = [&](int code) {
    bits |= static_cast<std::uint32_t>(code) << count;
    count += width;
    while (count >= 8) {
      bytes.push_back(static_cast<std::uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (i % run == 0) emit(clear);
    emit(pixels[i]);
  }
  emit(clear + 1);
  if (count > 0) bytes.push_back(static_cast<std::uint8_t>(bits));
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(minCodeSize)};
  for (std::size_t at = 0; at < bytes.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, bytes.size() - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  out.push_back(0);
  return out;
}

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

std::vector<std::uint8_t> BuildGif(const GifPicture& picture) {
  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(gif, picture.screenWidth);
  Put16(gif, picture.screenHeight);
  gif.push_back(picture.globalBits ? static_cast<std::uint8_t>(0xF0 | (picture.globalBits - 1)) : 0x70);
  gif.push_back(static_cast<std::uint8_t>(picture.background));
  gif.push_back(0);
  if (picture.globalBits) {
    std::vector<std::uint8_t> table = Table(1 << picture.globalBits);
    gif.insert(gif.end(), table.begin(), table.end());
  }
  // A comment extension before the image, which a reader must step over.
  gif.insert(gif.end(), {0x21, 0xFE, 3, 'a', 'b', 'c', 0});
  gif.push_back(0x2C);
  Put16(gif, picture.left);
  Put16(gif, picture.top);
  Put16(gif, picture.width);
  Put16(gif, picture.height);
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
  PluginBitmap Decode(const GifPicture& picture) {
    const std::string path = Write(BuildGif(picture));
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
  std::vector<std::uint8_t> bytes =
      BuildGif(GifPicture{16, 16, 8, 0, 0, 0, 16, 16, 0, false, Pattern(16, 16, 256)});
  bytes.resize(bytes.size() / 2);
  PluginBitmap bitmap;
  EXPECT_FALSE(plugin_.Read(Write(bytes), bitmap));
}

}  // namespace
}  // namespace vexa::testing
