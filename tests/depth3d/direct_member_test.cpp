// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/direct_member.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/format_plugins.h"
#include "image/output_tiff.h"
#include "platform/messages.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/depth3d/layer_files.h"

namespace vexa::depth3d {
namespace {

using image::PackedColour;
using image::RasterImage;
using testing::TempFolder;

constexpr PackedColour kKey = 0x00FF00;

// Keeps every row written, byte for byte; can refuse the row `failAt`.
class CapturingSink : public core::RowSink {
 public:
  CapturingSink(platform::Platform& platform, int width, bool redFirst = false)
      : platform_(platform), redFirst_(redFirst) {
    row_.Create(width, 1, 24);
    row_.Lock();
  }
  RasterImage& Row() override { return row_; }
  bool RowRedFirst() const override { return redFirst_; }
  int WriteRow() override {
    if (static_cast<int>(rows.size()) == failAt) {
      platform::ShowMessage(platform_, {}, 154, 152, platform::kErrorOk, "sink");
      return 1;
    }
    rows.emplace_back(row_.rows(), row_.rows() + 3 * static_cast<std::size_t>(row_.width));
    return 0;
  }
  std::vector<std::vector<std::uint8_t>> rows;
  int failAt = -1;

 private:
  platform::Platform& platform_;
  RasterImage row_;
  bool redFirst_;
};

// Writes the picture through a real output TIFF, as the product's file sink
// does.
class TiffSink : public core::RowSink {
 public:
  explicit TiffSink(image::OutputTiff& tiff) : tiff_(tiff) {}
  RasterImage& Row() override { return tiff_.image(); }
  int WriteRow() override { return tiff_.WriteRow(); }

 private:
  image::OutputTiff& tiff_;
};

// One small job: its list rows, the plan, the content height and margins.
struct Scene {
  std::string name;
  ViewPlanInput plan;
  int contentHeight = 2;
  int margin = 0;
  std::function<std::vector<RasterImage>(TempFolder&)> rows;
};

RasterImage Layer(TempFolder& folder, const std::string& name, int width, int height,
                  const testing::PixelFunction& pixel, int depth, int mode = 0) {
  testing::WriteRgbTiff(folder.File(name), width, height, pixel);
  RasterImage row;
  row.fileName = folder.File(name);
  row.depthMode = 1;
  row.depth = depth;
  row.transparencyMode = static_cast<std::uint32_t>(mode);
  row.keyColour = kKey;
  return row;
}

PackedColour Gradient(int x, int y, PackedColour base) {
  return base | static_cast<PackedColour>((7 * x) & 0xFF) | static_cast<PackedColour>(y * 9) << 8;
}

RasterImage Separator() {
  RasterImage row;
  row.fileName = "*** New 3D Image ***";
  return row;
}

// A depth-mapped layer whose holes are the key colour: a ramp of depths
// from rear to front across the picture.
RasterImage MappedLayer(TempFolder& folder, const std::string& name, int width, int height) {
  RasterImage row = Layer(
      folder, name + ".tif", width, height,
      [](int x, int y) { return (x + y) % 5 == 0 ? kKey : Gradient(x, y, 0x500000); }, 0, 3);
  row.depthMode = 2;
  testing::WriteGreyTiff(folder.File(name + "-depth.tif"), width, height,
                         [width](int x, int y) { return (255 * x) / (width - 1) ^ (y * 16); });
  row.depthImage = std::make_unique<RasterImage>();
  row.depthImage->fileName = folder.File(name + "-depth.tif");
  return row;
}

// A layer with a mask file: on/off, inverted, or graded.
RasterImage MaskedLayer(TempFolder& folder, const std::string& name, int width, int height,
                        bool graded, bool inverted, int depth) {
  RasterImage row = Layer(
      folder, name + ".tif", width, height, [](int x, int y) { return Gradient(x, y, 0x220000); },
      depth, 1);
  testing::WriteGreyTiff(folder.File(name + "-mask.tif"), width, height, [graded](int x, int y) {
    return graded ? (40 * x + 30 * y) % 256 : (x / 2 + y) % 2;
  });
  row.maskImage = std::make_unique<RasterImage>();
  row.maskImage->fileName = folder.File(name + "-mask.tif");
  row.variableTransparency = graded;
  row.invertTransparency = inverted;
  return row;
}

RasterImage AlphaLayer(TempFolder& folder, const std::string& name, int width, int height,
                       int depth) {
  testing::WriteRgbaTiff(folder.File(name), width, height,
                         [](int x, int y) { return (x * 50 + y * 20) % 256; });
  RasterImage row;
  row.fileName = folder.File(name);
  row.depthMode = 1;
  row.depth = depth;
  row.transparencyMode = 2;
  row.variableTransparency = 1;
  return row;
}

RasterImage Object(TempFolder& folder, const std::string& name, int frames, int width, int height) {
  RasterImage object;
  object.fileName = "/// 3D Animation Object";
  for (int f = 0; f < frames; ++f) {
    const auto base = static_cast<PackedColour>((0x10 + f) << 16);
    object.children.push_back(Layer(
        folder, name + std::to_string(f) + ".tif", width, height,
        [base, f](int x, int y) { return (x + f) % 4 == 0 ? kKey : Gradient(x, y, base); },
        300 + 100 * f, 3));
  }
  return object;
}

class DirectMemberTest : public ::testing::Test {
 protected:
  ViewEngineJob Job(std::vector<RasterImage>& rows, const ViewPlan& plan, int contentHeight,
                    int margin) {
    const auto width = static_cast<std::int32_t>(plan.columns.size());
    return ViewEngineJob{platform_,
                         plugins_,
                         {},
                         rows,
                         plan,
                         width + 2 * margin,
                         contentHeight + 2 * margin,
                         24,
                         margin,
                         margin,
                         contentHeight};
  }

