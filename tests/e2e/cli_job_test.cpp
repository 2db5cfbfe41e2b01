// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/options_file.h"
#include "core/project_file.h"
#include "image/format_plugins.h"
#include "image/process_record.h"
#include "image/raster_image.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/e2e/cli_runner.h"
#include "tests/support/named_pipe.h"

namespace vexa::testing {
namespace {

namespace fs = std::filesystem;

// Packs x & 255 into bits 0-7, y & 255 into bits 8-15 and image × 60 into bits 16-23. A pixel read
// back therefore shows which input, column and row it came from. For example, Pixel(2, 5, 0) is 5
// | (120 << 16); image 3 gives 180, which still fits a byte.
std::uint32_t Pixel(int image, int x, int y) {
  return static_cast<std::uint32_t>((x & 255) | ((y & 255) << 8) | ((image * 60) << 16));
}

// Three 60 × 40 RGB TIFFs and one 30 × 40 (another aspect).
struct Inputs {
  // Each Inputs owns its folder, so files made by one test are never seen by another. Members are
  // built before the constructor body writes into the folder.
  TempFolder folder;
  // same holds the three 60 × 40 TIFF paths with aspect 1.5. odd holds one 30 × 40 BMP with aspect
  // 0.75, for tests that need inputs that disagree.
  std::vector<std::string> same, odd;
  Inputs() {
    for (int i = 0; i < 3; ++i) {
      same.push_back(folder.File("frame" + std::to_string(i) + ".tif"));
      // i is captured by value, so each frame's pixels carry its own index in bits 16-23.
      WriteRgbTiff(same.back(), 60, 40, [i](int x, int y) { return Pixel(i, x, y); });
    }
    odd.push_back(folder.File("narrow.bmp"));
    WriteRgbBmp(odd.back(), 30, 40, [](int x, int y) { return Pixel(3, x, y); });
  }
  // Quotes each name and follows it with a space, so the result can be followed directly by "-o
  // ...". An empty list gives an empty string.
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
  // stdout must be exactly the output path and a newline, with nothing else.
  EXPECT_EQ(r.out, out + "\n");
  std::string record;
  ASSERT_EQ(image::ReadRecordText(out, record), 0);
  // The whole record is compared as text. Without --resample it holds no RESAMPLE field, and
  // without --horizontal it says VERT.
  EXPECT_EQ(record, "FINAL: IMAGES=3 BOOST=1 LPI=20 X=1.5inch Y=1inch LPI=20 VERT SEP=0");

