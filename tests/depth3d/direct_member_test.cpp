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
#include "tests/depth3d/engine_scenes.h"
#include "tests/depth3d/layer_files.h"

namespace vexa::depth3d {
namespace {

using image::PackedColour;
using image::RasterImage;
using testing::TempFolder;
using namespace scenes;  // NOLINT: the scenes' layers are this file's vocabulary

// Writes the picture through a real output TIFF, as the product's file sink
// does.
class TiffSink : public core::RowSink {
 public:
  // Keeps only a reference to the output TIFF, so the TIFF must stay open and alive for as long as
  // the engine writes through this sink.
  explicit TiffSink(image::OutputTiff& tiff) : tiff_(tiff) {}
  // The engine fills the TIFF's own row image, and the matching WriteRow then writes that same
  // buffer out, so a row's pixels must be in place before WriteRow is called.
  RasterImage& Row() override { return tiff_.image(); }
  int WriteRow() override { return tiff_.WriteRow(); }

 private:
  // Not owned: the test opens and closes the TIFF around the sink's use.
  image::OutputTiff& tiff_;
};

// One small job: its list rows, the plan, the content height and margins,
// and whatever else the job asks for (marks, CMYK, a common size, margins
// of their own).
struct Scene {
  // Shown by SCOPED_TRACE, so a failure names the scene it came from.
  std::string name;
  // Built into a ViewPlan by ViewPlan::Build in the loop below, once per scene.
  ViewPlanInput plan;
  // Rows of content; Job adds the margin above and below it.
  int contentHeight = 2;
  // One margin for all four sides: Job adds it twice to the width and height and uses it as both
  // left and top margin.
  int margin = 0;
  // Takes the scene's own folder, so each scene writes its files apart from the others even where
  // the file names repeat.
  std::function<std::vector<RasterImage>(TempFolder&)> rows;
  // Empty by default; the loop calls it only when set, after Job has filled in the defaults, so it
  // may overwrite any field of the job.
  std::function<void(ViewEngineJob&)> adjust = {};
};

class DirectMemberTest : public ::testing::Test {
 protected:
  // Builds a 24-bit job whose output is the plan's columns plus a margin on each side. For
  // example, 9 columns, content height 4 and margin 1 give an output 11 wide and 6 high, with
  // content starting at column 1 and row 1.
  ViewEngineJob Job(std::vector<RasterImage>& rows, const ViewPlan& plan, int contentHeight,
                    int margin) {
    // The content width comes from the plan's column list, not from the layers, so layers wider
    // than this are sampled into it.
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

  // Shared by the tests that do not make a folder of their own; its files are removed with the
  // fixture.
  TempFolder folder_;
  // Records messages, progress events and selected rows, which the tests inspect after each run.
  platform::ScriptedPlatform platform_;
  // Format plugins are loaded from the build's binary folder; the trailing slash is added here
  // because the path is joined to file names.
  image::FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
};

// The row-by-row member and the in-memory view engine share the arithmetic
// and must agree byte for byte, whatever the scene: layers taller and
// shorter than the content (rows repeated and skipped), every transparency
// mode (masks of every depth, alpha, key colours, graded, inverted), depth
// maps, several 3D images, boost and inverted focus, resampled outputs,
// marks, RGB and CMYK, placed pictures and a common size, animation objects
// with fewer and more frames than views, pictures read whole and by rows.
TEST_F(DirectMemberTest, RowsEqualTheInMemoryViewEngineByteForByte) {
  // Each scene is one job run through both engines; together they cover the cases the comment
  // above lists.
  const std::vector<Scene> scenes = {
      {"one image, b = 1, fixed layers, every transparency mode",
       {.viewCount = 3, .contentWidth = 9, .scaleWidth = 9, .forward = 2, .rear = 2},
       4,
       1,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         // A plain full background at depth 0, 13 columns wide and 3 rows tall, so it is shorter
         // than the 4 content rows.
         rows.push_back(Layer(
             f, "back.tif", 13, 3, [](int x, int y) { return Gradient(x, y, 0x010000); }, 0, 3));
         rows.push_back(AlphaLayer(f, "alpha.tif", 11, 5, 400));
         rows.push_back(MaskedLayer(f, "onoff", 13, 4, false, false, 600));
         rows.push_back(MaskedLayer(f, "inverted", 9, 4, false, true, 800));
         rows.push_back(MaskedLayer(f, "graded", 13, 2, true, false, 1000));
         // Its colour function returns kKey wherever x % 3 equals y % 3, so every third pixel of
         // each row takes the key colour and the pattern moves one column per row.
         rows.push_back(Layer(
             f, "key.tif", 13, 7,
             [](int x, int y) { return x % 3 == y % 3 ? kKey : Gradient(x, y, 0xC00000); }, 700,
             3));
         // Key colour fills columns 0 to 4, so only the right part of this layer can show.
         RasterImage lockedZero = Layer(
             f, "zero.tif", 13, 4,
             [](int x, int y) { return x < 5 ? kKey : Gradient(x, y, 0x990000); }, 0, 3);
         // Set after the helper builds the layer, so zero lock is the only difference from an
         // ordinary fixed layer at depth 0.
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
         // Built by hand from a BMP rather than by a helper, giving a background picture that is
         // not a TIFF.
         RasterImage back;
         back.fileName = f.File("back.bmp");
         back.depthMode = 1;
         rows.push_back(std::move(back));
         rows.push_back(MappedLayer(f, "mapped", 22, 5));
         // A second depth-mapped layer whose scaled-depth fields are changed below; the first
         // keeps the helper's settings, so both forms run in one scene.
         RasterImage scaled = MappedLayer(f, "scaled", 12, 2);
         scaled.scaledDepth = 1;
         // Back and forward values of 200 and 900 differ from the plain mapped layer, so the
         // scaled path gives different shifts.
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
         // A depth-mapped layer in first place, the one case the other scenes do not give.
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
         // The depth-mapped layer lies between a rear layer at depth 0 and an alpha layer at 1000.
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
         // Ends the first 3D image; the rows after it make up the second, as imageCount 2 asks.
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
         // Two frames for five views, so frames are shared among the views.
         rows.push_back(Object(f, "few", 2, 19, 2));
         return rows;
       }},
      {"an animation object with more frames than views, first in its image",
       {.viewCount = 3, .contentWidth = 9, .scaleWidth = 9, .forward = 1, .rear = 1},
       3,
       0,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         // Five frames for three views, and the object is the first row of its image.
         rows.push_back(Object(f, "many", 5, 11, 3));
         // An object with no frames at all, which must still run without any message.
         rows.push_back(Object(f, "none", 0, 11, 3));
         rows.push_back(MaskedLayer(f, "over", 11, 3, true, false, 700));
         return rows;
       }},
      {"masks of 1, 4 and 8 bits, on/off and graded, plain and inverted; alpha on/off inverted; "
       "key colours",
       {.viewCount = 3, .contentWidth = 12, .scaleWidth = 12, .forward = 2, .rear = 1},
       3,
       0,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         rows.push_back(Layer(
             f, "back.tif", 15, 3, [](int x, int y) { return Gradient(x, y, 0x080000); }, 0));
         rows.push_back(MaskedLayerBits(f, "one", 15, 3, 1, false, false, 200));
         rows.push_back(MaskedLayerBits(f, "four", 14, 4, 4, true, false, 400));
         rows.push_back(MaskedLayerBits(f, "four-inverted", 15, 3, 4, false, true, 500));
         rows.push_back(MaskedLayerBits(f, "one-graded", 13, 3, 1, true, true, 600));
         rows.push_back(MaskedLayerBits(f, "eight", 15, 2, 8, true, true, 700));
         // On/off alpha, inverted: only the pixels whose alpha is not 255 show.
         RasterImage alpha = AlphaLayer(f, "alpha.tif", 15, 3, 750);
         // Overwrites the alpha file written by AlphaLayer so the alpha is either 255 or 40: it is
         // 40 only where (x + y) is a multiple of 3.
         testing::WriteRgbaTiff(f.File("alpha.tif"), 15, 3,
                                [](int x, int y) { return (x + y) % 3 ? 255 : 40; });
         alpha.variableTransparency = 0;
         alpha.invertTransparency = 1;
         rows.push_back(std::move(alpha));
         // Pixels a few steps off the key colour are holes only with the
         // variation on.
         for (const int variation : {0, 1}) {
           // Two key layers with the same pixels, at depths 800 and 900, and with colourVariation
           // 0 and 1 respectively.
           RasterImage key = Layer(
               f, "key" + std::to_string(variation) + ".tif", 15, 3,
               [](int x, int y) {
                 // Columns with x % 5 == 1 are kKey + 3, near the key but not equal, columns with
                 // x % 5 == 2 are picture, and the rest are exactly kKey.
                 return x % 5 == 1 ? kKey + 3 : x % 5 == 2 ? Gradient(x, y, 0x330000) : kKey;
               },
               800 + 100 * variation, 3);
           key.colourVariation = static_cast<std::uint32_t>(variation);
           rows.push_back(std::move(key));
         }
         return rows;
       }},
      {"CMYK layers: key colour, mask and depth map, b = 2, marks",
       {.viewCount = 2, .boost = 2, .contentWidth = 12, .scaleWidth = 13, .forward = 1, .rear = 2},
       3,
       1,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         // A CMYK background whose colour varies by column and row, so a wrong column or row shows
         // in the bytes.
         rows.push_back(CmykLayer(
             f, "back.tif", 16, 3,
             [](int x, int y) { return static_cast<PackedColour>(0x10203040u + x + 256 * y); }, 0));
         rows.push_back(CmykLayer(
             f, "key.tif", 16, 3,
             [](int x, int y) { return x % 4 == 1 ? kKey : 0x80000000u | Gradient(x, y, 0); }, 900,
             3));
         RasterImage masked = CmykLayer(
             f, "masked.tif", 16, 3,
             [](int x, int y) { return static_cast<PackedColour>(0x01010101u * (x + 3 * y)); }, 500,
             1);
         // Grey mask values of (60x + 90y) mod 256, so many grey levels fall inside the graded
         // mask.
         testing::WriteGreyTiff(f.File("masked-mask.tif"), 16, 3,
                                [](int x, int y) { return (60 * x + 90 * y) % 256; });
         masked.maskImage = std::make_unique<RasterImage>();
         masked.maskImage->fileName = f.File("masked-mask.tif");
         // Graded transparency, so the grey values above mix the layer with what lies under it
         // rather than only switching it on and off.
         masked.variableTransparency = 1;
         rows.push_back(std::move(masked));
         RasterImage mapped = CmykLayer(
             f, "mapped.tif", 16, 3,
             [](int x, int y) {
               // Column 5 is the key colour; elsewhere the top byte is 0x44 and the low bytes
               // carry x and y.
               return x == 5 ? kKey : static_cast<PackedColour>(0x44u << 24 | x << 8 | y);
             },
             0, 3);
         // Depth mode 2 together with the depth image set just below; the same pairing is used for
         // the placed picture further down.
         mapped.depthMode = 2;
         testing::WriteGreyTiff(f.File("mapped-depth.tif"), 16, 3,
                                [](int x, int y) { return 17 * x + 40 * y; });
         mapped.depthImage = std::make_unique<RasterImage>();
         mapped.depthImage->fileName = f.File("mapped-depth.tif");
         rows.push_back(std::move(mapped));
         return rows;
       },
       [](ViewEngineJob& job) {
         // 32 bits per pixel for the CMYK output, replacing the 24 that Job sets.
         job.bitsPerPixel = 32;
         job.alignmentMarks = true;
       }},
      {"resampled, one image: the native grid hands the columns to the views, marks",
       {.viewCount = 3,
        .contentWidth = 14,
        .scaleWidth = 17,
        .forward = 2,
        .rear = 1,
        .nativeGrid = 9},
       3,
       2,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         rows.push_back(Layer(
             f, "back.tif", 21, 3, [](int x, int y) { return Gradient(x, y, 0x0C0000); }, 0));
         rows.push_back(MappedLayer(f, "mapped", 21, 4));
         rows.push_back(AlphaLayer(f, "alpha.tif", 18, 3, 900));
         return rows;
       },
       [](ViewEngineJob& job) {
         // Marks with a 40 percent duty, where other scenes with marks keep the job's default
         // duty.
         job.alignmentMarks = true;
         job.markDutyPercent = 40;
       }},
      {"resampled with b = 2, two 3D images, an animation object, marks",
       {.imageCount = 2,
        .viewCount = 2,
        .boost = 2,
        .contentWidth = 20,
        .scaleWidth = 23,
        .forward = 2,
        .rear = 2,
        .nativeGrid = 11},
       2,
       1,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         rows.push_back(Layer(
             f, "a.tif", 27, 2, [](int x, int y) { return Gradient(x, y, 0x0D0000); }, 0));
         rows.push_back(MaskedLayer(f, "a-masked", 27, 2, false, false, 700));
         rows.push_back(Separator());
         rows.push_back(Layer(
             f, "b.tif", 25, 3, [](int x, int y) { return Gradient(x, y, 0x0E0000); }, 1000));
         rows.push_back(MappedLayer(f, "b-mapped", 27, 2));
         rows.push_back(Object(f, "b-object", 3, 26, 2));
         return rows;
       },
       [](ViewEngineJob& job) { job.alignmentMarks = true; }},
      {"marks in margins of their own around b = 1",
       {.viewCount = 3, .contentWidth = 9, .scaleWidth = 10, .forward = 1, .rear = 1},
       2,
       0,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         rows.push_back(MappedLayer(f, "mapped", 12, 2));
         return rows;
       },
       [](ViewEngineJob& job) {
         // The scene's margin is 0, so Job sets no margins and these lines give the content
         // margins of their own.
         job.marginLeft = 4;
         job.marginTop = 2;
         // Output width 16 is the 9 content columns, 4 columns of left margin and 3 on the right.
         job.outputWidth = 9 + 4 + 3;
         // Output height 5 is the 2 content rows, 2 rows of top margin and 1 below.
         job.outputHeight = 2 + 2 + 1;
         job.alignmentMarks = true;
       }},
      {"marks in margins of their own around b = 3 with inverted focus, two 3D images",
       {.imageCount = 2,
        .viewCount = 2,
        .boost = 3,
        .invertOpticalFocus = true,
        .contentWidth = 24,
        .scaleWidth = 24,
        .forward = 2,
        .rear = 1},
       2,
       0,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         rows.push_back(Layer(
             f, "a.tif", 28, 2, [](int x, int y) { return Gradient(x, y, 0x0F0000); }, 300));
         rows.push_back(Separator());
         rows.push_back(MappedLayer(f, "b", 30, 2));
         return rows;
       },
       [](ViewEngineJob& job) {
         job.marginLeft = 5;
         job.marginTop = 1;
         // Output width 31 is the 24 content columns, a left margin of 5 and 2 on the right;
         // height 6 is 2 content rows, 1 above and 3 below.
         job.outputWidth = 24 + 5 + 2;
         job.outputHeight = 2 + 1 + 3;
         job.alignmentMarks = true;
         job.markDutyPercent = 10;
       }},
      {"placed pictures, read by rows and held whole, companions in either form",
       {.viewCount = 3, .contentWidth = 12, .scaleWidth = 12, .forward = 2, .rear = 1},
       8,
       1,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         // Fitted, centred with an odd spare: rows above and below read the
         // fill, drawn opaque as the first layer.
         RasterImage back = Layer(
             f, "back.tif", 12, 5,
             [](int x, int y) { return x == 2 ? kKey : Gradient(x, y, 0x120000); }, 0, 3);
         // A 5-row picture in an 8-row placement leaves 3 spare rows, an odd number, so the spare
         // cannot be split evenly above and below.
         Place(back, 12, 8, 0, -1, -1, 0x445566);
         rows.push_back(std::move(back));
         // A picture held whole with a mask read by rows, cropped in the middle.
         testing::WriteRgbBmp(f.File("held.bmp"), 14, 6,
                              [](int x, int y) { return Gradient(x, y, 0x130000); });
         RasterImage held;
         held.fileName = f.File("held.bmp");
         held.depthMode = 1;
         held.depth = 600;
         held.transparencyMode = 1;
         testing::WriteGreyTiff(f.File("held-mask.tif"), 14, 6,
                                [](int x, int y) { return (x + 2 * y) % 3 == 0; });
         held.maskImage = std::make_unique<RasterImage>();
         held.maskImage->fileName = f.File("held-mask.tif");
         Place(held, 10, 6, 2, 0, 0, 0x010101);
         rows.push_back(std::move(held));
         // A picture read by rows with a depth map held whole, cropped to
         // six of nine rows (an odd spare of three).
         RasterImage mapped = Layer(
             f, "mapped.tif", 12, 9,
             [](int x, int y) { return (x + y) % 4 == 0 ? kKey : Gradient(x, y, 0x140000); }, 0, 3);
         mapped.depthMode = 2;
         std::vector<std::uint32_t> grey(256);
         // Palette entry i holds i in each of its three colour bytes, so an index of i reads as
         // grey level i.
         for (std::uint32_t i = 0; i < 256; ++i) grey[i] = i | i << 8 | i << 16;
         testing::WritePaletteBmp(f.File("mapped-depth.bmp"), 12, 9, grey,
                                  [](int x, int y) { return 20 * x + 7 * y; });
         mapped.depthImage = std::make_unique<RasterImage>();
         mapped.depthImage->fileName = f.File("mapped-depth.bmp");
         Place(mapped, 12, 6, 0, 1, 1, 0x020202);
         rows.push_back(std::move(mapped));
         // Frames fitted to a wider shape, and an alpha layer moved down.
         RasterImage object = Object(f, "frame", 2, 10, 8);
         // Each frame is placed on its own, since the object row holds only children and not a
         // picture.
         for (RasterImage& frame : object.children) Place(frame, 12, 8, -1, 0, 0, 0x030303);
         rows.push_back(std::move(object));
         RasterImage alpha = AlphaLayer(f, "alpha.tif", 12, 6, 950);
         Place(alpha, 12, 8, 0, -2, 0, 0x040404);
         rows.push_back(std::move(alpha));
         return rows;
       }},
      {"inputs cropped to a common size",
       {.viewCount = 2, .contentWidth = 8, .scaleWidth = 8, .forward = 1, .rear = 1},
       3,
       0,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         rows.push_back(Layer(
             f, "back.tif", 10, 5, [](int x, int y) { return Gradient(x, y, 0x150000); }, 0));
         rows.push_back(MaskedLayer(f, "masked", 12, 4, false, false, 500));
         rows.push_back(MappedLayer(f, "mapped", 9, 6));
         return rows;
       },
       [](ViewEngineJob& job) {
         // The layers are 10 × 5, 12 × 4 and 9 × 6, so the common size of 9 × 4 crops each of them
         // in at least one direction.
         job.commonWidth = 9;
         job.commonHeight = 4;
       }},
      {"a single view",
       {.viewCount = 1, .contentWidth = 5, .scaleWidth = 5, .forward = 2, .rear = 2},
       2,
       0,
       [](TempFolder& f) {
         std::vector<RasterImage> rows;
         rows.push_back(Layer(
             f, "back.tif", 9, 2, [](int x, int y) { return Gradient(x, y, 0x160000); }, 0));
         rows.push_back(AlphaLayer(f, "alpha.tif", 9, 2, 1000));
         rows.push_back(MappedLayer(f, "mapped", 9, 2));
         return rows;
       }},
  };

  // Each scene makes its own folder and plan, so nothing written by one scene is read by another.
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    TempFolder folder;
    std::vector<RasterImage> rows = scene.rows(folder);
    const ViewPlan plan = ViewPlan::Build(scene.plan);
    ViewEngineJob job = Job(rows, plan, scene.contentHeight, scene.margin);
    // Called only when the scene sets it; most scenes keep the job Job builds.
    if (scene.adjust) scene.adjust(job);
    // RunBothFamilies carries the engine comparison; this loop itself only checks for messages
    // afterwards.
    RunBothFamilies(job, platform_);
    // platform_ is shared by every scene, so a message raised by any scene fails this check.
    EXPECT_TRUE(platform_.messages().empty());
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
  // The in-memory engine runs first and gives the reference picture that the file must match.
  ASSERT_EQ(InterlaceViewsInMemory(job, expected), 0);
  // Progress events recorded so far belong to the in-memory run; only the events after this count
  // are examined below.
  const std::size_t before = platform_.progress().size();

  image::OutputTiff tiff;
  image::OutputFormat format;
  format.width = job.outputWidth;
  format.height = job.outputHeight;
  ASSERT_EQ(tiff.Open(folder_.File("out.tif"), format), 0);
  TiffSink sink(tiff);
  ASSERT_EQ(InterlaceViewsStreaming(job, sink), 0);
  // The TIFF is closed before it is read back, so what LoadPicture reads is the finished file.
  ASSERT_EQ(tiff.Close(), 0);

  RasterImage written;
  written.fileName = folder_.File("out.tif");
  ASSERT_EQ(written.LoadPicture(plugins_), 0);
  written.Lock();
  expected.Lock();
  ASSERT_EQ(written.width, job.outputWidth);
  ASSERT_EQ(written.height, job.outputHeight);
  // Rows are compared flipped, row y of the picture against row height − 1 − y of the file as
  // loaded, as in the preview save test.
  for (int y = 0; y < job.outputHeight; ++y)
    for (int x = 0; x < job.outputWidth; ++x)
      EXPECT_EQ(written.PixelAt(x, job.outputHeight - 1 - y), expected.PixelAt(x, y))
          << x << "," << y;

  bool opened = false;
  int lastPosition = -1;
  for (std::size_t i = before; i < platform_.progress().size(); ++i) {
    const platform::ProgressEvent& e = platform_.progress()[i];
    // Once a progress window with layout 159 has opened, opened stays true whatever events follow.
    if (e.kind == platform::ProgressEvent::Kind::kOpen) opened = e.layoutId == 159 || opened;
    // Only position events of control 1118 count; lastPosition keeps the last one seen.
    if (e.kind == platform::ProgressEvent::Kind::kPosition && e.controlId == 1118)
      lastPosition = e.low;
  }
  EXPECT_TRUE(opened);
  // 3 is the content height, so the final position is one step per content row and does not count
  // the margin rows.
  EXPECT_EQ(lastPosition, 3);
}

