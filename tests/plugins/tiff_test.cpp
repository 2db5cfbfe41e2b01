// SPDX-License-Identifier: GPL-3.0-or-later
// The TIFF plug-in through its C entry points: the sample corpus, broken
// files, and whole pictures written with WriteTIFFFile and read back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/plugins/plugin_harness.h"

namespace vexa::testing {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class TiffScratch : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX in place, which is why the pattern is a mutable string; a failed
  // ASSERT in SetUp stops the test before it uses folder_.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vexa-tif-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(folder_, ignored);
  }
  // Lists only the folder's direct entries, by name, sorted so comparisons with an expected list
  // don't depend on directory order.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path folder_;
};

// gtest parameter names may hold only letters, digits and underscores, so every other character
// becomes '_': "16bit.MM.cropped.tif" becomes "16bit_MM_cropped_tif".
std::string TestName(const std::string& file) {
  std::string name = file;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
  return name;
}

// bits is the bit count the plug-in reports, not the stored depth; cmyk marks files whose Info
// must give colour model 5 rather than 0.
struct TiffSample {
  const char* file;
  int width, height, bits;
  bool cmyk;
};
void PrintTo(const TiffSample& sample, std::ostream* os) {
  *os << sample.file;
}

// Files with 16-bit samples are listed at the depth they come back in, 8, 24 or 32.
const TiffSample kTiffSamples[] = {
    {"palette-1c-1b.tif", 157, 151, 1, false},
    {"palette-1c-4b.tif", 157, 151, 4, false},
    {"palette-1c-8b.tif", 157, 151, 8, false},
    {"flower-palette-02.tif", 73, 43, 4, false},
    {"miniswhite-1c-1b.tif", 157, 151, 1, false},
    {"minisblack-1c-8b.tif", 157, 151, 8, false},
    {"flower-minisblack-04.tif", 73, 43, 4, false},
    {"16bit.MM.cropped.tif", 64, 64, 8, false},
    {"minisblack-2c-8b-alpha.tif", 64, 64, 32, false},
    {"hopper.tif", 128, 128, 24, false},
    {"flower-rgb-planar-08.tif", 73, 43, 24, false},
    {"flower-rgb-contig-16.tif", 73, 43, 24, false},
    {"32bpp-None.tif", 162, 20, 32, false},
    {"rgb_palette_alpha.tif", 400, 300, 32, false},
    {"flower-separated-contig-08.tif", 73, 43, 32, true},
    {"flower-separated-contig-16.tif", 73, 43, 32, true},
    {"flower-separated-planar-08.tif", 73, 43, 32, true},
    {"cmyk-small.tif", 2, 3, 32, true},
    {"tiff_strip_cmyk_jpeg.tif", 100, 100, 32, true},
    {"hopper_lzw.tif", 128, 128, 24, false},
    {"hopper_g4.tif", 128, 128, 1, false},
    {"quad-tile.jpg.tif", 512, 384, 24, false},
    {"tiled.tif", 400, 300, 24, false},
    {"ojpeg_zackthecat_subsamp22_single_strip.tif", 234, 213, 24, false},
    {"hopper_bigtiff.tif", 128, 128, 24, false},
    {"multipage.tif", 10, 10, 1, false},
    {"sdl-sample.tif", 23, 42, 24, false},
};

class TiffPluginSample : public ::testing::TestWithParam<TiffSample> {};

TEST_P(TiffPluginSample, HeaderAndPictureAgree) {
  Plugin plugin("ixtif32");
  ASSERT_TRUE(plugin.Loaded());
  const TiffSample& sample = GetParam();
  const std::string path = SamplePath(std::string("tiff/") + sample.file);
  PluginInfo info;
  // Info is checked against the table first, then Read must agree with Info, so the two entry
  // points cannot drift apart.
  ASSERT_TRUE(plugin.Info(path, info));
  EXPECT_EQ(info.width, sample.width);
  EXPECT_EQ(info.height, sample.height);
  EXPECT_EQ(info.bitCount, sample.bits);
  EXPECT_EQ(info.colourModel, sample.cmyk ? 5u : 0u);
  PluginBitmap bitmap;
  ASSERT_TRUE(plugin.Read(path, bitmap));
  EXPECT_EQ(bitmap.width, info.width);
  EXPECT_EQ(bitmap.height, info.height);
  EXPECT_EQ(bitmap.bitCount, info.bitCount);
  // Pictures of 8 bits or fewer carry 2^bits palette entries, e.g. 16 for 4 bits; deeper ones
  // carry none.
  EXPECT_EQ(bitmap.palette.size(), sample.bits <= 8 ? std::size_t{1} << sample.bits : 0u);
}