  platform::ScriptedPlatform platform;
  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  image::RasterImage result;
  result.fileName = out;
  // OpenStream gives the size at once. Pixels are then read a row at a time, through AdvanceToRow
  // and PixelInRow.
  ASSERT_EQ(result.OpenStream(plugins), 0);
  EXPECT_EQ(result.width, 90);
  EXPECT_EQ(result.height, 60);
  // Column c comes from image c mod 3 at source column c × 59 ÷ 89.
  ASSERT_EQ(result.AdvanceToRow(0), 0);
  // Every seventh column is checked, 13 in all. For example, c = 7 gives source column 413 / 89 =
  // 4 and image 1, so the expected pixel is PackRgb(4, 0, 60). On row 0 the y byte of Pixel is 0.
  for (int c = 0; c < 90; c += 7) {
    const int source = c * 59 / 89;
    EXPECT_EQ(result.PixelInRow(c), image::PackRgb(static_cast<std::uint8_t>(source), 0,
                                                   static_cast<std::uint8_t>((c % 3) * 60)))
        << c;
  }
  // The settings folder was only read: nothing written there but the output.
  EXPECT_FALSE(fs::exists(in.folder.File("USER.cfg")));
}

// A metric user who types line screens per inch has them saved per cm: a job
// without --lpi uses the saved value as it is, one with --lpi converts it.
TEST(CliInterlace, ASavedLineScreenIsNotConvertedAgain) {
  Inputs in;
  // Starts from zero settings with the defaults applied, then changes only the units and the line
  // screen.
  core::ProcessSettings s = core::ZeroSettings();
  core::ApplyDefaults(s);
  s.metricUnits = 1;
  s.lineScreenInInches = 1;
  s.lineScreen = s.lineScreenY = 10;  // per cm: 25.4 shown per inch
  const core::SettingsBytes bytes = core::EncodeSettings(s);
  {
    // The stream lives in its own scope, so USER.cfg is flushed and closed before the first RunCli
    // reads it.
    std::ofstream cfg(in.folder.File("USER.cfg"), std::ios::binary);
    cfg.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  struct Case {
    const char* flags;
    const char* record;
  };
  // Without --lpi the saved 10 per cm is used as is: LPCM=10, shown as LPI=25.4. With --lpi 50.8
  // the typed inches are converted: 50.8 / 2.54 = 20 per cm. The size is read in cm, hence X=3cm
  // Y=2cm.
  for (const Case& c :
       {Case{"", "FINAL: IMAGES=3 BOOST=1 LPCM=10 X=3cm Y=2cm LPI=25.4 VERT SEP=0"},
        Case{" --lpi 50.8", "FINAL: IMAGES=3 BOOST=1 LPCM=20 X=3cm Y=2cm LPI=50.8 VERT SEP=0"}}) {
    const std::string out = in.folder.File("out.tif");
    CliResult r = RunCli("interlace " + in.List(in.same) + "-o " + Quote(out) + " --settings " +
                         Quote(in.folder.path()) + " --width 3 --height 2" + c.flags);
    // Each case checks the record written by its own run, right after that run succeeds.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string record;
    ASSERT_EQ(image::ReadRecordText(out, record), 0);
    EXPECT_EQ(record, c.record) << c.flags;
  }
}

TEST(CliInterlace, BothEnginesWriteTheSameFile) {
  Inputs in;
  const std::string memory = in.folder.File("memory.tif"), stream = in.folder.File("stream.tif");
  // 1 in at 20 lpi needs 40 columns of each 60-column input: enhancement is offered.
  const std::string flags = " --lpi 20 --width 1 --height 1 --separators 2 --blend --marks "
                            "0.25,0.25,0.5,none --enhance 2 --settings " + Quote(in.folder.path());
  // The same flags go to both engines; only --engine and the output name differ.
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
    // Rows are reached in ascending order on both files, and each pixel of the row is compared.
    ASSERT_EQ(a.AdvanceToRow(y), 0);
    ASSERT_EQ(b.AdvanceToRow(y), 0);
    for (int x = 0; x < a.width; ++x) differing += a.PixelInRow(x) != b.PixelInRow(x);
  }
  EXPECT_EQ(differing, 0);
  std::string ra, rb;
  // The return values are not checked here. If the stream record cannot be read, rb stays empty
  // and the EXPECT_EQ below fails.
  image::ReadRecordText(memory, ra);
  image::ReadRecordText(stream, rb);
  // Only the parts of the memory record named here are pinned. The stream record must then equal
  // it exactly.
  EXPECT_NE(ra.find("FINAL: IMAGES=3 BOOST=6 LPI=20 X=1inch"), std::string::npos) << ra;
  EXPECT_NE(ra.find("VERT SEP=2"), std::string::npos) << ra;
  EXPECT_EQ(rb, ra);
}

// JPEG inputs are read by rows in a streamed job and whole in memory; the
// files must not differ by a byte. One input is progressive, one 4:2:0.
TEST(CliInterlace, BothEnginesWriteTheSameFileFromJpegs) {
  TempFolder folder;
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    names.push_back(folder.File("frame" + std::to_string(i) + ".jpg"));
    JpegKind kind;
    // Frame 0 is written with neither option, frame 1 progressive and frame 2 subsampled, so one
    // job mixes all three.
    kind.progressive = i == 1;
    kind.subsampled = i == 2;
    WriteJpeg(names.back(), 60, 40, kind, [i](int x, int y) { return Pixel(i, x, y); });
  }
  std::string list;
  for (const auto& n : names) list += Quote(n) + " ";
  const std::string memory = folder.File("memory.tif"), stream = folder.File("stream.tif");
  const std::string flags = " --lpi 20 --width 1 --height 1.5 --separators 2 --marks "
                            "0.25,0.25,0.5,none --enhance 2 --settings " + Quote(folder.path());
  CliResult a = RunCli("interlace " + list + "-o " + Quote(memory) + " --engine memory" + flags);
  ASSERT_EQ(a.exitCode, 0) << a.err;
  CliResult b = RunCli("interlace " + list + "-o " + Quote(stream) + " --engine stream" + flags);
  ASSERT_EQ(b.exitCode, 0) << b.err;
  // Reads a whole file as bytes. A missing file gives an empty string.
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string made = bytes(memory);
  // Two missing or empty files would compare equal, so the memory file must hold more than 1000
  // bytes.
  EXPECT_GT(made.size(), 1000u);
  // EXPECT_TRUE on == keeps the binary contents out of the failure message.
  EXPECT_TRUE(made == bytes(stream)) << "the streamed file differs from the one made in memory";
}

// Separations are written whichever family makes the picture, and vexa-cli
// names the files it wrote: the channel files, never the composite name.
TEST(CliInterlace, SeparationsWriteAndNameTheChannelFiles) {
  Inputs in;
  // auto is run too, so whichever engine auto picks, separations must behave the same.
  for (const char* engine : {"auto", "memory", "stream"}) {
    const std::string out = in.folder.File(std::string(engine) + ".tif");
    CliResult r = RunCli("interlace " + in.List(in.same) + "-o " + Quote(out) + " --settings " +
                         Quote(in.folder.path()) +
                         " --lpi 20 --width 1.5 --height 1 --separations" + " --engine " + engine);
    ASSERT_EQ(r.exitCode, 0) << engine << ": " << r.err;
    const std::string stem = in.folder.File(engine);
    // The three channel files are listed in r, g, b order, each named from the output stem with
    // -r, -g or -b.
    EXPECT_EQ(r.out, stem + "-r.tif\n" + stem + "-g.tif\n" + stem + "-b.tif\n") << engine;
    // The composite name given with -o must not be written at all.
    EXPECT_FALSE(fs::exists(out)) << engine;
    for (const char* channel : {"-r", "-g", "-b"}) {
      std::string record;
      ASSERT_EQ(image::ReadRecordText(stem + channel + ".tif", record), 0) << engine << channel;
      // Each channel carries the same record, with SEP=2.
      EXPECT_EQ(record, "FINAL: IMAGES=3 BOOST=1 LPI=20 X=1.5inch Y=1inch LPI=20 VERT SEP=2")
          << engine << channel;
    }
  }
}

// direction is an extra flag, empty or --horizontal, and word is the direction the record must
// then show.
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
  // The direction word must sit between the second LPI field and SEP. For example: "LPI=20 HORZ
  // SEP=".
  EXPECT_NE(record.find(std::string("LPI=20 ") + GetParam().word + " SEP="), std::string::npos) << record;
  EXPECT_NE(record.find("RESAMPLE=150"), std::string::npos) << record;
  platform::ScriptedPlatform platform;
  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  image::RasterImage result;
  result.fileName = out;
  // Only the header is read, since only the size is checked.
  ASSERT_EQ(result.ReadHeader(plugins), 0);
  EXPECT_EQ(result.width, 225);  // 1.5 in at 150 ppi
  // 1 in at 150 ppi gives 150 rows.
  EXPECT_EQ(result.height, 150);
}