// Every input is opened before the first row goes out: a picture, mask,
// depth map or frame that cannot be read stops the job with its list row
// selected, nothing written and nothing left open.
TEST_F(DirectMemberTest, AnUnreadableFileStopsBeforeAnyRowWithItsRowSelected) {
  const ViewPlan plan = ViewPlan::Build(
      {.viewCount = 2, .contentWidth = 4, .scaleWidth = 4, .forward = 1, .rear = 1});
  // Each kind of broken input gets its own folder, platform and plugins, so messages and selected
  // rows start empty for each case.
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
    // Replaces the file the helper wrote with a short text, so the file is no longer a readable
    // picture.
    testing::WriteText(name, "II*\0 truncated");
    // The list row of the broken input: the background is row 0, the masked layer row 1, the
    // mapped layer row 2 and the object row 3.
    const int row = broken == "picture" ? 0 : broken == "mask" ? 1 : broken == "depth" ? 2 : 3;

    // An output of 4 × 2 at 24 bits with no margins and content height 2.
    const ViewEngineJob job{platform, plugins, {}, rows, plan, 4, 2, 24, 0, 0, 2};
    CapturingSink sink(platform, 4);
    EXPECT_EQ(InterlaceViewsStreaming(job, sink), 1);
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_EQ(platform.messages()[0].text, "Error processing file: " + name + "!");
    EXPECT_EQ(platform.selectedRows(), std::vector<int>{row});
    // Every input is opened before any row goes out, so a failure leaves the sink empty.
    EXPECT_TRUE(sink.rows.empty());
    for (const RasterImage& r : rows) {
      EXPECT_FALSE(r.block());
      EXPECT_FALSE(r.Streaming());
      // Companions are checked only where a layer has them; the plain background and the object
      // have none.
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
  // Each case gives the scripted answer to the abort question (none when no abort is raised), the
  // row at which the sink fails (−1 for never), and the expected result, rows written and message
  // count.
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
        // The abort is raised at the second pump, and 2 rows are written before the confirmed case
        // stops.
        if (pump == 2) platform.RaiseAbort();
      });
      // The answer is queued before the run; the check that no answers remain afterwards shows the
      // question was asked.
      platform.Answer(*k.answer);
    }
    const ViewEngineJob job{platform, plugins, {}, rows, plan, 4, 4, 24, 0, 0, 4};
    CapturingSink sink(platform, 4);
    // −1 in both abort cases, so only the third case has a sink that refuses a row.
    sink.failAt = k.failAt;
    EXPECT_EQ(InterlaceViewsStreaming(job, sink), k.result);
    EXPECT_EQ(static_cast<int>(sink.rows.size()), k.rowsWritten);
    EXPECT_EQ(static_cast<int>(platform.messages().size()), k.messages);
    EXPECT_EQ(platform.pendingAnswers(), 0u);
    for (const RasterImage& r : rows) EXPECT_FALSE(r.Streaming());
    // The depth map of the mapped layer is a companion read along with it, so it is checked as
    // well as the layers.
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
  // One row per strip, so damaging one strip damages exactly one row and leaves the rows before it
  // readable.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width), 0x40);
  for (int y = 0; y < height; ++y)
    TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
  // Closing writes the strips and their offset and byte count tables, which are read back from the
  // file below.
  TIFFClose(tif);
  tif = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  std::uint64_t* offsets = nullptr;
  std::uint64_t* counts = nullptr;
  // The fields are read as 64-bit arrays; they belong to the open handle, so the needed values are
  // copied out before TIFFClose.
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts));
  const std::uint64_t at = offsets[broken], count = counts[broken];
  TIFFClose(tif);
  // Opened for both reading and writing so the file is changed in place and its length is kept,
  // leaving the header and the other strips as written.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(at));
  // The strip keeps its byte count but now holds only 0xFF bytes.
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
  // Strip 2 of the mapped layer's depth map is damaged, so rows 0 and 1 of the map still read.
  WriteGreyTiffWithBrokenStrip(rows[1].depthImage->fileName, 6, 4, 2);
  const ViewEngineJob job{platform_, plugins_, {}, rows, plan, 4, 4, 24, 0, 0, 4};
  CapturingSink sink(platform_, 4);
  EXPECT_EQ(InterlaceViewsStreaming(job, sink), 1);
  // Rows 0 and 1 reach the sink; the job stops at row 2, where the damaged strip is needed.
  EXPECT_EQ(sink.rows.size(), 2u);
  ASSERT_FALSE(platform_.messages().empty());
  // The last message is checked, so any message that came before it does not affect this test.
  EXPECT_EQ(platform_.messages().back().text,
            "Error processing file: " + rows[1].depthImage->fileName + "!");
  // The selected row is the mapped layer's own list row, although the damaged file is its depth
  // map.
  EXPECT_EQ(platform_.selectedRows(), std::vector<int>{1});
  for (const RasterImage& r : rows) EXPECT_FALSE(r.Streaming());
  EXPECT_FALSE(rows[1].depthImage->Streaming());
}

}  // namespace
}  // namespace vexa::depth3d
