// SPDX-License-Identifier: GPL-3.0-or-later
// 3D jobs through vexa-cli compose, run as a script would run them. The
// scenes are chosen so that every output pixel can be worked out by hand:
// 4 views at 10 lpi, 2 × 1 inches, forward and rear travel 0.5 inch give 40
// pixels per inch, an 80 × 40 output, half travels F = R = 10 pixels and a
// widening margin m = 10 on each side; layers 100 (80 + 2 × 10) pixels wide
// and 40 high are then sampled one to one: output column c of view i shows
// layer column c + s + m, view i owning the columns c with c mod 4 = i.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/process_settings.h"
#include "core/project_file.h"
#include "image/format_plugins.h"
#include "image/process_record.h"
#include "image/raster_image.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/depth3d/layer_files.h"
#include "tests/e2e/cli_runner.h"

namespace vexa::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kLayerWidth = 100, kLayerHeight = 40;
constexpr image::PackedColour kBack = image::PackRgb(10, 20, 30);
constexpr image::PackedColour kFrame0 = image::PackRgb(200, 0, 0);
constexpr image::PackedColour kFrame1 = image::PackRgb(0, 0, 200);
// The front layer: a column pattern with a key-colour (pure green) gap at 40 .. 59.
image::PackedColour FrontColumn(int x) {
  return x >= 40 && x < 60 ? image::PackRgb(0, 255, 0)
                           : image::PackRgb(static_cast<std::uint8_t>(x), 7, 200);
}
// Shift of the front plane in view i of 4 with F = 10: F − (2 × F × i) ÷ 3.
constexpr int kFrontShift[4] = {10, 4, -3, -10};
constexpr int kMargin = 10;

// What output column c shows when the front layer lies on the front plane
// over the plain back.
image::PackedColour ExpectedFrontOverBack(int c, int view) {
  const int u = c + kFrontShift[view] + kMargin;
  return u >= 40 && u < 60 ? kBack : FrontColumn(u);
}

struct Layers {
  TempFolder folder;
  std::string back = folder.File("back.tif"), front = folder.File("front.tif");
  std::string frame0 = folder.File("frame0.tif"), frame1 = folder.File("frame1.tif");
  std::string deep = folder.File("deep.tif");
  Layers() {
    WriteRgbTiff(back, kLayerWidth, kLayerHeight, [](int, int) { return kBack; });
    WriteRgbTiff(front, kLayerWidth, kLayerHeight, [](int x, int) { return FrontColumn(x); });
    WriteRgbTiff(frame0, kLayerWidth, kLayerHeight, [](int, int) { return kFrame0; });
    WriteRgbTiff(frame1, kLayerWidth, kLayerHeight, [](int, int) { return kFrame1; });
    // A ball on magenta with its depth map beside it, white nearest.
    WriteRgbTiff(deep, kLayerWidth, kLayerHeight, [](int x, int) {
      return x > 30 && x < 70 ? image::PackRgb(250, 200, 0) : image::PackRgb(255, 0, 255);
    });
    WriteGreyTiff(folder.File("deep-depth.tif"), kLayerWidth, kLayerHeight,
                  [](int x, int) { return x > 30 && x < 70 ? 255 - std::abs(x - 50) * 4 : 0; });
  }
  // The layer names given in `scene` as "{back}" and so on, quoted.
  std::string Expand(std::string scene) const {
    const std::pair<const char*, const std::string*> names[] = {{"{back}", &back},
                                                                {"{front}", &front},
                                                                {"{frame0}", &frame0},
                                                                {"{frame1}", &frame1},
                                                                {"{deep}", &deep}};
    for (const auto& [key, name] : names) {
      for (std::size_t at; (at = scene.find(key)) != std::string::npos;)
        scene.replace(at, std::strlen(key), Quote(*name));
    }
    return scene;
  }
  std::string Settings() const { return " --settings " + Quote(folder.path()); }
};

constexpr const char* kGeometry =
    " --views 4 --forward 0.5 --rear 0.5 --lpi 10 --width 2 --height 1";
constexpr const char* kFrontScene = "{back} --key 00FF00 --depth 100 {front}";
constexpr const char* kObjectScene = "{back} --anim {frame0} {frame1} --end-anim";

// A picture read back through the readers, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<image::PackedColour> pixels;
  image::PackedColour At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * width + x];
  }
};

