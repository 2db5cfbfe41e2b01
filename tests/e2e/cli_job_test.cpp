// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>

#include "core/options_file.h"
#include "core/project_file.h"
#include "image/format_plugins.h"
#include "image/process_record.h"
#include "image/raster_image.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/e2e/cli_runner.h"

namespace vexa::testing {
namespace {

namespace fs = std::filesystem;

std::uint32_t Pixel(int image, int x, int y) {
  return static_cast<std::uint32_t>((x & 255) | ((y & 255) << 8) | ((image * 60) << 16));
}

// Three 60 × 40 RGB TIFFs and one 30 × 40 (another aspect).
struct Inputs {
  TempFolder folder;
  std::vector<std::string> same, odd;
  Inputs() {
    for (int i = 0; i < 3; ++i) {
      same.push_back(folder.File("frame" + std::to_string(i) + ".tif"));
      WriteRgbTiff(same.back(), 60, 40, [i](int x, int y) { return Pixel(i, x, y); });
    }
    odd.push_back(folder.File("narrow.bmp"));
    WriteRgbBmp(odd.back(), 30, 40, [](int x, int y) { return Pixel(3, x, y); });
  }
  std::string List(const std::vector<std::string>& names) const {
    std::string out;
    for (const auto& n : names) out += Quote(n) + " ";
    return out;
  }
};

TEST(CliInterlace, WritesTheInterlacedFileWithItsRecord) {
  Inputs in;
  const std::string out = in.folder.File("out.tif");
  // 3 images at 20 lpi, 1.5 × 1 in: 60 lines per inch of pixels, 90 × 60 pixels.
  CliResult r = RunCli("interlace " + in.List(in.same) + "-o " + Quote(out) +
                       " --settings " + Quote(in.folder.path()) + " --lpi 20 --width 1.5 --height 1");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, out + "\n");
  std::string record;
  ASSERT_EQ(image::ReadRecordText(out, record), 0);
  EXPECT_EQ(record, "FINAL: IMAGES=3 BOOST=1 LPI=20 X=1.5inch Y=1inch LPI=20 VERT SEP=0");