  TempFolder folder_;
  platform::ScriptedPlatform platform_;
  image::FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
};

// The row-by-row member and the in-memory view engine share the arithmetic
// and must agree byte for byte, whatever the scene: layers taller and
// shorter than the content (rows repeated and skipped), every transparency
// mode, depth maps, several 3D images, boost and inverted focus, animation
// objects with fewer and more frames than views, a picture read whole.
TEST_F(DirectMemberTest, RowsEqualTheInMemoryViewEngineByteForByte) {
  const std::vector<Scene> scenes = {
      {"one image, b = 1, fixed layers, every transparency mode",
       {.viewCount = 3, .contentWidth = 9, .scaleWidth = 9, .forward = 2, .rear = 2},
       4,
       1,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         rows.push_back(Layer(
             f, "back.tif", 13, 3, [](int x, int y) { return Gradient(x, y, 0x010000); }, 0, 3));
         rows.push_back(AlphaLayer(f, "alpha.tif", 11, 5, 400));
         rows.push_back(MaskedLayer(f, "onoff", 13, 4, false, false, 600));
         rows.push_back(MaskedLayer(f, "inverted", 9, 4, false, true, 800));
         rows.push_back(MaskedLayer(f, "graded", 13, 2, true, false, 1000));
         rows.push_back(Layer(
             f, "key.tif", 13, 7,
             [](int x, int y) { return x % 3 == y % 3 ? kKey : Gradient(x, y, 0xC00000); }, 700,
             3));
         RasterImage lockedZero = Layer(
             f, "zero.tif", 13, 4,
             [](int x, int y) { return x < 5 ? kKey : Gradient(x, y, 0x990000); }, 0, 3);
         lockedZero.zeroLock = 1;
         rows.push_back(std::move(lockedZero));
         return rows;
       }},
      {"depth-mapped layers over a picture read whole",
       {.viewCount = 4, .contentWidth = 16, .scaleWidth = 16, .forward = 3, .rear = 2},
       3,
       0,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         testing::WriteRgbBmp(f.File("back.bmp"), 20, 3,
                              [](int x, int y) { return Gradient(x, y, 0x030000); });
         RasterImage back;
         back.fileName = f.File("back.bmp");
         back.depthMode = 1;
         rows.push_back(std::move(back));
         rows.push_back(MappedLayer(f, "mapped", 22, 5));
         RasterImage scaled = MappedLayer(f, "scaled", 12, 2);
         scaled.scaledDepth = 1;
         scaled.scaledBack = 200;
         scaled.scaledForward = 900;
         rows.push_back(std::move(scaled));
         return rows;
       }},
      {"a depth-mapped first layer",
       {.viewCount = 2, .contentWidth = 8, .scaleWidth = 8, .forward = 1, .rear = 2},
       2,
       0,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         rows.push_back(MappedLayer(f, "first", 12, 2));
         rows.push_back(MaskedLayer(f, "over", 12, 2, true, true, 500));
         return rows;
       }},
      {"b = 2",
       {.viewCount = 2, .boost = 2, .contentWidth = 8, .scaleWidth = 8, .forward = 1, .rear = 1},
       3,
       1,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         rows.push_back(Layer(
             f, "rear.tif", 10, 3, [](int x, int y) { return Gradient(x, y, 0x400000); }, 0));
         rows.push_back(MappedLayer(f, "mapped", 10, 3));
         rows.push_back(AlphaLayer(f, "alpha.tif", 10, 3, 1000));
         return rows;
       }},
      {"b = 3, inverted focus",
       {.viewCount = 3,
        .boost = 3,
        .invertOpticalFocus = true,
        .contentWidth = 18,
        .scaleWidth = 18,
        .forward = 2,
        .rear = 1},
       2,
       0,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         rows.push_back(Layer(
             f, "rear.tif", 22, 2, [](int x, int y) { return Gradient(x, y, 0x600000); }, 100));
         rows.push_back(MaskedLayer(f, "front", 22, 2, false, false, 900));
         rows.push_back(MappedLayer(f, "mapped", 22, 2));
         return rows;
       }},
      {"two 3D images",
       {.imageCount = 2,
        .viewCount = 2,
        .contentWidth = 12,
        .scaleWidth = 12,
        .forward = 1,
        .rear = 1},
       3,
       0,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         rows.push_back(Layer(
             f, "a.tif", 14, 3, [](int x, int y) { return Gradient(x, y, 0x110000); }, 0));
         rows.push_back(AlphaLayer(f, "a-alpha.tif", 14, 3, 800));
         rows.push_back(Separator());
         rows.push_back(Layer(
             f, "b.tif", 14, 2,
             [](int x, int y) { return x == 3 ? kKey : Gradient(x, y, 0x220000); }, 0, 3));
         rows.push_back(MappedLayer(f, "b-mapped", 14, 4));
         return rows;
       }},
      {"an animation object with fewer frames than views",
       {.viewCount = 5, .contentWidth = 15, .scaleWidth = 15, .forward = 2, .rear = 2},
       2,
       0,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         rows.push_back(Layer(
             f, "back.tif", 19, 2, [](int x, int y) { return Gradient(x, y, 0x050000); }, 0));
         rows.push_back(Object(f, "few", 2, 19, 2));
         return rows;
       }},
      {"an animation object with more frames than views, first in its image",
       {.viewCount = 3, .contentWidth = 9, .scaleWidth = 9, .forward = 1, .rear = 1},
       3,
       0,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         rows.push_back(Object(f, "many", 5, 11, 3));
         rows.push_back(Object(f, "none", 0, 11, 3));
         rows.push_back(MaskedLayer(f, "over", 11, 3, true, false, 700));
         return rows;
       }},
  };

  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    TempFolder folder;
    std::vector<RasterImage> rows = scene.rows(folder);
    const ViewPlan plan = ViewPlan::Build(scene.plan);
    const ViewEngineJob job = Job(rows, plan, scene.contentHeight, scene.margin);

    RasterImage expected;
    ASSERT_EQ(InterlaceViewsInMemory(job, expected), 0);
    // Both byte orders a sink may ask for give the same picture.
    for (const bool redFirst : {false, true}) {
      SCOPED_TRACE(redFirst ? "red first" : "blue first");
      CapturingSink sink(platform_, job.outputWidth, redFirst);
      ASSERT_EQ(InterlaceViewsStreaming(job, sink), 0);
      EXPECT_TRUE(platform_.messages().empty());
      ASSERT_EQ(static_cast<int>(sink.rows.size()), job.outputHeight);
      expected.Lock();
      for (int y = 0; y < job.outputHeight; ++y) {
        std::vector<std::uint8_t> want(expected.rows() + y * expected.rowStride(),
                                       expected.rows() + y * expected.rowStride() +
                                           3 * static_cast<std::size_t>(job.outputWidth));
        if (redFirst)
          for (std::size_t b = 0; b + 2 < want.size(); b += 3) std::swap(want[b], want[b + 2]);
        EXPECT_EQ(sink.rows[static_cast<std::size_t>(y)], want) << "row " << y;
      }
      expected.Unlock();
      for (const RasterImage& row : rows) {
        EXPECT_FALSE(row.block());
        EXPECT_FALSE(row.Streaming());
        for (const RasterImage& frame : row.children) EXPECT_FALSE(frame.Streaming());
      }
    }
  }
}