// Each engine is run in each direction, giving four cases.
INSTANTIATE_TEST_SUITE_P(Engines, CliResample,
                         ::testing::Values(ResampleCase{"memory", "", "VERT"},
                                           ResampleCase{"stream", "", "VERT"},
                                           ResampleCase{"memory", "--horizontal", "HORZ"},
                                           ResampleCase{"stream", "--horizontal", "HORZ"}));

TEST(CliInterlace, QuestionsWithoutAnAnswerStopTheJobAndWriteNothing) {
  Inputs in;
  const std::string out = in.folder.File("out.tif");
  // A 60 × 40 TIFF and a 30 × 40 BMP disagree in aspect, so the job must ask how to fit them.
  std::vector<std::string> mixed = {in.same[0], in.odd[0]};
  CliResult noAspect = RunCli("interlace " + in.List(mixed) + "-o " + Quote(out) + " --settings " +
                              Quote(in.folder.path()));
  EXPECT_EQ(noAspect.exitCode, 1);
  // With no --aspect the question has no answer. The job stops with exit 1, its message names the
  // flag, and no output appears.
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
  // A zero line screen is refused with exit 1 and a size message.
  CliResult zero = RunCli("interlace " + in.List(in.same) + "-o " + Quote(out) + settings + " --lpi 0");
  EXPECT_EQ(zero.exitCode, 1);
  EXPECT_NE(zero.err.find("Image Size Error!: Nothing can be processed"), std::string::npos) << zero.err;
  // A 1e12 × 1e12 inch output is refused as too large, again with exit 1.
  CliResult huge = RunCli("interlace " + in.List(in.same) + "-o " + Quote(out) + settings +
                          " --lpi 20 --width 1e12 --height 1e12");
  EXPECT_EQ(huge.exitCode, 1);
  EXPECT_NE(huge.err.find("Image Size Error!: The output image would be too large to be processed"),
            std::string::npos)
      << huge.err;
  const std::string cut = in.folder.File("cut.tif");
  fs::copy_file(in.same[0], cut);
  // A copy cut to 100 bytes gives a file that opens but cannot be read as a picture.
  fs::resize_file(cut, 100);
  CliResult broken = RunCli("interlace " + Quote(cut) + " " + Quote(in.same[1]) + " -o " + Quote(out) + settings);
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_NE(broken.err.find("Cannot Proceed, Error Processing File!"), std::string::npos) << broken.err;
  CliResult missing = RunCli("interlace " + Quote(in.folder.File("gone.tif")) + " " +
                             Quote(in.same[1]) + " -o " + Quote(out) + settings);
  EXPECT_EQ(missing.exitCode, 1);
  // The message names the missing file and the system's reason.
  EXPECT_NE(missing.err.find("gone.tif (No such file or directory)"), std::string::npos)
      << missing.err;
  // out is the output of every failing run above, so none of them may have created it.
  EXPECT_FALSE(fs::exists(out));
  // A job with no inputs, or with --crop 9, is a usage error with exit 2.
  EXPECT_EQ(RunCli("interlace -o " + Quote(out)).exitCode, 2);
  EXPECT_EQ(RunCli("interlace " + Quote(in.same[0]) + " -o " + Quote(out) + " --crop 9").exitCode, 2);
}