  platform::ScriptedPlatform platform;
  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  image::RasterImage result;
  result.fileName = out;
  ASSERT_EQ(result.OpenStream(plugins), 0);
  EXPECT_EQ(result.width, 90);
  EXPECT_EQ(result.height, 60);
  // Column c comes from image c mod 3 at source column c × 59 ÷ 89.
  ASSERT_EQ(result.AdvanceToRow(0), 0);
  for (int c = 0; c < 90; c += 7) {
    const int source = c * 59 / 89;
    EXPECT_EQ(result.PixelInRow(c), image::PackRgb(static_cast<std::uint8_t>(source), 0,
                                                   static_cast<std::uint8_t>((c % 3) * 60)))
        << c;
  }
  // The settings folder was only read: nothing written there but the output.
  EXPECT_FALSE(fs::exists(in.folder.File("USER.cfg")));
}

TEST(CliInterlace, BothEnginesWriteTheSameFile) {
  Inputs in;
  const std::string memory = in.folder.File("memory.tif"), stream = in.folder.File("stream.tif");
  // 1 in at 20 lpi needs 40 columns of each 60-column input: enhancement is offered.
  const std::string flags = " --lpi 20 --width 1 --height 1 --separators 2 --blend --marks "
                            "0.25,0.25,0.5,none --enhance 2 --settings " + Quote(in.folder.path());
  ASSERT_EQ(RunCli("interlace " + in.List(in.same) + "-o " + Quote(memory) + " --engine memory" + flags).exitCode, 0);
  ASSERT_EQ(RunCli("interlace " + in.List(in.same) + "-o " + Quote(stream) + " --engine stream" + flags).exitCode, 0);
  platform::ScriptedPlatform platform;
  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  image::RasterImage a, b;
  a.fileName = memory;
  b.fileName = stream;
  ASSERT_EQ(a.OpenStream(plugins), 0);
  ASSERT_EQ(b.OpenStream(plugins), 0);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  int differing = 0;
  for (int y = 0; y < a.height; ++y) {
    ASSERT_EQ(a.AdvanceToRow(y), 0);
    ASSERT_EQ(b.AdvanceToRow(y), 0);
    for (int x = 0; x < a.width; ++x) differing += a.PixelInRow(x) != b.PixelInRow(x);
  }
  EXPECT_EQ(differing, 0);
  std::string ra, rb;
  image::ReadRecordText(memory, ra);
  image::ReadRecordText(stream, rb);
  EXPECT_NE(ra.find("FINAL: IMAGES=3 BOOST=6 LPI=20 X=1inch"), std::string::npos) << ra;
  EXPECT_NE(ra.find("VERT SEP=2"), std::string::npos) << ra;
  EXPECT_EQ(rb, ra);
}

struct ResampleCase {
  const char* engine;
  const char* direction;
  const char* word;
};

class CliResample : public ::testing::TestWithParam<ResampleCase> {};

TEST_P(CliResample, WritesThePrinterResolutionWithItsRecord) {
  Inputs in;
  const std::string out = in.folder.File("out.tif");
  CliResult r = RunCli("interlace " + in.List(in.same) + "-o " + Quote(out) + " --settings " +
                       Quote(in.folder.path()) + " --lpi 20 --width 1.5 --height 1 --resample 150 " +
                       "--engine " + GetParam().engine + " " + GetParam().direction);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string record;
  ASSERT_EQ(image::ReadRecordText(out, record), 0);
  EXPECT_NE(record.find(std::string("LPI=20 ") + GetParam().word + " SEP="), std::string::npos) << record;
  EXPECT_NE(record.find("RESAMPLE=150"), std::string::npos) << record;
  platform::ScriptedPlatform platform;
  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  image::RasterImage result;
  result.fileName = out;
  ASSERT_EQ(result.ReadHeader(plugins), 0);
  EXPECT_EQ(result.width, 225);  // 1.5 in at 150 ppi
  EXPECT_EQ(result.height, 150);
}

INSTANTIATE_TEST_SUITE_P(Engines, CliResample,
                         ::testing::Values(ResampleCase{"memory", "", "VERT"},
                                           ResampleCase{"stream", "", "VERT"},
                                           ResampleCase{"memory", "--horizontal", "HORZ"},
                                           ResampleCase{"stream", "--horizontal", "HORZ"}));

TEST(CliInterlace, QuestionsWithoutAnAnswerStopTheJobAndWriteNothing) {
  Inputs in;
  const std::string out = in.folder.File("out.tif");
  std::vector<std::string> mixed = {in.same[0], in.odd[0]};
  CliResult noAspect = RunCli("interlace " + in.List(mixed) + "-o " + Quote(out) + " --settings " +
                              Quote(in.folder.path()));
  EXPECT_EQ(noAspect.exitCode, 1);
  EXPECT_NE(noAspect.err.find("--aspect"), std::string::npos) << noAspect.err;
  EXPECT_FALSE(fs::exists(out));

  CliResult cropped = RunCli("interlace " + in.List(mixed) + "-o " + Quote(out) + " --settings " +
                             Quote(in.folder.path()) + " --aspect quick --crop 2 --lpi 10 --width 2 --height 2");
  EXPECT_EQ(cropped.exitCode, 0) << cropped.err;
  EXPECT_TRUE(fs::exists(out));

  // Resampling below the recommended minimum: No (the default) ends the job.
  const std::string low = in.folder.File("low.tif");
  CliResult warned = RunCli("interlace " + in.List(in.same) + "-o " + Quote(low) + " --settings " +
                            Quote(in.folder.path()) + " --lpi 20 --resample 30");
  EXPECT_EQ(warned.exitCode, 1);
  EXPECT_NE(warned.err.find("Resample Warning!: Are you sure you want to continue?"), std::string::npos)
      << warned.err;
  EXPECT_NE(warned.err.find("Minimum recommended resample DPI is 60. [No]"), std::string::npos);
  EXPECT_FALSE(fs::exists(low));
}

TEST(CliInterlace, BadInputIsRefusedWithAClearMessage) {
  Inputs in;
  const std::string out = in.folder.File("out.tif");
  const std::string settings = " --settings " + Quote(in.folder.path());
  CliResult zero = RunCli("interlace " + in.List(in.same) + "-o " + Quote(out) + settings + " --lpi 0");
  EXPECT_EQ(zero.exitCode, 1);
  EXPECT_NE(zero.err.find("Image Size Error!: Nothing can be processed"), std::string::npos) << zero.err;
  CliResult huge = RunCli("interlace " + in.List(in.same) + "-o " + Quote(out) + settings +
                          " --lpi 200 --width 80 --height 80");
  EXPECT_EQ(huge.exitCode, 1);
  EXPECT_NE(huge.err.find("larger than 32k pixels"), std::string::npos) << huge.err;
  const std::string cut = in.folder.File("cut.tif");
  fs::copy_file(in.same[0], cut);
  fs::resize_file(cut, 100);
  CliResult broken = RunCli("interlace " + Quote(cut) + " " + Quote(in.same[1]) + " -o " + Quote(out) + settings);
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_NE(broken.err.find("Cannot Proceed, Error Processing File!"), std::string::npos) << broken.err;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(RunCli("interlace -o " + Quote(out)).exitCode, 2);
  EXPECT_EQ(RunCli("interlace " + Quote(in.same[0]) + " -o " + Quote(out) + " --crop 9").exitCode, 2);
}

TEST(CliProcess, RunsAProjectWithItsOwnSettings) {
  Inputs in;
  // A 2D project of the three frames at 30 lpi, 2 × 1 in, horizontal.
  platform::ScriptedPlatform platform;
  core::OptionsState state;
  core::LoadOptions(state, in.folder.path() + "/", false);
  core::ProcessSettings& s = state.working;
  s.productMode = core::kModeLenticular;
  s.lineScreen = s.lineScreenY = 30;
  s.outputWidth = 2;
  s.outputHeight = 1;
  s.verticalInterlace = 0;
  image::ImageList list;
  for (const auto& name : in.same) {
    image::RasterImage row;
    row.fileName = name;
    ASSERT_EQ(list.Append(platform, std::move(row)), 0);
  }
  core::RecentProjects recent;
  std::string projectName;
  const std::string project = in.folder.File("job.vpf");
  ASSERT_EQ(core::SaveProject(platform, platform::Owner{}, project, s, list, 0, recent, projectName), 0);

  CliResult r = RunCli("process " + Quote(project) + " --settings " + Quote(in.folder.path()));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string out = in.folder.File("job.tif");
  EXPECT_EQ(r.out, out + "\n");
  std::string record;
  ASSERT_EQ(image::ReadRecordText(out, record), 0);
  // The frames' aspect (1.5) fits the size: 1.5 × 1 in.
  EXPECT_EQ(record, "FINAL: IMAGES=3 BOOST=1 LPI=30 X=1.5inch Y=1inch LPI=30 HORZ SEP=0");

  CliResult missing = RunCli("process " + Quote(in.folder.File("none.vpf")));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("Error opening project: Unable to open project file"), std::string::npos)
      << missing.err;
}

}  // namespace
}  // namespace vexa::testing