// The real file sink: the TIFF read back is the in-memory picture, and the
// window is the streaming one, a step per content row.
TEST_F(DirectMemberTest, WritesATiffThatReadsBackAsTheInMemoryPicture) {
  const ViewPlan plan = ViewPlan::Build(
      {.viewCount = 3, .contentWidth = 9, .scaleWidth = 9, .forward = 2, .rear = 2});
  std::vector<RasterImage> rows;
  rows.push_back(Layer(
      folder_, "back.tif", 13, 3, [](int x, int y) { return Gradient(x, y, 0x070000); }, 0));
  rows.push_back(MappedLayer(folder_, "mapped", 13, 3));
  const ViewEngineJob job = Job(rows, plan, 3, 1);
  RasterImage expected;
  ASSERT_EQ(InterlaceViewsInMemory(job, expected), 0);
  const std::size_t before = platform_.progress().size();

  image::OutputTiff tiff;
  image::OutputFormat format;
  format.width = job.outputWidth;
  format.height = job.outputHeight;
  ASSERT_EQ(tiff.Open(folder_.File("out.tif"), format), 0);
  TiffSink sink(tiff);
  ASSERT_EQ(InterlaceViewsStreaming(job, sink), 0);
  ASSERT_EQ(tiff.Close(), 0);

  RasterImage written;
  written.fileName = folder_.File("out.tif");
  ASSERT_EQ(written.LoadPicture(plugins_), 0);
  written.Lock();
  expected.Lock();
  ASSERT_EQ(written.width, job.outputWidth);
  ASSERT_EQ(written.height, job.outputHeight);
  for (int y = 0; y < job.outputHeight; ++y)
    for (int x = 0; x < job.outputWidth; ++x)
      EXPECT_EQ(written.PixelAt(x, job.outputHeight - 1 - y), expected.PixelAt(x, y))
          << x << "," << y;

  bool opened = false;
  int lastPosition = -1;
  for (std::size_t i = before; i < platform_.progress().size(); ++i) {
    const platform::ProgressEvent& e = platform_.progress()[i];
    if (e.kind == platform::ProgressEvent::Kind::kOpen) opened = e.layoutId == 159 || opened;
    if (e.kind == platform::ProgressEvent::Kind::kPosition && e.controlId == 1118)
      lastPosition = e.low;
  }
  EXPECT_TRUE(opened);
  EXPECT_EQ(lastPosition, 3);
}