INSTANTIATE_TEST_SUITE_P(Corpus, TiffPluginSample, ::testing::ValuesIn(kTiffSamples),
                         [](const auto& info) { return TestName(info.param.file); });

class TiffPluginBad : public ::testing::TestWithParam<const char*> {};

TEST_P(TiffPluginBad, GivesNoBlock) {
  Plugin plugin("ixtif32");
  ASSERT_TRUE(plugin.Loaded());
  const std::string path = SamplePath(std::string("tiff/bad/") + GetParam());
  PluginInfo info;
  PluginBitmap bitmap;
  // Both entry points must fail on each damaged file.
  EXPECT_FALSE(plugin.Info(path, info));
  EXPECT_FALSE(plugin.Read(path, bitmap));
}

INSTANTIATE_TEST_SUITE_P(Corpus, TiffPluginBad,
                         ::testing::Values("test_ifd_loop_to_self.tif", "seek_too_large.tif",
                                           "libtiff_segfault.tif"),
                         [](const auto& info) { return TestName(info.param); });

// Uses EXPECT, since ASSERT cannot be used in a function returning a value; a failed read is
// recorded and the default bitmap then fails the comparisons that follow.
PluginBitmap ReadSample(const Plugin& plugin, const std::string& file) {
  PluginBitmap bitmap;
  EXPECT_TRUE(plugin.Read(SamplePath("tiff/" + file), bitmap)) << file;
  return bitmap;
}

// Largest difference between two bitmaps of the same shape, byte by byte.
int MaxByteDifference(const PluginBitmap& a, const PluginBitmap& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.bitCount, b.bitCount);
  // Buffers of different lengths give 256, one more than any byte difference can be, so every
  // check on the result fails; size mismatches above are recorded but do not stop the comparison.
  if (a.rows.size() != b.rows.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    worst = std::max(worst, std::abs(int(a.rows[i]) - int(b.rows[i])));
  }
  return worst;
}

TEST(TiffPlugin, SeparatePlanesReadAsContiguous) {
  Plugin plugin("ixtif32");
  ASSERT_TRUE(plugin.Loaded());
  PluginBitmap planar = ReadSample(plugin, "flower-separated-planar-08.tif");
  PluginBitmap contig = ReadSample(plugin, "flower-separated-contig-08.tif");
  // Separate CMYK planes must interleave into exactly the contiguous file's bytes; comparing rows
  // as well makes gtest show both buffers when they differ.
  EXPECT_EQ(MaxByteDifference(planar, contig), 0);
  EXPECT_EQ(planar.rows, contig.rows);
}

TEST(TiffPlugin, SixteenBitSamplesRoundToTheEightBitPicture) {
  Plugin plugin("ixtif32");
  ASSERT_TRUE(plugin.Loaded());
  // The same flower stored with 8 and with 16 bits per sample.
  EXPECT_LE(MaxByteDifference(ReadSample(plugin, "flower-separated-contig-16.tif"),
                              ReadSample(plugin, "flower-separated-contig-08.tif")),
            1);
  // The 16-bit RGB file is compared with the planar 8-bit one, so this also crosses the planar and
  // contiguous paths; rounding may move each byte by at most 1.
  EXPECT_LE(MaxByteDifference(ReadSample(plugin, "flower-rgb-contig-16.tif"),
                              ReadSample(plugin, "flower-rgb-planar-08.tif")),
            1);
}