// A named pipe where the program reads a file (an input image, a project
// row, USER.cfg) is refused or passed over at once, never waited on.
TEST(CliInterlace, NamedPipesAreNeverWaitedOn) {
  Inputs in;
  const std::string out = in.folder.File("out.tif");
  NamedPipe image(in.folder.File("pipe.tif"));
  CliResult asImage;
  // Each run that meets the pipe is wrapped in FinishesWithoutAWriter, and the test expects it to
  // return true with nothing writing to the pipe.
  EXPECT_TRUE(FinishesWithoutAWriter(image.path(), [&] {
    asImage = RunCli("interlace " + Quote(in.same[0]) + " " + Quote(image.path()) + " -o " +
                     Quote(out) + " --settings " + Quote(in.folder.path()));
  }));
  EXPECT_EQ(asImage.exitCode, 1);
  EXPECT_NE(asImage.err.find("Cannot Proceed, Error Processing File!"), std::string::npos)
      << asImage.err;
  // The pipe is named with "(not a regular file)" in the message.
  EXPECT_NE(asImage.err.find("pipe.tif (not a regular file)"), std::string::npos) << asImage.err;
  EXPECT_FALSE(fs::exists(out));

  CliResult info;
  EXPECT_TRUE(
      FinishesWithoutAWriter(image.path(), [&] { info = RunCli("info " + Quote(image.path())); }));
  // info on the pipe also ends with exit 1.
  EXPECT_EQ(info.exitCode, 1);

  // A project whose row is the pipe.
  platform::ScriptedPlatform platform;
  core::OptionsState state;
  // The project is saved from options loaded from the test folder. Its second row is the pipe.
  core::LoadOptions(state, in.folder.path() + "/", false);
  state.working.productMode = core::kModeLenticular;
  image::ImageList list;
  for (const std::string& name : {in.same[0], image.path()}) {
    image::RasterImage row;
    row.fileName = name;
    ASSERT_EQ(list.Append(platform, std::move(row)), 0);
  }
  core::RecentProjects recent;
  std::string projectName;
  const std::string project = in.folder.File("piped.vpf");
  ASSERT_EQ(core::SaveProject(platform, platform::Owner{}, project, state.working, list, 0, recent,
                              projectName),
            0);
  CliResult asRow;
  EXPECT_TRUE(FinishesWithoutAWriter(image.path(), [&] {
    // --yes answers every question, so the exit 1 and the missing output come from the pipe row
    // alone.
    asRow = RunCli("process " + Quote(project) + " -o " + Quote(out) + " --yes --settings " +
                   Quote(in.folder.path()));
  }));
  EXPECT_EQ(asRow.exitCode, 1);
  EXPECT_FALSE(fs::exists(out));

  // USER.cfg a pipe: the defaults, and the job runs.
  TempFolder settings;
  NamedPipe options(settings.File("USER.cfg"));
  CliResult withDefaults;
  EXPECT_TRUE(FinishesWithoutAWriter(options.path(), [&] {
    withDefaults = RunCli("interlace " + in.List(in.same) + "-o " + Quote(out) + " --settings " +
                          Quote(settings.path()) + " --lpi 20 --width 1.5 --height 1");
  }));
  // Exit 0 shows the job ran with the pipe in place of USER.cfg.
  EXPECT_EQ(withDefaults.exitCode, 0) << withDefaults.err;
}

