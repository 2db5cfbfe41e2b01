// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "depth3d/layer_companions.h"
#include "depth3d/layer_sample.h"
#include "image/format_plugins.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/depth3d/layer_files.h"

namespace vexa::depth3d {
namespace {

using image::PackRgb;

// An RGB pixel and the alpha byte stored after it.
void SetRgba(RasterImage& image, int x, int y, PackedColour colour, int alpha) {
  image.SetPixel(x, y, colour);
  image.rows()[static_cast<std::size_t>(y) * image.rowStride() + 4 * static_cast<std::size_t>(x) +
               3] = static_cast<std::uint8_t>(alpha);
}

// An RGB layer of one row with an alpha byte per pixel, as an RGBA file reads.
std::unique_ptr<RasterImage> RgbaRow(const std::vector<PackedColour>& colours,
                                     const std::vector<int>& alphas) {
  auto layer = std::make_unique<RasterImage>();
  EXPECT_EQ(layer->Create(static_cast<int>(colours.size()), 1, 32), 0);
  layer->isCmyk = 0;
  layer->hasExtraChannel = 1;
  layer->Lock();
  for (std::size_t x = 0; x < colours.size(); ++x) {
    SetRgba(*layer, static_cast<int>(x), 0, colours[x], alphas[x]);
  }
  return layer;
}

std::unique_ptr<RasterImage> IndexRow(int bits, const std::vector<int>& values) {
  auto image = std::make_unique<RasterImage>();
  EXPECT_EQ(image->Create(static_cast<int>(values.size()), 1, bits), 0);
  image->Lock();
  for (std::size_t x = 0; x < values.size(); ++x)
    image->SetPixel(static_cast<int>(x), 0, values[x]);
  return image;
}

std::vector<bool> Visibility(const RasterImage& layer) {
  LayerSampler sampler(layer);
  std::vector<bool> out;
  for (int x = 0; x < layer.width; ++x) out.push_back(sampler.SampleAt(x, 0, false).visible);
  return out;
}

struct MaskCase {
  const char* name;
  int bits;
  std::vector<int> mask;
  bool invert;
  std::vector<bool> visible;
};

class MaskOnOff : public ::testing::TestWithParam<MaskCase> {};

// Black in the mask keeps the layer pixel; any other value drops it.
TEST_P(MaskOnOff, ZeroKeepsThePixelAndInvertingSwaps) {
  const MaskCase& c = GetParam();
  auto layer = RgbaRow(std::vector<PackedColour>(c.mask.size(), 0x123456),
                       std::vector<int>(c.mask.size(), 255));
  layer->hasExtraChannel = 0;
  layer->maskImage = IndexRow(c.bits, c.mask);
  layer->transparencyMode = 1;
  layer->invertTransparency = c.invert;
  EXPECT_EQ(Visibility(*layer), c.visible);
  LayerSampler sampler(*layer);
  for (int x = 0; x < layer->width; ++x) {
    EXPECT_EQ(sampler.SampleAt(x, 0, false).sample.transparency, 0) << "on/off leaves it 0";
    EXPECT_EQ(sampler.SampleAt(x, 0, false).sample.colour, 0x123456u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bits, MaskOnOff,
    ::testing::Values(
        MaskCase{"OneBit",
                 1,
                 {0, 1, 0, 0, 1, 1, 0, 1, 0},
                 false,
                 {true, false, true, true, false, false, true, false, true}},
        MaskCase{"OneBitInverted",
                 1,
                 {0, 1, 0, 0, 1, 1, 0, 1, 0},
                 true,
                 {false, true, false, false, true, true, false, true, false}},
        MaskCase{"FourBit", 4, {0, 15, 1, 0, 8}, false, {true, false, false, true, false}},
        MaskCase{"FourBitInverted", 4, {0, 15, 1, 0, 8}, true, {false, true, true, false, true}},
        MaskCase{"EightBit", 8, {0, 255, 1, 128}, false, {true, false, false, false}},
        MaskCase{"EightBitInverted", 8, {0, 255, 1, 128}, true, {false, true, true, true}}),
    [](const auto& info) { return info.param.name; });

TEST(LayerSample, AlphaIsOpacityOnOffAndGraded) {
  auto layer = RgbaRow({0x0000FF, 0x00FF00, 0xFF0000, 0x808080}, {255, 0, 1, 200});
  layer->transparencyMode = 2;
  // Only a fully opaque pixel survives the on/off test.
  EXPECT_EQ(Visibility(*layer), (std::vector<bool>{true, false, false, false}));
  layer->invertTransparency = 1;
  EXPECT_EQ(Visibility(*layer), (std::vector<bool>{false, true, true, true}));

  // Graded: every pixel is visible and its transparency is 255 - alpha
  // (alpha itself when inverted).
  LayerSampler sampler(*layer);
  for (bool invert : {false, true}) {
    layer->invertTransparency = invert;
    layer->variableTransparency = 1;
    std::vector<int> t;
    for (int x = 0; x < 4; ++x) {
      SampleResult s = sampler.SampleAt(x, 0, false);
      EXPECT_TRUE(s.visible);
      t.push_back(s.sample.transparency);
    }
    EXPECT_EQ(t, invert ? (std::vector<int>{255, 0, 1, 200}) : (std::vector<int>{0, 255, 254, 55}));
  }
  EXPECT_EQ(sampler.SampleAt(2, 0, false).sample.colour, 0xFF0000u);
}

TEST(LayerSample, GradedMaskUsesTheGreyLevel) {
  auto layer = RgbaRow({1, 2, 3}, {255, 255, 255});
  layer->maskImage = IndexRow(8, {0, 100, 255});
  layer->transparencyMode = 1;
  layer->variableTransparency = 1;
  LayerSampler sampler(*layer);
  EXPECT_EQ(sampler.SampleAt(1, 0, false).sample.transparency, 100);
  EXPECT_EQ(sampler.SampleAt(2, 0, false).sample.transparency, 255);
  EXPECT_TRUE(sampler.SampleAt(2, 0, false).visible);
  layer->invertTransparency = 1;
  EXPECT_EQ(sampler.SampleAt(0, 0, false).sample.transparency, 255);
  EXPECT_EQ(sampler.SampleAt(1, 0, false).sample.transparency, 155);
}

TEST(LayerSample, KeyColourExactAndWithTwoPercentVariation) {
  // Bytes 0, 255, 0 as the key; sums of differences 0, 13, 15, 1.
  const PackedColour key = PackRgb(0, 255, 0);
  auto layer = RgbaRow({key, PackRgb(3, 255, 10), PackRgb(5, 255, 10), PackRgb(0, 254, 0)},
                       {255, 255, 255, 255});
  layer->transparencyMode = 3;
  layer->keyColour = key;
  EXPECT_EQ(Visibility(*layer), (std::vector<bool>{false, true, true, true}));
  layer->colourVariation = 1;
  EXPECT_EQ(Visibility(*layer), (std::vector<bool>{false, false, true, false}));
  // Graded transparency means nothing for a key colour: the same on/off test.
  layer->variableTransparency = 1;
  EXPECT_EQ(Visibility(*layer), (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(LayerSampler(*layer).SampleAt(2, 0, false).sample.transparency, 0);
}

TEST(LayerSample, ForceOpaqueShowsEveryPixelEvenOutsideThePicture) {
  auto layer = RgbaRow({0x111111, 0x222222}, {0, 0});
  layer->transparencyMode = 2;
  layer->variableTransparency = 1;
  layer->fillColour = 0x7F7F7F;
  layer->placementOn = 1;
  layer->offsetX = 1;
  LayerSampler sampler(*layer);
  SampleResult inside = sampler.SampleAt(0, 0, true);
  EXPECT_TRUE(inside.visible);
  EXPECT_EQ(inside.sample.transparency, 0);
  EXPECT_EQ(inside.sample.colour, 0x222222u);
  SampleResult outside = sampler.SampleAt(1, 0, true);
  EXPECT_TRUE(outside.visible);
  EXPECT_EQ(outside.sample.transparency, 0);
  EXPECT_EQ(outside.sample.colour, 0x7F7F7Fu);
}

TEST(LayerSample, PlacementOffsetsMoveTheLayerAndItsCompanions) {
  // Three columns, two rows; the mask drops column 2 of row 1.
  auto layer = std::make_unique<RasterImage>(0x010203);
  ASSERT_EQ(layer->Create(3, 2, 24), 0);
  layer->Lock();
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x)
      layer->SetPixel(x, y, PackRgb(static_cast<std::uint8_t>(10 * y + x), 0, 0));
  }
  layer->maskImage = std::make_unique<RasterImage>();
  ASSERT_EQ(layer->maskImage->Create(3, 2, 1), 0);
  layer->maskImage->Lock();
  layer->maskImage->SetPixel(2, 1, 1);
  layer->depthImage = std::make_unique<RasterImage>();
  ASSERT_EQ(layer->depthImage->Create(3, 2, 8), 0);
  layer->depthImage->Lock();
  for (int x = 0; x < 3; ++x) layer->depthImage->SetPixel(x, 1, 100 + x);
  layer->transparencyMode = 1;
  layer->placementOn = 1;
  layer->offsetX = 1;
  layer->offsetY = 1;
  LayerSampler sampler(*layer);

  SampleResult a = sampler.SampleAt(0, 0, false);  // picture (1, 1)
  EXPECT_TRUE(a.visible);
  EXPECT_EQ(a.sample.colour, PackRgb(11, 0, 0));
  EXPECT_EQ(a.sample.depth, 1010);
  EXPECT_FALSE(sampler.SampleAt(1, 0, false).visible);  // picture (2, 1): masked

  // Outside: the fill colour, fully transparent, at the depth of the nearest
  // column of the picture, or of the rear plane above or below it (a file
  // read by rows has no nearer row to offer).
  for (auto [x, y] : {std::pair{2, 0}, std::pair{-2, 0}, std::pair{0, 1}, std::pair{0, -5}}) {
    SampleResult s = sampler.SampleAt(x, y, false);
    EXPECT_FALSE(s.visible) << x << "," << y;
    EXPECT_EQ(s.sample.transparency, 255);
    EXPECT_EQ(s.sample.colour, 0x010203u);
  }
  EXPECT_EQ(sampler.SampleAt(2, 0, false).sample.depth, 1020);   // clamped to (2, 1)
  EXPECT_EQ(sampler.SampleAt(-2, 0, false).sample.depth, 1000);  // clamped to (0, 1)
  EXPECT_EQ(sampler.SampleAt(1, 1, false).sample.depth, 0);      // below the picture
}

// Without placement the engines' positions are used as they are; one
// beyond the picture (a shift from a depth edited by hand) reads its edge.
TEST(LayerSample, PositionsBeyondAnUnplacedPictureReadItsEdge) {
  auto layer = RgbaRow({0x000011, 0x000022, 0x000033}, {255, 0, 255});
  layer->depthImage = IndexRow(8, {7, 8, 9});
  layer->maskImage = IndexRow(8, {0, 0, 5});
  layer->transparencyMode = 1;
  LayerSampler sampler(*layer);
  for (auto [x, edge] : {std::pair{-4, 0}, std::pair{3, 2}, std::pair{1000000, 2}}) {
    const SampleResult s = sampler.SampleAt(x, 0, false);
    const SampleResult e = sampler.SampleAt(edge, 0, false);
    EXPECT_EQ(s.sample.colour, e.sample.colour) << x;
    EXPECT_EQ(s.sample.depth, e.sample.depth) << x;
    EXPECT_EQ(s.visible, e.visible) << x;
  }
  EXPECT_EQ(sampler.SampleAt(1, 9, false).sample.colour, 0x000022u);
  ASSERT_EQ(layer->AdvanceToRow(0), 0);
  EXPECT_EQ(sampler.SampleInRow(-1, false).sample.colour, 0x000011u);
  EXPECT_FALSE(sampler.SampleInRow(7, false).visible);  // the mask's last column
}

TEST(LayerSample, DepthMapPlainAndScaled) {
  auto layer = RgbaRow({0, 0, 0, 0}, {255, 255, 255, 255});
  layer->depthImage = IndexRow(8, {0, 128, 255, 1});
  LayerSampler sampler(*layer);
  std::vector<int> plain;
  for (int x = 0; x < 4; ++x) plain.push_back(sampler.DepthAt(x, 0));
  EXPECT_EQ(plain, (std::vector<int>{0, 1280, 2550, 10}));
  EXPECT_EQ(sampler.DepthOfValue(300), 2550);  // never beyond the front plane
  EXPECT_EQ(sampler.DepthOfValue(-3), 0);

  layer->scaledDepth = 1;
  layer->scaledBack = 200;
  layer->scaledForward = 600;
  std::vector<int> scaled;
  for (int x = 0; x < 4; ++x) scaled.push_back(sampler.DepthAt(x, 0));
  // (200 × 255 + 400 × v) ÷ 100, truncated.
  EXPECT_EQ(scaled, (std::vector<int>{510, 1022, 1530, 514}));
  EXPECT_EQ(sampler.SampleAt(1, 0, false).sample.depth, 1022);

  // A range edited by hand beyond the scale is held to it.
  layer->scaledBack = -500;
  layer->scaledForward = 4000;
  EXPECT_EQ(sampler.DepthAt(0, 0), 0);
  EXPECT_EQ(sampler.DepthAt(2, 0), 2550);
}

TEST(LayerSample, WithoutADepthMapTheLayerLiesAtItsFixedDepth) {
  auto layer = RgbaRow({0}, {255});
  for (auto [depth, sample] : {std::pair{0, 0}, std::pair{500, 1275}, std::pair{1000, 2550},
                               std::pair{-40, 0}, std::pair{1500, 2550}}) {
    layer->depth = depth;
    EXPECT_EQ(LayerSampler(*layer).DepthAt(0, 0), sample) << depth;
  }
}

TEST(LayerSample, BlendOverKeepsMixesOrReplacesWhatLiesBeneath) {
  const PackedColour under = 0x40FF0010;
  auto layer = RgbaRow({0x00804020, 0x00804020, 0x00804020}, {255, 0, 128});
  layer->transparencyMode = 2;
  LayerSampler sampler(*layer);
  EXPECT_EQ(sampler.BlendOver(0, 0, under), 0x00804020u);
  EXPECT_EQ(sampler.BlendOver(1, 0, under), under);
  EXPECT_EQ(sampler.BlendOver(2, 0, under), under);  // on/off: only alpha 255 shows

  layer->variableTransparency = 1;
  EXPECT_EQ(sampler.BlendOver(0, 0, under), 0x00804020u);
  EXPECT_EQ(sampler.BlendOver(1, 0, under), under);
  // t = 127: each byte ((255 - t) × layer + t × under) ÷ 255, truncated.
  auto mix = [](int a, int b) { return static_cast<PackedColour>((128 * a + 127 * b) / 255); };
  const PackedColour expected =
      mix(0x20, 0x10) | mix(0x40, 0x00) << 8 | mix(0x80, 0xFF) << 16 | mix(0x00, 0x40) << 24;
  EXPECT_EQ(sampler.BlendOver(2, 0, under), expected);

  // Outside the placed picture nothing is drawn.
  layer->placementOn = 1;
  layer->offsetX = 3;
  EXPECT_EQ(sampler.BlendOver(0, 0, under), under);
}

// The streamed variant reads the row the engines advanced to; a whole
// picture read from a file is bottom-up, so top-down row r is memory row
// height - 1 - r. Every mode must agree with the whole-picture sample.
TEST(LayerSample, StreamedRowAgreesWithTheWholePicture) {
  const int w = 5, h = 3;
  auto layer = std::make_unique<RasterImage>(0x0A0B0C);
  ASSERT_EQ(layer->Create(w, h, 32), 0);
  layer->isCmyk = 0;
  layer->hasExtraChannel = 1;
  layer->Lock();
  layer->maskImage = std::make_unique<RasterImage>();
  layer->depthImage = std::make_unique<RasterImage>();
  ASSERT_EQ(layer->maskImage->Create(w, h, 8), 0);
  ASSERT_EQ(layer->depthImage->Create(w, h, 8), 0);
  layer->maskImage->Lock();
  layer->depthImage->Lock();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      SetRgba(*layer, x, y, static_cast<PackedColour>(i * 0x030507), i % 3 == 0 ? 255 : 17 * i);
      layer->maskImage->SetPixel(x, y, (i % 4 == 0) ? 0 : 40 * (i % 4));
      layer->depthImage->SetPixel(x, y, 16 * i);
    }
  }
  layer->placedWidth = w;
  layer->placedHeight = h;
  for (int placed = 0; placed < 2; ++placed) {
    layer->placementOn = placed;
    layer->offsetX = placed ? -1 : 0;
    // One row down: offsetY counts memory rows from the bottom, rowOffset
    // rows from the top, and the crop step sets them to agree.
    layer->offsetY = placed ? 1 : 0;
    layer->rowOffset = placed ? -1 : 0;
    ShareLayerPlacement(*layer);
    for (std::uint32_t mode : {1u, 2u}) {
      for (int graded = 0; graded < 2; ++graded) {
        layer->transparencyMode = mode;
        layer->variableTransparency = graded;
        LayerSampler sampler(*layer);
        for (int r = 0; r < h; ++r) {
          ASSERT_EQ(layer->AdvanceToRow(r), 0);
          for (int x = 0; x < w; ++x) {
            SampleResult whole = sampler.SampleAt(x, h - 1 - r, false);
            SampleResult row = sampler.SampleInRow(x, false);
            SCOPED_TRACE(::testing::Message() << "placed " << placed << " mode " << mode
                                              << " graded " << graded << " at " << x << "," << r);
            EXPECT_EQ(row.visible, whole.visible);
            EXPECT_EQ(row.sample.colour, whole.sample.colour);
            EXPECT_EQ(row.sample.transparency, whole.sample.transparency);
            EXPECT_EQ(row.sample.depth, whole.sample.depth);
          }
        }
      }
    }
  }
}

// A TIFF read by rows keeps its alpha bytes in the row it holds; placed one
// column to the left and one row down, the first row and the last column
// lie outside the picture.
TEST(LayerSample, AlphaOfARowReadFromAFileWithPlacement) {
  testing::TempFolder folder;
  const std::string name = folder.File("rgba.tif");
  testing::WriteRgbaTiff(name, 3, 2, [](int x, int y) { return (x + y) % 2 ? 255 : 0; });
  platform::ScriptedPlatform platform;
  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  testing::WriteGreyTiff(folder.File("rgba-depth.tif"), 3, 2,
                         [](int x, int y) { return 100 * y + x; });
  RasterImage layer(0x00ABCDEF);
  layer.fileName = name;
  layer.depthImage = std::make_unique<RasterImage>();
  layer.depthImage->fileName = folder.File("rgba-depth.tif");
  ASSERT_EQ(layer.OpenStream(plugins), 0);
  ASSERT_EQ(layer.depthImage->OpenStream(plugins), 0);
  ASSERT_TRUE(layer.Streaming());
  ASSERT_TRUE(layer.depthImage->Streaming());
  ASSERT_EQ(layer.hasExtraChannel, 1u);
  layer.transparencyMode = 2;
  layer.variableTransparency = 1;
  layer.placementOn = 1;
  layer.placedWidth = 3;
  layer.placedHeight = 3;
  layer.offsetX = 1;
  layer.rowOffset = -1;
  ShareLayerPlacement(layer);
  LayerSampler sampler(layer);
  std::vector<std::vector<int>> transparency;
  std::vector<std::vector<PackedColour>> red;
  std::vector<std::vector<int>> depth;
  for (int r = 0; r < 3; ++r) {
    ASSERT_EQ(layer.AdvanceToRow(r), 0);
    transparency.emplace_back();
    red.emplace_back();
    depth.emplace_back();
    for (int x = 0; x < 3; ++x) {
      const SampleResult s = sampler.SampleInRow(x, false);
      transparency.back().push_back(s.visible ? s.sample.transparency : -1);
      red.back().push_back(s.sample.colour & 0xFF);
      depth.back().push_back(s.sample.depth);
    }
  }
  // Picture pixel (x, y) has alpha 255 where x + y is odd: transparency 0.
  EXPECT_EQ(transparency,
            (std::vector<std::vector<int>>{{-1, -1, -1}, {0, 255, -1}, {255, 0, -1}}));
  EXPECT_EQ(red, (std::vector<std::vector<PackedColour>>{
                     {0xEF, 0xEF, 0xEF}, {10, 20, 0xEF}, {11, 21, 0xEF}}));
  // The depth map, read by rows alongside: value 100 y + x, times 10; the
  // column outside takes the nearest one, the row above the picture the rear.
  EXPECT_EQ(depth, (std::vector<std::vector<int>>{{0, 0, 0}, {10, 20, 20}, {1010, 1020, 1020}}));
}

// A GIF layer whose file names a transparent index has an alpha channel: the
// layer settles on alpha transparency and hides exactly the pixels of that
// index, with their colours unchanged, whether it is sampled whole or by rows.
TEST(LayerSample, GifTransparentIndexIsHiddenInAlphaMode) {
  testing::TempFolder folder;
  const int w = 5, h = 3, transparent = 2;
  const std::vector<std::uint32_t> colours = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
  const auto index = [](int x, int y) { return (x + 2 * y) % 4; };
  testing::WriteGif(folder.File("layer.gif"), w, h, colours, index, transparent);
  platform::ScriptedPlatform platform;
  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  RasterImage layer;
  layer.fileName = folder.File("layer.gif");
  ASSERT_EQ(layer.ReadHeader(plugins), 0);
  FindLayerCompanions(platform, {}, plugins, layer);
  EXPECT_TRUE(platform.messages().empty());
  EXPECT_EQ(layer.transparencyMode, 2u);
  ASSERT_EQ(layer.OpenStream(plugins), 0);
  ASSERT_EQ(layer.hasExtraChannel, 1u);

  const PackedColour under = 0x00ABCDEF;
  for (int graded = 0; graded < 2; ++graded) {
    layer.variableTransparency = graded;
    LayerSampler sampler(layer);
    for (int r = 0; r < h; ++r) {
      ASSERT_EQ(layer.AdvanceToRow(r), 0);
      for (int x = 0; x < w; ++x) {
        SCOPED_TRACE(::testing::Message() << "graded " << graded << " at " << x << "," << r);
        const bool hidden = index(x, r) == transparent;
        const std::uint32_t rgb = colours[static_cast<std::size_t>(index(x, r))];
        const PackedColour colour =
            PackRgb(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                    static_cast<std::uint8_t>(rgb));
        for (const SampleResult& s :
             {sampler.SampleAt(x, h - 1 - r, false), sampler.SampleInRow(x, false)}) {
          EXPECT_EQ(s.sample.colour, colour);
          if (graded) {
            EXPECT_TRUE(s.visible);
            EXPECT_EQ(s.sample.transparency, hidden ? 255 : 0);
          } else {
            EXPECT_EQ(s.visible, !hidden);
          }
        }
        const PackedColour drawn = hidden ? under : colour;
        EXPECT_EQ(sampler.BlendOver(x, h - 1 - r, under), drawn);
        EXPECT_EQ(sampler.BlendOverInRow(x, under), drawn);
      }
    }
  }
}

}  // namespace
}  // namespace vexa::depth3d