TEST(TiffPlugin, OneBitPalettes) {
  Plugin plugin("ixtif32");
  ASSERT_TRUE(plugin.Loaded());
  // Min-is-white keeps its bits and says so in the palette.
  EXPECT_EQ(ReadSample(plugin, "miniswhite-1c-1b.tif").palette,
            (std::vector<std::uint32_t>{0xFFFFFF, 0x000000}));
  // The Group 4 file must give the same white-first palette.
  EXPECT_EQ(ReadSample(plugin, "hopper_g4.tif").palette,
            (std::vector<std::uint32_t>{0xFFFFFF, 0x000000}));
  // A colour map that is not black and white is kept as it is.
  std::vector<std::uint32_t> multipage = ReadSample(plugin, "multipage.tif").palette;
  // The colour map must be neither black-then-white nor white-then-black, so a two-entry default
  // did not take its place.
  EXPECT_NE(multipage, (std::vector<std::uint32_t>{0x000000, 0xFFFFFF}));
  EXPECT_NE(multipage, (std::vector<std::uint32_t>{0xFFFFFF, 0x000000}));
}

TEST(TiffPlugin, TwoBitPaletteWidensToFourBits) {
  Plugin plugin("ixtif32");
  ASSERT_TRUE(plugin.Loaded());
  PluginBitmap bitmap = ReadSample(plugin, "flower-palette-02.tif");
  ASSERT_EQ(bitmap.bitCount, 4);
  for (int y = 0; y < bitmap.height; ++y) {
    // Indexes stay in 0 to 3 although the bitmap is 4-bit, and the twelve palette entries past the
    // stored four must be zero.
    for (int x = 0; x < bitmap.width; ++x) ASSERT_LT(bitmap.IndexTopDown(x, y), 4);
  }
  for (std::size_t i = 4; i < 16; ++i) EXPECT_EQ(bitmap.palette[i], 0u) << i;
}