TEST(CliProcess, RunsAProjectWithItsOwnSettings) {
  Inputs in;
  // A 2D project of the three frames at 30 lpi, 2 × 1 in, horizontal.
  platform::ScriptedPlatform platform;
  core::OptionsState state;
  core::LoadOptions(state, in.folder.path() + "/", false);
  // s refers to the loaded working settings, so the changes below are what SaveProject stores.
  core::ProcessSettings& s = state.working;
  s.productMode = core::kModeLenticular;
  s.lineScreen = s.lineScreenY = 30;
  s.outputWidth = 2;
  s.outputHeight = 1;
  // Horizontal interlacing, shown as HORZ in the record.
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

  // Without -o the output is named after the project, job.vpf giving job.tif in the same folder,
  // and that path is printed.
  CliResult r = RunCli("process " + Quote(project) + " --settings " + Quote(in.folder.path()));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string out = in.folder.File("job.tif");
  EXPECT_EQ(r.out, out + "\n");
  std::string record;
  ASSERT_EQ(image::ReadRecordText(out, record), 0);
  // The frames' aspect (1.5) fits the size: 1.5 × 1 in.
  EXPECT_EQ(record, "FINAL: IMAGES=3 BOOST=1 LPI=30 X=1.5inch Y=1inch LPI=30 HORZ SEP=0");

  // A project can hold what no dialog or flag would store: each is refused by its cause.
  struct Broken {
    const char* name;
    bool withRows;
    double resamplePpi;  // with resampling on wherever the project has rows
    const char* says;
  };
  // The empty project has no rows and resampling off. The other has rows with resampling on at 0
  // ppi. Each must fail with exit 1, a message naming its cause and no output, even with --yes.
  for (const Broken& b : {Broken{"empty.vpf", false, 300, "there are no images"},
                          Broken{"nopixels.vpf", true, 0, "resample resolution must be"}}) {
    core::ProcessSettings broken = s;
    broken.resampleOutput = b.withRows;
    broken.resamplePpi = b.resamplePpi;
    image::ImageList rows;
    if (b.withRows) {
      for (const auto& name : in.same) {
        image::RasterImage row;
        row.fileName = name;
        ASSERT_EQ(rows.Append(platform, std::move(row)), 0);
      }
    }
    const std::string path = in.folder.File(b.name);
    ASSERT_EQ(
        core::SaveProject(platform, platform::Owner{}, path, broken, rows, 0, recent, projectName),
        0);
    const std::string result = in.folder.File(std::string(b.name) + ".tif");
    CliResult refused = RunCli("process " + Quote(path) + " -o " + Quote(result) +
                               " --yes --settings " + Quote(in.folder.path()));
    EXPECT_EQ(refused.exitCode, 1) << b.name;
    EXPECT_NE(refused.err.find(b.says), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(result)) << b.name;
  }

  CliResult missing = RunCli("process " + Quote(in.folder.File("none.vpf")));
  // A project file that does not exist ends with exit 1 and an open error.
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("Error opening project: Unable to open project file"), std::string::npos)
      << missing.err;
}