// Every input is opened before the first row goes out: a picture, mask,
// depth map or frame that cannot be read stops the job with its list row
// selected, nothing written and nothing left open.
TEST_F(DirectMemberTest, AnUnreadableFileStopsBeforeAnyRowWithItsRowSelected) {
  const ViewPlan plan = ViewPlan::Build(
      {.viewCount = 2, .contentWidth = 4, .scaleWidth = 4, .forward = 1, .rear = 1});
  for (const std::string broken : {"picture", "mask", "depth", "frame"}) {
    SCOPED_TRACE(broken);
    TempFolder folder;
    platform::ScriptedPlatform platform;
    image::FormatPlugins plugins{platform, std::string(VEXA_BIN_DIR) + "/"};
    std::vector<RasterImage> rows;
    rows.push_back(Layer(
        folder, "back.tif", 6, 2, [](int x, int) { return PackedColour(x); }, 0));
    rows.push_back(MaskedLayer(folder, "masked", 6, 2, false, false, 300));
    rows.push_back(MappedLayer(folder, "mapped", 6, 2));
    rows.push_back(Object(folder, "frame", 2, 6, 2));
    const std::string name = broken == "picture" ? folder.File("back.tif")
                             : broken == "mask"  ? folder.File("masked-mask.tif")
                             : broken == "depth" ? folder.File("mapped-depth.tif")
                                                 : folder.File("frame1.tif");
    testing::WriteText(name, "II*\0 truncated");
    const int row = broken == "picture" ? 0 : broken == "mask" ? 1 : broken == "depth" ? 2 : 3;

    const ViewEngineJob job{platform, plugins, {}, rows, plan, 4, 2, 24, 0, 0, 2};
    CapturingSink sink(platform, 4);
    EXPECT_EQ(InterlaceViewsStreaming(job, sink), 1);
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_EQ(platform.messages()[0].text, "Error processing file: " + name + "!");
    EXPECT_EQ(platform.selectedRows(), std::vector<int>{row});
    EXPECT_TRUE(sink.rows.empty());
    for (const RasterImage& r : rows) {
      EXPECT_FALSE(r.block());
      EXPECT_FALSE(r.Streaming());
      for (const RasterImage* c : {r.maskImage.get(), r.depthImage.get()}) {
        if (c) {
          EXPECT_FALSE(c->Streaming());
        }
      }
      for (const RasterImage& frame : r.children) EXPECT_FALSE(frame.Streaming());
    }
  }
}