TEST_F(TiffScratch, TruncatedStripDataGivesNoBlock) {
  Plugin plugin("ixtif32");
  ASSERT_TRUE(plugin.Loaded());
  // These two keep their directory at the front, so the cut removes pixels.
  for (const char* name : {"rgb_palette_alpha.tif", "cmyk-small.tif"}) {
    std::ifstream in(SamplePath(std::string("tiff/") + name), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = (folder_ / name).string();
    // Only the first 60 percent is written, e.g. 1000 bytes become 600; the temporary stream
    // closes at the end of the statement, before Read opens the file.
    std::ofstream(cut, std::ios::binary).write(bytes.data(), bytes.size() * 6 / 10);
    PluginBitmap bitmap;
    EXPECT_FALSE(plugin.Read(cut, bitmap)) << name;
  }
}

// ---- WriteTIFFFile ----------------------------------------------------------

// A packed bitmap as the program hands it over: header, palette, rows with
// memory row 0 first.
std::vector<std::uint8_t> MakeBlock(int width, int height, int bits,
                                    const std::vector<std::uint32_t>& palette) {
  // Rows are padded to a multiple of 4 bytes: 37 pixels at 1 bit need 5 bytes but take (37 + 31) /
  // 32 * 4 = 8, and at 24 bits 111 bytes take 112.
  const std::size_t stride = ((std::size_t(width) * bits + 31) / 32) * 4;
  std::vector<std::uint8_t> block(40 + 4 * palette.size() + stride * height);
  auto put32 = [&block](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) block[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // The 40-byte header follows the Windows BITMAPINFOHEADER layout: size, width, height, one plane
  // at 12, bit count at 14, image size at 20, palette length at 32 and 36; compression at 16 stays
  // 0.
  put32(0, 40);
  put32(4, width);
  put32(8, height);
  block[12] = 1;
  block[14] = static_cast<std::uint8_t>(bits);
  put32(20, static_cast<std::uint32_t>(stride * height));
  put32(32, static_cast<std::uint32_t>(palette.size()));
  put32(36, static_cast<std::uint32_t>(palette.size()));
  // Each palette entry is blue, green, red and a zero fourth byte, taken from an 0xRRGGBB value.
  for (std::size_t i = 0; i < palette.size(); ++i) {
    block[40 + 4 * i] = static_cast<std::uint8_t>(palette[i]);
    block[41 + 4 * i] = static_cast<std::uint8_t>(palette[i] >> 8);
    block[42 + 4 * i] = static_cast<std::uint8_t>(palette[i] >> 16);
  }
  std::uint8_t* rows = block.data() + 40 + 4 * palette.size();
  for (int y = 0; y < height; ++y) {
    for (std::size_t i = 0; i < stride; ++i) {
      // Bytes wrap modulo 256; the (y * i) % 7 term keeps rows from being plain shifts of each
      // other, so a swapped or misordered row shows up. Padding bytes get values too.
      rows[y * stride + i] = static_cast<std::uint8_t>(y * 37 + i * 11 + ((y * i) % 7) * 29);
    }
  }
  return block;
}

// 2^bits grey entries spread evenly from 0 to 255 and copied into red, green and blue by the
// 0x010101 factor: bits 1 gives {0x000000, 0xFFFFFF}. bits must be at least 1, as the size minus
// one is the divisor.
std::vector<std::uint32_t> Ramp(int bits) {
  std::vector<std::uint32_t> ramp(std::size_t{1} << bits);
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    ramp[i] = static_cast<std::uint32_t>(i * 255 / (ramp.size() - 1)) * 0x010101u;
  }
  return ramp;
}

// Fixed arbitrary colours; i = 0 gives 0x0DC8FF (red 13, green 200, blue 255).
std::vector<std::uint32_t> Colours(int count) {
  std::vector<std::uint32_t> colours(count);
  for (int i = 0; i < count; ++i) {
    colours[i] = static_cast<std::uint32_t>((i * 97 + 13) & 0xFF) << 16 |
                 static_cast<std::uint32_t>((i * 53 + 200) & 0xFF) << 8 |
                 static_cast<std::uint32_t>((255 - i * 7) & 0xFF);
  }
  return colours;
}

struct RoundTrip {
  const char* name;
  int bits;
  std::vector<std::uint32_t> palette;
  // When set, 1 rather than 0 is passed as the writer's fifth argument.
  bool compressionOff;
};
void PrintTo(const RoundTrip& trip, std::ostream* os) {
  *os << trip.name;
}

class TiffWriteRoundTrip : public TiffScratch, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(TiffWriteRoundTrip, ReadsBackTheSamePixelsTopRowFirst) {
  Plugin plugin("ixtif32");
  ASSERT_TRUE(plugin.Loaded());
  // Writer gives the plug-in's write entry point, called directly below, so it must not be null.
  ASSERT_NE(plugin.Writer(), nullptr);
  const RoundTrip& trip = GetParam();
  const int width = 37, height = 23;  // odd sizes: padded rows, partial bytes
  std::vector<std::uint8_t> block = MakeBlock(width, height, trip.bits, trip.palette);
  const std::string path = (folder_ / "out.tif").string();
  // A nonzero result means success; the two numbers and two strings are passed through but not
  // checked after reading back.
  ASSERT_NE(plugin.Writer()(path.c_str(), block.data(), 300.0, 150.0, trip.compressionOff ? 1 : 0,
                            "Vexa 5.0", "FINAL: IMAGES=2"),
            0);
  // A single entry shows the write left no temporary file beside the output.
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.tif"});

  PluginInfo info;
  ASSERT_TRUE(plugin.Info(path, info));
  // 32-bit blocks must come back as colour model 5, as the CMYK samples report, and every other
  // depth as 0.
  EXPECT_EQ(info.colourModel, trip.bits == 32 ? 5u : 0u);
  PluginBitmap back;
  ASSERT_TRUE(plugin.Read(path, back));
  ASSERT_EQ(back.width, width);
  ASSERT_EQ(back.height, height);
  ASSERT_EQ(back.bitCount, trip.bits);
  // Palettes must survive exactly, including the white-first pair and the empty palette of 24 and
  // 32 bits.
  EXPECT_EQ(back.palette, trip.palette);

  // Memory row y of the written block is picture row y (top-down); the
  // plug-in hands pictures back bottom-up.
  PluginBitmap written = Plugin::Decode(block.data());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int memoryRow = y;
      const int pictureRowInWritten = height - 1 - memoryRow;  // as Decode sees it
      // Indexed pictures compare indexes, so a palette reordered together with its indexes still
      // fails; deeper ones compare bits/8 bytes per pixel, 3 or 4.
      if (trip.bits <= 8) {
        ASSERT_EQ(back.IndexTopDown(x, y), written.IndexTopDown(x, pictureRowInWritten))
            << x << "," << y;
      } else {
        const std::uint8_t* a = back.PixelTopDown(x, y);
        const std::uint8_t* b = written.PixelTopDown(x, pictureRowInWritten);
        ASSERT_TRUE(std::equal(a, a + trip.bits / 8, b)) << x << "," << y;
      }
    }
  }
}