// A 3D project runs through the same command: two 3D images of 4 views
// composed and interlaced, the 3D setup's questions answered by the flags.
TEST(CliProcess, RunsA3DProject) {
  Inputs in;
  platform::ScriptedPlatform platform;
  core::OptionsState state;
  core::LoadOptions(state, in.folder.path() + "/", false);
  core::ProcessSettings& s = state.working;
  // The mode is a bit mask: lenticular and 3D together.
  s.productMode = core::kModeLenticular | core::kMode3D;
  s.lineScreen = s.lineScreenY = 20;
  s.outputWidth = 1;
  s.outputHeight = 0.5;
  s.viewCount = 4;
  s.forwardSeparation = 0.1;
  s.rearSeparation = 0.05;
  s.generateViewFiles = 0;
  image::ImageList list;
  // The rows are saved in this order, the marker row included as a plain file name.
  for (const std::string& name : {in.same[0], std::string("*** New 3D Image ***"), in.same[1], in.same[2]}) {
    image::RasterImage row;
    row.fileName = name;
    ASSERT_EQ(list.Append(platform, std::move(row)), 0);
  }
  core::RecentProjects recent;
  std::string projectName;
  const std::string project = in.folder.File("scene.v3d");
  ASSERT_EQ(core::SaveProject(platform, platform::Owner{}, project, s, list, 0, recent, projectName), 0);

  const std::string out = in.folder.File("scene.tif");
  // The stream engine is used to run this 3D job.
  CliResult r = RunCli("process " + Quote(project) + " -o " + Quote(out) + " --engine stream --settings " +
                       Quote(in.folder.path()));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, out + "\n");
  std::string record;
  ASSERT_EQ(image::ReadRecordText(out, record), 0);
  // IMAGES=4 follows viewCount, not the number of rows in the list.
  EXPECT_EQ(record, "FINAL: IMAGES=4 BOOST=1 LPI=20 X=1inch Y=0.5inch LPI=20 VERT SEP=0");

  // No parallax at all is a question; without --yes the answer is No.
  s.forwardSeparation = s.rearSeparation = 0;
  const std::string flat = in.folder.File("flat.v3d");
  ASSERT_EQ(core::SaveProject(platform, platform::Owner{}, flat, s, list, 0, recent, projectName), 0);
  const std::string flatOut = in.folder.File("flat.tif");
  CliResult refused = RunCli("process " + Quote(flat) + " -o " + Quote(flatOut) + " --settings " +
                             Quote(in.folder.path()));
  // Without --yes the question is answered No: exit 1, the question's text on stderr, and no file.
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("Are you sure?: Both separtation values are zero"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(flatOut));
  CliResult yes = RunCli("process " + Quote(flat) + " -o " + Quote(flatOut) + " --yes --settings " +
                         Quote(in.folder.path()));
  // --yes answers the same question Yes, and the job writes its file.
  EXPECT_EQ(yes.exitCode, 0) << yes.err;
  EXPECT_TRUE(fs::exists(flatOut));
}

}  // namespace
}  // namespace vexa::testing