// Cancel is heard after every row and stops only when confirmed; a sink that
// cannot take a row stops the job too. Either way every input is released.
TEST_F(DirectMemberTest, AbortAndASinkFailureStopAfterTheRowInHand) {
  const ViewPlan plan = ViewPlan::Build(
      {.viewCount = 2, .contentWidth = 4, .scaleWidth = 4, .forward = 1, .rear = 1});
  struct Case {
    const char* name;
    std::optional<platform::Button> answer;
    int failAt;
    int result, rowsWritten, messages;
  };
  // An abort's one message is its question.
  for (const Case& k : {Case{"abort confirmed", platform::Button::kYes, -1, 1, 2, 1},
                        Case{"abort declined", platform::Button::kNo, -1, 0, 4, 1},
                        Case{"sink refuses row 1", std::nullopt, 1, 1, 1, 1}}) {
    SCOPED_TRACE(k.name);
    platform::ScriptedPlatform platform;
    image::FormatPlugins plugins{platform, std::string(VEXA_BIN_DIR) + "/"};
    std::vector<RasterImage> rows;
    rows.push_back(Layer(
        folder_, "back.tif", 6, 4, [](int x, int) { return PackedColour(x); }, 0));
    rows.push_back(MappedLayer(folder_, "mapped", 6, 4));
    if (k.answer) {
      platform.OnPump([&platform](int pump) {
        if (pump == 2) platform.RaiseAbort();
      });
      platform.Answer(*k.answer);
    }
    const ViewEngineJob job{platform, plugins, {}, rows, plan, 4, 4, 24, 0, 0, 4};
    CapturingSink sink(platform, 4);
    sink.failAt = k.failAt;
    EXPECT_EQ(InterlaceViewsStreaming(job, sink), k.result);
    EXPECT_EQ(static_cast<int>(sink.rows.size()), k.rowsWritten);
    EXPECT_EQ(static_cast<int>(platform.messages().size()), k.messages);
    EXPECT_EQ(platform.pendingAnswers(), 0u);
    for (const RasterImage& r : rows) EXPECT_FALSE(r.Streaming());
    EXPECT_FALSE(rows[1].depthImage->Streaming());
  }
}

}  // namespace
}  // namespace vexa::depth3d

namespace vexa::depth3d {
namespace {

// An LZW grey TIFF of one row per strip whose strip `broken` holds bytes no
// decoder accepts: the header reads, that row does not.
void WriteGreyTiffWithBrokenStrip(const std::string& path, int width, int height, int broken) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width), 0x40);
  for (int y = 0; y < height; ++y)
    TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
  TIFFClose(tif);
  tif = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  std::uint64_t* offsets = nullptr;
  std::uint64_t* counts = nullptr;
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts));
  const std::uint64_t at = offsets[broken], count = counts[broken];
  TIFFClose(tif);
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(at));
  const std::string garbage(static_cast<std::size_t>(count), '\xFF');
  file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

// A depth map that fails part-way: the rows before it are out, the job stops
// at that row naming the depth map, with its layer's row selected.
TEST_F(DirectMemberTest, ARowThatCannotBeReadStopsTheJobThere) {
  const ViewPlan plan = ViewPlan::Build(
      {.viewCount = 2, .contentWidth = 4, .scaleWidth = 4, .forward = 1, .rear = 1});
  std::vector<RasterImage> rows;
  rows.push_back(Layer(
      folder_, "back.tif", 6, 4, [](int x, int) { return PackedColour(x); }, 0));
  rows.push_back(MappedLayer(folder_, "mapped", 6, 4));
  WriteGreyTiffWithBrokenStrip(rows[1].depthImage->fileName, 6, 4, 2);
  const ViewEngineJob job{platform_, plugins_, {}, rows, plan, 4, 4, 24, 0, 0, 4};
  CapturingSink sink(platform_, 4);
  EXPECT_EQ(InterlaceViewsStreaming(job, sink), 1);
  EXPECT_EQ(sink.rows.size(), 2u);
  ASSERT_FALSE(platform_.messages().empty());
  EXPECT_EQ(platform_.messages().back().text,
            "Error processing file: " + rows[1].depthImage->fileName + "!");
  EXPECT_EQ(platform_.selectedRows(), std::vector<int>{1});
  for (const RasterImage& r : rows) EXPECT_FALSE(r.Streaming());
  EXPECT_FALSE(rows[1].depthImage->Streaming());
}

}  // namespace
}  // namespace vexa::depth3d