// Each depth is written with the fifth argument 0, most also with 1; whiteblack1 and palette1
// check that two-entry palettes other than the grey ramp come back as given.
const RoundTrip kRoundTrips[] = {
    {"grey1", 1, Ramp(1), false},
    {"grey1_raw", 1, Ramp(1), true},
    {"whiteblack1", 1, {0xFFFFFF, 0x000000}, false},
    {"palette1", 1, {0x0000FF, 0xFFFF00}, true},
    {"palette4", 4, Colours(16), false},
    {"palette4_raw", 4, Colours(16), true},
    {"grey8", 8, Ramp(8), false},
    {"palette8", 8, Colours(256), false},
    {"palette8_raw", 8, Colours(256), true},
    {"rgb24", 24, {}, false},
    {"rgb24_raw", 24, {}, true},
    {"cmyk32", 32, {}, false},
    {"cmyk32_raw", 32, {}, true},
};

INSTANTIATE_TEST_SUITE_P(Bits, TiffWriteRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TiffScratch, TiffWriteIntoMissingFolderFailsAndLeavesNothing) {
  Plugin plugin("ixtif32");
  ASSERT_TRUE(plugin.Loaded());
  std::vector<std::uint8_t> block = MakeBlock(8, 8, 24, {});
  const std::string path = (folder_ / "missing" / "out.tif").string();
  // The writer must return 0 without creating the missing folder or leaving anything in the
  // scratch folder.
  EXPECT_EQ(plugin.Writer()(path.c_str(), block.data(), 72, 72, 0, nullptr, nullptr), 0);
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
  EXPECT_TRUE(Entries().empty());
}

TEST_F(TiffScratch, TiffWriteFailureRemovesTheTemporaryFile) {
  Plugin plugin("ixtif32");
  ASSERT_TRUE(plugin.Loaded());
  std::vector<std::uint8_t> block = MakeBlock(8, 8, 24, {});
  // The target is a folder: everything is written, the final rename fails.
  fs::create_directory(folder_ / "taken.tif");
  const std::string path = (folder_ / "taken.tif").string();
  // The write must fail and leave the folder at the target untouched, with no leftover file beside
  // it.
  EXPECT_EQ(plugin.Writer()(path.c_str(), block.data(), 72, 72, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Entries(), std::vector<std::string>{"taken.tif"});
  EXPECT_TRUE(fs::is_directory(folder_ / "taken.tif"));
  // A block the writer refuses (16 bits) creates nothing either.
  std::vector<std::uint8_t> sixteen = MakeBlock(8, 8, 16, {});
  const std::string other = (folder_ / "other.tif").string();
  // A 16-bit block and a null block are both refused with 0, and neither creates other.tif or a
  // temporary file.
  EXPECT_EQ(plugin.Writer()(other.c_str(), sixteen.data(), 72, 72, 0, nullptr, nullptr), 0);
  EXPECT_EQ(plugin.Writer()(other.c_str(), nullptr, 72, 72, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Entries(), std::vector<std::string>{"taken.tif"});
}

TEST_F(TiffScratch, TiffWriteReplacesAnExistingFile) {
  Plugin plugin("ixtif32");
  ASSERT_TRUE(plugin.Loaded());
  const std::string path = (folder_ / "out.tif").string();
  // Plain text, not a TIFF, present only to be replaced.
  std::ofstream(path) << "an older file";
  std::vector<std::uint8_t> block = MakeBlock(5, 4, 8, Colours(256));
  // Empty strings are accepted for the two text arguments.
  ASSERT_NE(plugin.Writer()(path.c_str(), block.data(), 72, 72, 0, "", ""), 0);
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.tif"});
  PluginInfo info;
  ASSERT_TRUE(plugin.Info(path, info));
  // Width 5 and 8 bits show the new picture took the place of the older bytes.
  EXPECT_EQ(info.width, 5);
  EXPECT_EQ(info.bitCount, 8);
}

}  // namespace
}  // namespace vexa::testing