namespace vexa::testing {
namespace {

// Whole jobs from project files: each runs once with each engine family and
// both files must hold the same picture, size and read-back record values.
struct ProjectJob {
  // name labels the test, both through PrintTo and the naming lambda.
  const char* name;
  bool vertical;
  int enhance;  // 0: inputs no larger than needed
  // 0 turns separators off; any other value is also the separator ratio.
  int separators;
  bool blend;
  bool marks;
  double resample;  // 0: off
  bool metric;
  bool lpiInInches;
  // The second input's extra rows or columns: the output takes the others'
  // shape, and the quick crop places that input with the option `crop`.
  int taller = 0, wider = 0;
  // 0 adds no aspect flags. Otherwise it is passed as --crop, and crop - 1 is run as well, so a
  // value of 1 or more is expected.
  int crop = 0;
};
// gtest prints a failing case by this name instead of the struct's bytes.
void PrintTo(const ProjectJob& job, std::ostream* os) { *os << job.name; }

class CliProjectEngines : public ::testing::TestWithParam<ProjectJob> {};

TEST_P(CliProjectEngines, BothFamiliesWriteTheSamePicture) {
  const ProjectJob& job = GetParam();
  TempFolder folder;
  platform::ScriptedPlatform platform;
  core::OptionsState state;
  core::LoadOptions(state, folder.path() + "/", false);
  core::ProcessSettings& s = state.working;
  s.productMode = core::kModeLenticular;
  s.metricUnits = job.metric;
  s.lineScreenInInches = job.lpiInInches;
  // The line screen is 20 for inches. In metric it is 10 when the line screen is typed in inches,
  // otherwise 8.
  s.lineScreen = s.lineScreenY = job.metric ? (job.lpiInInches ? 10.0 : 8.0) : 20.0;
  // The output is 3 × 2 in metric units or 1.5 × 1 in inches, both aspect 1.5 like the 60 × 40
  // inputs.
  s.outputWidth = job.metric ? 3.0 : 1.5;
  s.outputHeight = job.metric ? 2.0 : 1.0;
  s.verticalInterlace = job.vertical;
  s.useSeparators = job.separators > 0;
  // The ratio is stored as 2 even when separators are off.
  s.separatorRatio = job.separators > 0 ? job.separators : 2;
  s.separatorBlend = job.blend;
  s.alignmentMarks = job.marks;
  s.markLeft = 0;
  s.markRight = 1;
  s.markTop = 8;
  s.markBottom = 0;
  s.resampleOutput = job.resample > 0;
  // The ppi is stored as 300 even when resampling is off.
  s.resamplePpi = job.resample > 0 ? job.resample : 300;
  image::ImageList list;
  // Larger inputs than the output needs offer enhancement.
  const int width = job.enhance ? 240 : 60, height = job.enhance ? 160 : 40;
  for (int i = 0; i < 3; ++i) {
    const std::string name = folder.File("in" + std::to_string(i) + ".tif");
    // Only input 1 gets the extra rows or columns. x and y are scaled by 3 and 5 before Pixel
    // masks them to a byte, so they wrap: x = 100 gives 300 & 255 = 44.
    WriteRgbTiff(name, width + (i == 1 ? job.wider : 0), height + (i == 1 ? job.taller : 0),
                 [i](int x, int y) { return Pixel(i, x * 3, y * 5); });
    image::RasterImage row;
    row.fileName = name;
    ASSERT_EQ(list.Append(platform, std::move(row)), 0);
  }
  core::RecentProjects recent;
  std::string projectName;
  const std::string project = folder.File("job.vpf");
  ASSERT_EQ(core::SaveProject(platform, platform::Owner{}, project, s, list, 0, recent, projectName), 0);

  // --yes answers every question. --enhance and the aspect flags are added only when the job sets
  // them.
  const std::string answers =
      " --settings " + Quote(folder.path()) + " --yes" +
      (job.enhance ? " --enhance " + std::to_string(job.enhance) : "") +
      (job.crop ? " --aspect quick --crop " + std::to_string(job.crop) : "");
  const std::string memory = folder.File("memory.tif"), stream = folder.File("stream.tif");
  CliResult a = RunCli("process " + Quote(project) + " -o " + Quote(memory) + " --engine memory" + answers);
  // Both runs finish before either exit code is asserted.
  CliResult b = RunCli("process " + Quote(project) + " -o " + Quote(stream) + " --engine stream" + answers);
  ASSERT_EQ(a.exitCode, 0) << a.err;
  ASSERT_EQ(b.exitCode, 0) << b.err;

  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  // Pixels that differ between two files of one size; -1 when they cannot be compared.
  auto differing = [&](const std::string& first, const std::string& second) {
    image::RasterImage ma, sb;
    ma.fileName = first;
    sb.fileName = second;
    // A file that does not open, a size mismatch or a failed row read gives -1, and the EXPECT_EQ
    // with 0 below then fails too.
    if (ma.OpenStream(plugins) != 0 || sb.OpenStream(plugins) != 0) return -1;
    if (ma.width != sb.width || ma.height != sb.height) return -1;
    int count = 0;
    for (int y = 0; y < ma.height; ++y) {
      if (ma.AdvanceToRow(y) != 0 || sb.AdvanceToRow(y) != 0) return -1;
      for (int x = 0; x < ma.width; ++x) count += ma.PixelInRow(x) != sb.PixelInRow(x);
    }
    return count;
  };
  EXPECT_EQ(differing(memory, stream), 0);
  // answers already holds --crop crop, so this command carries two --crop flags, the last being
  // crop - 1.
  if (job.crop) {
    // The placement reached the picture: the neighbouring option gives another.
    const std::string other = folder.File("other.tif");
    CliResult c = RunCli("process " + Quote(project) + " -o " + Quote(other) + " --engine memory" +
                         answers + " --crop " + std::to_string(job.crop - 1));
    ASSERT_EQ(c.exitCode, 0) << c.err;
    // A count above 0 shows the two placements gave different pictures; -1 fails as well.
    EXPECT_GT(differing(memory, other), 0);
  }

  image::RasterImage ra, rb;
  // The records are read back into RasterImage fields, so values are compared as numbers, not as
  // text.
  ASSERT_EQ(image::ReadRecord(memory, true, job.metric, ra), 0);
  ASSERT_EQ(image::ReadRecord(stream, true, job.metric, rb), 0);
  EXPECT_DOUBLE_EQ(ra.recordLineScreen, rb.recordLineScreen);
  EXPECT_DOUBLE_EQ(ra.recordXResolution, rb.recordXResolution);
  EXPECT_DOUBLE_EQ(ra.recordYResolution, rb.recordYResolution);
  // When metric, the expected value is the resample figure × 2.54: 60 gives 152.4.
  if (job.resample > 0) {
    // Both were resampled to the printer's resolution.
    EXPECT_NEAR(ra.recordXResolution, job.metric ? job.resample * 2.54 : job.resample, 1e-3);
  }
}

// There are 17 jobs, each named by its name field. The last four add rows or columns to input 1
// and set crop.
INSTANTIATE_TEST_SUITE_P(
    Settings, CliProjectEngines,
    ::testing::Values(
        ProjectJob{"vertical", true, 0, 0, false, false, 0, false, false},
        ProjectJob{"horizontal", false, 0, 0, false, false, 0, false, false},
        ProjectJob{"vertical_boosted", true, 2, 0, false, false, 0, false, false},
        ProjectJob{"horizontal_boosted", false, 3, 0, false, false, 0, false, false},
        ProjectJob{"separators_fixed", true, 0, 2, false, false, 0, false, false},
        ProjectJob{"separators_blended_boosted", true, 2, 2, true, false, 0, false, false},
        ProjectJob{"horizontal_blended_in_memory", false, 0, 1, true, false, 0, false, false},
        ProjectJob{"marks", true, 0, 0, false, true, 0, false, false},
        ProjectJob{"marks_horizontal_boosted", false, 2, 0, false, true, 0, false, false},
        ProjectJob{"resampled_vertical", true, 0, 0, false, false, 150, false, false},
        ProjectJob{"resampled_horizontal_marks", false, 0, 0, false, true, 150, false, false},
        ProjectJob{"metric", true, 0, 0, false, false, 0, true, false},
        ProjectJob{"metric_lpi_in_inches_resampled", true, 0, 0, false, false, 60, true, true},
        // An odd number of rows cropped off (60 × 47 to 60 × 40) or added
        // (70 × 40 to 70 × 47) around a centred input.
        ProjectJob{"quick_crop_centred_odd_rows", true, 0, 0, false, false, 0, false, false, 7, 0,
                   5},
        ProjectJob{"quick_crop_centred_odd_rows_resampled", true, 0, 0, false, false, 150, false,
                   false, 7, 0, 5},
        ProjectJob{"quick_fit_centred_odd_rows_horizontal", false, 0, 0, false, false, 0, false,
                   false, 0, 10, 2},
        ProjectJob{"quick_fit_centred_odd_rows_horizontal_resampled", false, 0, 0, false, false,
                   150, false, false, 0, 10, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexa::testing
