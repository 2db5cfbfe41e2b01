// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG plug-in through its C entry points: the sample corpus, CMYK
// handling, refused and broken files.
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

// Turns a file name into a gtest parameter name by replacing every character that is not a letter
// or digit with an underscore, so "bad/missing-sof.jpg" becomes "bad_missing_sof_jpg".
std::string TestName(const std::string& file) {
  std::string name = file;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
  return name;
}

// One corpus picture and the facts both Info and Read must report for it. A bits value of 32 marks
// a CMYK picture and 8 a greyscale one.
struct JpegSample {
  const char* file;
  int width, height, bits;
};
// gtest calls this to print the parameter in failure messages, so only the file name appears
// instead of a byte dump of the struct.
void PrintTo(const JpegSample& sample, std::ostream* os) {
  *os << sample.file;
}

class JpegPluginSample : public ::testing::TestWithParam<JpegSample> {};

// Loads the plug-in fresh for each sample, then checks the header facts from Info against the
// bitmap from Read.
TEST_P(JpegPluginSample, HeaderAndPictureAgree) {
  Plugin plugin("ixjpg32");
  ASSERT_TRUE(plugin.Loaded());
  const JpegSample& sample = GetParam();
  const std::string path = SamplePath(std::string("jpeg/") + sample.file);
  PluginInfo info;
  ASSERT_TRUE(plugin.Info(path, info));
  EXPECT_EQ(info.width, sample.width);
  EXPECT_EQ(info.height, sample.height);
  EXPECT_EQ(info.bitCount, sample.bits);
  // The colour model is 5 exactly for the 32-bit CMYK samples and 0 for every other one.
  EXPECT_EQ(info.colourModel, sample.bits == 32 ? 5u : 0u);
  PluginBitmap bitmap;
  ASSERT_TRUE(plugin.Read(path, bitmap));
  EXPECT_EQ(bitmap.width, sample.width);
  EXPECT_EQ(bitmap.height, sample.height);
  EXPECT_EQ(bitmap.bitCount, sample.bits);
  // An 8-bit result must carry a grey ramp: entry i repeats i in each channel, so entry 128 is
  // 0x808080. Other depths carry no palette.
  if (sample.bits == 8) {
    ASSERT_EQ(bitmap.palette.size(), 256u);
    EXPECT_EQ(bitmap.palette[0], 0u);
    EXPECT_EQ(bitmap.palette[128], 0x808080u);
    EXPECT_EQ(bitmap.palette[255], 0xFFFFFFu);
  } else {
    EXPECT_TRUE(bitmap.palette.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, JpegPluginSample,
                         ::testing::Values(JpegSample{"hopper.jpg", 128, 128, 24},
                                           JpegSample{"hopper_gray.jpg", 128, 128, 8},
                                           JpegSample{"testorig.jpg", 227, 149, 24},
                                           JpegSample{"testimgari.jpg", 227, 149, 24},
                                           JpegSample{"sdl-sample.jpg", 23, 42, 24},
                                           JpegSample{"restarts.jpg", 33, 33, 24},
                                           JpegSample{"pil_sample_cmyk.jpg", 100, 100, 32},
                                           JpegSample{"jpg-cmyk-1.jpg", 32, 32, 32},
                                           JpegSample{"photoshop-200dpi.jpg", 200, 200, 24},
                                           JpegSample{"jfif_unit_cm.jpg", 1, 1, 8}),
                         [](const auto& info) { return TestName(info.param.file); });

// The parameter is a path below jpeg/, so the broken files name their bad/ subfolder.
class JpegPluginRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(JpegPluginRefused, GivesNoBlock) {
  Plugin plugin("ixjpg32");
  ASSERT_TRUE(plugin.Loaded());
  const std::string path = SamplePath(std::string("jpeg/") + GetParam());
  PluginBitmap bitmap;
  EXPECT_FALSE(plugin.Read(path, bitmap));
}

// 12-bit samples need a libjpeg built for them; the rest are broken.
INSTANTIATE_TEST_SUITE_P(Corpus, JpegPluginRefused,
                         ::testing::Values("12-bit.jpg", "bad/truncated_jpeg.jpg",
                                           "bad/missing-sof.jpg", "bad/invalid-dimensions.jpg"),
                         [](const auto& info) { return TestName(info.param); });

// Info alone already fails on the 12-bit sample, not only Read.
TEST(JpegPlugin, TwelveBitHeaderIsRefusedToo) {
  Plugin plugin("ixjpg32");
  ASSERT_TRUE(plugin.Loaded());
  PluginInfo info;
  EXPECT_FALSE(plugin.Info(SamplePath("jpeg/12-bit.jpg"), info));
}

TEST(JpegPlugin, AdobeCmykIsInvertedBackToInk) {
  Plugin plugin("ixjpg32");
  ASSERT_TRUE(plugin.Loaded());
  PluginBitmap bitmap;
  ASSERT_TRUE(plugin.Read(SamplePath("jpeg/pil_sample_cmyk.jpg"), bitmap));
  // The picture is red in its top-left corner and black in the opposite one.
  const std::uint8_t* red = bitmap.PixelTopDown(0, 0);  // yellow, magenta, cyan, black
  // A red corner in this byte order means strong yellow and magenta, with no cyan and no black.
  EXPECT_GT(red[0], 204);
  EXPECT_GT(red[1], 204);
  EXPECT_EQ(red[2], 0);
  EXPECT_EQ(red[3], 0);
  const std::uint8_t* black = bitmap.PixelTopDown(bitmap.width - 1, bitmap.height - 1);
  // The opposite corner must be almost all black ink.
  EXPECT_GT(black[3], 229);
}

// SetUp makes a fresh temporary folder with mkdtemp, which fills in the XXXXXX in place, so the
// pattern string must be writable. It then loads testorig.jpg into original_. The size check keeps
// partial copies long enough to still hold the header. TearDown removes the folder and ignores any
// error.
class JpegScratch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vexa-jpg-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::ifstream in(SamplePath("jpeg/testorig.jpg"), std::ios::binary);
    original_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_GT(original_.size(), 1000u);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // Writes the first `bytes` bytes of the original to copy.jpg. Each call overwrites the same
  // file, so a test must read one copy before writing the next.
  std::string WriteCopy(std::size_t bytes) {
    const std::string path = (folder_ / "copy.jpg").string();
    std::ofstream(path, std::ios::binary)
        .write(original_.data(), static_cast<std::streamsize>(bytes));
    return path;
  }
  fs::path folder_;
  std::vector<char> original_;
};

TEST_F(JpegScratch, MissingImageDataGivesNoBlock) {
  Plugin plugin("ixjpg32");
  ASSERT_TRUE(plugin.Loaded());
  PluginBitmap bitmap;
  // Keeps 60 percent of the file: an original of 2000 bytes leaves 1200, which cuts off part of
  // the image data.
  EXPECT_FALSE(plugin.Read(WriteCopy(original_.size() * 6 / 10), bitmap));
}

TEST_F(JpegScratch, OnlyTheEndMarkerMissingStillReads) {
  Plugin plugin("ixjpg32");
  ASSERT_TRUE(plugin.Loaded());
  // The file must end in the FF D9 end marker, so dropping two bytes removes exactly that marker
  // and nothing else.
  ASSERT_EQ(static_cast<unsigned char>(original_[original_.size() - 2]), 0xFF);
  ASSERT_EQ(static_cast<unsigned char>(original_[original_.size() - 1]), 0xD9);
  PluginBitmap whole, cut;
  ASSERT_TRUE(plugin.Read(WriteCopy(original_.size()), whole));
  ASSERT_TRUE(plugin.Read(WriteCopy(original_.size() - 2), cut));
  // Losing only the end marker must still decode every row identically.
  EXPECT_EQ(cut.rows, whole.rows);
}

}  // namespace
}  // namespace vexa::testing
