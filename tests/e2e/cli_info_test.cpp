// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "image/format_plugins.h"
#include "image/raster_image.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/e2e/cli_runner.h"

namespace vexa::testing {
namespace {

std::string Sample(const std::string& relative) { return std::string(VEXA_SAMPLES_DIR) + "/" + relative; }

struct InfoCase {
  const char* sample;
  const char* facts;  // lines the report must hold
};

class CliInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(CliInfo, ReportsTheHeaderAndDumpsThePictureUnchanged) {
  TempFolder folder;
  const std::string source = Sample(GetParam().sample);
  const std::string dump = folder.File("dump.tif");
  CliResult r = RunCli("info " + Quote(source) + " --dump " + Quote(dump));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(GetParam().facts), std::string::npos) << r.out;

  // The dump, read back through the TIFF reader, holds the same pixels.
  platform::ScriptedPlatform platform;
  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  image::RasterImage original, dumped;
  original.fileName = source;
  dumped.fileName = dump;
  ASSERT_EQ(original.LoadPicture(plugins), 0);
  ASSERT_EQ(dumped.LoadPicture(plugins), 0);
  original.Lock();
  dumped.Lock();
  ASSERT_EQ(original.block().bitCount(), dumped.block().bitCount());
  ASSERT_EQ(original.width, dumped.width);
  ASSERT_EQ(original.height, dumped.height);
  int differing = 0;
  for (int y = 0; y < original.height; ++y) {
    for (int x = 0; x < original.width; ++x) {
      std::uint8_t a1 = 0, a2 = 0;
      differing += original.PixelAndAlphaAt(x, y, a1) != dumped.PixelAndAlphaAt(x, y, a2) || a1 != a2;
    }
  }
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, CliInfo,
    ::testing::Values(InfoCase{"png/sdl-sample.png", "size: 23 x 42 pixels\nbits per pixel: 24\ncolour: RGB\n"},
                      InfoCase{"gif/sdl-palette.gif", "kind: GIF"},
                      InfoCase{"tiff/palette-1c-4b.tif", "bits per pixel: 4\ncolour: palette of 16 entries"},
                      InfoCase{"tiff/flower-separated-contig-08.tif", "colour: CMYK"},
                      InfoCase{"tiff/32bpp-None.tif", "colour: RGB with alpha"},
                      InfoCase{"bmp/sdl-sample.bmp", "kind: BMP"}));

TEST(CliInfoErrors, BrokenFilesAndBadUsage) {
  CliResult broken = RunCli("info " + Quote(Sample("tiff/bad/libtiff_segfault.tif")));
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_NE(broken.err.find("ERROR!: Cannot Proceed, Error Processing File!"), std::string::npos)
      << broken.err;
  EXPECT_EQ(RunCli("info").exitCode, 2);
  EXPECT_EQ(RunCli("info a.tif b.tif").exitCode, 2);
  EXPECT_EQ(RunCli("frobnicate").exitCode, 2);
  CliResult unknown = RunCli("info notes.txt");
  EXPECT_EQ(unknown.exitCode, 1);
}

}  // namespace
}  // namespace vexa::testing