Picture ReadPicture(const std::string& path) {
  platform::ScriptedPlatform platform;
  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  image::RasterImage file;
  file.fileName = path;
  Picture p;
  if (file.OpenStream(plugins) != 0) return p;
  p.width = file.width;
  p.height = file.height;
  for (int y = 0; y < p.height; ++y) {
    if (file.AdvanceToRow(y) != 0) return Picture{};
    for (int x = 0; x < p.width; ++x) p.pixels.push_back(file.PixelInRow(x));
  }
  return p;
}

std::vector<char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Record(const std::string& path) {
  std::string text;
  image::ReadRecordText(path, text);
  return text;
}

struct JobCase {
  const char* name;
  const char* scene;
  std::string flags;
  int width, height;
  double ppi;
  const char* record;
};

void PrintTo(const JobCase& c, std::ostream* out) {
  *out << c.name;
}

class CliCompose : public ::testing::TestWithParam<JobCase> {};

TEST_P(CliCompose, WritesTheSizeResolutionAndRecordOfTheJob) {
  Layers layers;
  const std::string out = layers.folder.File("out.tif");
  CliResult r = RunCli("compose " + layers.Expand(GetParam().scene) + " -o " + Quote(out) +
                       GetParam().flags + layers.Settings());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, out + "\n");
  EXPECT_EQ(Record(out), GetParam().record);
  image::RasterImage facts;
  ASSERT_EQ(image::ReadRecord(out, true, false, facts), 0);
  EXPECT_NEAR(facts.recordXResolution, GetParam().ppi, 1e-3);
  EXPECT_NEAR(facts.recordYResolution, GetParam().ppi, 1e-3);
  const Picture p = ReadPicture(out);
  EXPECT_EQ(p.width, GetParam().width);
  EXPECT_EQ(p.height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, CliCompose,
    ::testing::Values(
        JobCase{"FrontOverBack", kFrontScene, kGeometry, 80, 40, 40,
                "FINAL: IMAGES=4 BOOST=1 LPI=10 X=2inch Y=1inch LPI=10 VERT SEP=0"},
        // Two 3D images: 8 slots per lenticule, 80 pixels per inch.
        JobCase{"TwoImages", "{back} --depth 100 {front} --new-image {back} --key 00FF00 {front}",
                kGeometry, 160, 80, 80,
                "FINAL: IMAGES=4 BOOST=1 LPI=10 X=2inch Y=1inch LPI=10 VERT SEP=0"},
        JobCase{"Resampled", kFrontScene, std::string(kGeometry) + " --resample 100", 200, 100, 100,
                "FINAL: IMAGES=4 BOOST=1 LPI=10 X=2inch Y=1inch LPI=10 VERT SEP=0 RESAMPLE=100"},
        // 4 lines per cm and 4 views: 16 pixels per cm, 40.64 per inch.
        JobCase{"Metric", kFrontScene,
                " --views 4 --forward 0.5 --rear 0.5 --cm --lpi 4 --width 5 --height 2.5", 80, 40,
                40.64, "FINAL: IMAGES=4 BOOST=1 LPCM=4 X=5cm Y=2.5cm LPI=10.16 VERT SEP=0"},
        JobCase{"AnimationObject", kObjectScene, kGeometry, 80, 40, 40,
                "FINAL: IMAGES=4 BOOST=1 LPI=10 X=2inch Y=1inch LPI=10 VERT SEP=0"},
        JobCase{"DepthMap", "{back} --key FF00FF --scaled 40:90 {deep}", kGeometry, 80, 40, 40,
                "FINAL: IMAGES=4 BOOST=1 LPI=10 X=2inch Y=1inch LPI=10 VERT SEP=0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliComposePixels, EachViewShowsItsShiftAndItsFrame) {
  Layers layers;
  const std::string front = layers.folder.File("front-out.tif"),
                    object = layers.folder.File("object-out.tif");
  CliResult a = RunCli("compose " + layers.Expand(kFrontScene) + " -o " + Quote(front) + kGeometry +
                       layers.Settings());
  ASSERT_EQ(a.exitCode, 0) << a.err;
  CliResult b = RunCli("compose " + layers.Expand(kObjectScene) + " -o " + Quote(object) +
                       kGeometry + layers.Settings());
  ASSERT_EQ(b.exitCode, 0) << b.err;

  const Picture p = ReadPicture(front);
  ASSERT_EQ(p.width, 80);
  ASSERT_EQ(p.height, 40);
  int wrong = 0;
  for (int y : {0, 17, 39}) {
    for (int c = 0; c < 80; ++c) {
      const image::PackedColour expected = ExpectedFrontOverBack(c, c % 4);
      wrong += p.At(c, y) != expected;
      if (p.At(c, y) != expected && wrong < 5) ADD_FAILURE() << "column " << c << " row " << y;
    }
  }
  EXPECT_EQ(wrong, 0);
  // Column 30 (view 2, shift −3) shows layer column 37 beside the gap; column
  // 32 (view 0, shift 10) shows the back through it.
  EXPECT_EQ(p.At(30, 0), FrontColumn(37));
  EXPECT_EQ(p.At(32, 0), kBack);

  // Two frames over 4 views: (2 × i − 1) ÷ 3 gives frames 0, 0, 1, 1.
  const Picture q = ReadPicture(object);
  ASSERT_EQ(q.width, 80);
  for (int c = 0; c < 80; ++c) EXPECT_EQ(q.At(c, 20), c % 4 < 2 ? kFrame0 : kFrame1) << c;
}

TEST(CliComposeProject, SavedProjectProcessesToTheSameBytesInBothFamilies) {
  for (const char* scene : {kFrontScene, kObjectScene}) {
    SCOPED_TRACE(scene);
    Layers layers;
    const std::string direct = layers.folder.File("direct.tif"),
                      stream = layers.folder.File("stream.tif");
    const std::string project = layers.folder.File("job.v3d"),
                      processed = layers.folder.File("processed.tif");
    const std::string job = "compose " + layers.Expand(scene) + kGeometry + layers.Settings();
    CliResult memory = RunCli(job + " -o " + Quote(direct) + " --engine memory");
    ASSERT_EQ(memory.exitCode, 0) << memory.err;
    CliResult streamed = RunCli(job + " -o " + Quote(stream) + " --engine stream");
    ASSERT_EQ(streamed.exitCode, 0) << streamed.err;
    CliResult saved = RunCli(job + " --save-project " + Quote(project));
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_FALSE(fs::exists(layers.folder.File("job.tif")));  // saving alone processes nothing
    CliResult run =
        RunCli("process " + Quote(project) + " -o " + Quote(processed) + layers.Settings());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<char> bytes = Bytes(direct);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(Bytes(stream) == bytes);
    EXPECT_TRUE(Bytes(processed) == bytes);
  }
}

TEST(CliComposeViewFiles, EachViewIsAFileAndTheirInterlaceIsTheDirectOutput) {
  Layers layers;
  const std::string base = layers.folder.File("view"), out = layers.folder.File("out.tif");
  const std::string direct = layers.folder.File("direct.tif");
  const std::string job = "compose " + layers.Expand(kFrontScene) + kGeometry + layers.Settings();
  CliResult r = RunCli(job + " --view-files " + Quote(base) + " -o " + Quote(out));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const std::string name = base + "00" + std::to_string(i) + ".tif";
    // IMAGES counts the rows of the list: the back and the front.
    EXPECT_EQ(Record(name), "VIEW: IMAGES=2 BOOST=1 LPI=10 X=2inch Y=1inch LPI=10");
    const Picture view = ReadPicture(name);
    ASSERT_EQ(view.width, 80);
    ASSERT_EQ(view.height, 40);
    for (int c = 0; c < 80; ++c) EXPECT_EQ(view.At(c, 5), ExpectedFrontOverBack(c, i)) << c;
  }
  EXPECT_FALSE(fs::exists(base + "004.tif"));
  ASSERT_EQ(RunCli(job + " -o " + Quote(direct)).exitCode, 0);
  const Picture a = ReadPicture(out), b = ReadPicture(direct);
  ASSERT_EQ(a.width, 80);
  EXPECT_TRUE(a.pixels == b.pixels);
}

TEST(CliComposeProject, SaveAloneWritesTheRowsAndSettingsAsTheDesktopWould) {
  Layers layers;
  // Saved options: what no flag sets comes from them, the flags override the rest.
  core::ProcessSettings saved = core::ZeroSettings();
  core::ApplyDefaults(saved);
  saved.rearSeparation = 0.3;
  saved.customColours[5] = 0x00ABCDEF;
  saved.markDutyPercent = 33;
  {
    const core::SettingsBytes bytes = core::EncodeSettings(saved);
    std::ofstream cfg(layers.folder.File("USER.cfg"), std::ios::binary);
    cfg.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  const std::string project = layers.folder.File("scene.v3d");
  CliResult r =
      RunCli("compose " +
             layers.Expand("{back} --key 00FF00 --depth 100 {front} --new-image {back} --anim "
                           "--alpha {frame0} {frame1} --end-anim") +
             kGeometry + " --free-order --save-project " + Quote(project) + layers.Settings());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, project + "\n");
  const std::vector<char> b = Bytes(project);
  auto u32 = [&b](std::size_t at) {
    return static_cast<std::uint32_t>(
        static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
        static_cast<std::uint8_t>(b[at + 2]) << 16 |
        static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24);
  };
  auto name = [&b](std::size_t record) {
    return std::string(b.data() + core::kFirstRowOffset + record * core::kRowRecordSize);
  };
  // back, front, separator, back, object and its two frames.
  ASSERT_EQ(b.size(), core::kFirstRowOffset + 7 * core::kRowRecordSize);
  EXPECT_EQ(u32(0), 0xAC34DE09u);
  EXPECT_EQ(b[56], 17);  // lenticular 3D
  EXPECT_EQ(u32(60), 4u);
  EXPECT_EQ(b[709], 1);  // free depth order
  core::SettingsBytes head{};
  std::copy(b.begin(), b.begin() + core::kSettingsRecordSize, head.begin());
  const core::ProcessSettings stored = core::DecodeSettings(head);
  EXPECT_EQ(stored.forwardSeparation, 0.5);         // given
  EXPECT_EQ(stored.rearSeparation, 0.5);            // given over the saved 0.3
  EXPECT_EQ(stored.customColours[5], 0x00ABCDEFu);  // saved, no flag
  EXPECT_EQ(stored.markDutyPercent, 33);
  EXPECT_EQ(stored.lineScreen, 10);
  EXPECT_EQ(u32(1184), 5u);
  // Layers inside the project's folder are stored relative to it.
  EXPECT_EQ(name(0), ":*:back.tif");
  EXPECT_EQ(name(1), ":*:front.tif");
  EXPECT_EQ(name(2), "*** New 3D Image ***");
  EXPECT_EQ(name(4), "/// 3D Animation Object (double click to expand) ///");
  EXPECT_EQ(name(5), ":*:frame0.tif");
  const std::size_t front = core::kFirstRowOffset + core::kRowRecordSize;
  EXPECT_EQ(u32(front + 520), 3u);                                             // key colour
  EXPECT_EQ(u32(front + 524), 0x00FF00u);                                      // green
  EXPECT_EQ(u32(front + 528), 1000u);                                          // front plane
  EXPECT_EQ(b[front + 532], 1);                                                // depth edited
  EXPECT_EQ(b[front + 536], 1);                                                // fixed depth
  EXPECT_EQ(u32(core::kFirstRowOffset + 4 * core::kRowRecordSize + 540), 2u);  // two frames
  EXPECT_EQ(u32(core::kFirstRowOffset + 5 * core::kRowRecordSize + 520), 2u);  // alpha
}

TEST(CliComposeErrors, BadFlagsAndBadFilesWriteNothing) {
  Layers layers;
  const std::string out = layers.folder.File("out.tif");
  struct Case {
    const char* scene;
    const char* says;
  };
  const Case usage[] = {
      {"{back} --depth 150 {front}", "--depth takes a percentage"},
      {"--mask {back}", "back layer"},
      {"{back} --new-image", "--new-image must be followed by a layer"},
      {"{back} --anim {frame0}", "--anim needs its --end-anim"},
      {"{back} --horizontal", "setting of 2D jobs"},
  };
  for (const Case& c : usage) {
    CliResult r = RunCli("compose " + layers.Expand(c.scene) + " -o " + Quote(out) + kGeometry +
                         layers.Settings());
    EXPECT_EQ(r.exitCode, 2) << c.scene;
    EXPECT_NE(r.err.find("vexa-cli compose: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: vexa-cli compose"), std::string::npos) << r.err;
  }
  EXPECT_EQ(RunCli("compose " + layers.Expand("{back}")).exitCode,
            2);  // neither -o nor --save-project

  // An unreadable layer stops the job with its name; a project that cannot be
  // written is reported and nothing is processed.
  const std::string missing = layers.folder.File("gone.tif");
  CliResult gone = RunCli("compose " + layers.Expand("{back}") + " " + Quote(missing) + " -o " +
                          Quote(out) + kGeometry + layers.Settings());
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_NE(gone.err.find(missing), std::string::npos) << gone.err;
  CliResult unsaved = RunCli("compose " + layers.Expand(kFrontScene) + " --save-project " +
                             Quote(layers.folder.File("no/such/folder.v3d")) + " -o " + Quote(out) +
                             kGeometry + layers.Settings());
  EXPECT_EQ(unsaved.exitCode, 1);
  EXPECT_NE(unsaved.err.find("Unable to save project file"), std::string::npos) << unsaved.err;
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace vexa::testing
