// SPDX-License-Identifier: GPL-3.0-or-later
// Small 3D scenes for the engine tests: layers of every kind written into a
// test's own folder, a row sink that keeps what it is given, and a run of
// both engine families over one job that checks they agree byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "depth3d/direct_member.h"
#include "depth3d/view_engine.h"
#include "image/packed_colour.h"
#include "image/raster_image.h"
#include "platform/messages.h"
#include "tests/depth3d/layer_files.h"

namespace vexa::depth3d::scenes {

using image::PackedColour;
using image::RasterImage;
using testing::TempFolder;

inline constexpr PackedColour kKey = 0x00FF00;  // green marks a key-colour layer's holes

// Keeps every row written, byte for byte; can refuse the row `failAt`.
class CapturingSink : public core::RowSink {
 public:
  CapturingSink(platform::Platform& platform, int width, bool redFirst = false, int bits = 24)
      : platform_(platform), redFirst_(redFirst) {
    row_.Create(width, 1, bits);
    row_.Lock();
  }
  RasterImage& Row() override { return row_; }
  bool RowRedFirst() const override { return redFirst_; }
  int WriteRow() override {
    if (static_cast<int>(rows.size()) == failAt) {
      platform::ShowMessage(platform_, {}, 154, 152, platform::kErrorOk, "sink");
      return 1;
    }
    const std::size_t bytes = static_cast<std::size_t>(row_.width) * (row_.isCmyk ? 4 : 3);
    rows.emplace_back(row_.rows(), row_.rows() + bytes);
    return 0;
  }
  std::vector<std::vector<std::uint8_t>> rows;
  int failAt = -1;

 private:
  platform::Platform& platform_;
  RasterImage row_;
  bool redFirst_;
};

inline PackedColour Gradient(int x, int y, PackedColour base) {
  return base | static_cast<PackedColour>((7 * x) & 0xFF) | static_cast<PackedColour>(y * 9) << 8;
}

// A fixed-depth RGB layer; `mode` 3 makes kKey pixels holes.
inline RasterImage Layer(TempFolder& folder, const std::string& name, int width, int height,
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

inline RasterImage Separator() {
  RasterImage row;
  row.fileName = "*** New 3D Image ***";
  return row;
}

// A depth-mapped layer whose holes are the key colour: a ramp of depths
// from rear to front across the picture.
inline RasterImage MappedLayer(TempFolder& folder, const std::string& name, int width, int height) {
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
inline RasterImage MaskedLayer(TempFolder& folder, const std::string& name, int width, int height,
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

inline RasterImage AlphaLayer(TempFolder& folder, const std::string& name, int width, int height,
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

inline RasterImage Object(TempFolder& folder, const std::string& name, int frames, int width,
                          int height) {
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

// A layer with a mask of `bits` per pixel (1, 4 or 8): on/off where the
// mask is 0, or graded by its value.
inline RasterImage MaskedLayerBits(TempFolder& folder, const std::string& name, int width,
                                   int height, int bits, bool graded, bool inverted, int depth) {
  RasterImage row = MaskedLayer(folder, name, width, height, graded, inverted, depth);
  testing::WriteGreyTiffBits(folder.File(name + "-mask.tif"), width, height, bits,
                             [bits](int x, int y) { return (3 * x + 5 * y) % (1 << bits); });
  return row;
}

// A CMYK layer (pixel: Y | M << 8 | C << 16 | K << 24); `mode` 3 makes kKey
// pixels holes.
inline RasterImage CmykLayer(TempFolder& folder, const std::string& name, int width, int height,
                             const testing::PixelFunction& pixel, int depth, int mode = 0) {
  testing::WriteCmykTiff(folder.File(name), width, height, pixel);
  RasterImage row;
  row.fileName = folder.File(name);
  row.depthMode = 1;
  row.depth = depth;
  row.transparencyMode = static_cast<std::uint32_t>(mode);
  row.keyColour = kKey;
  return row;
}

// The placement the crop step leaves on a layer (offsetY counted from the
// bottom, rowOffset from the top), read outside as `fill`.
inline void Place(RasterImage& row, int placedWidth, int placedHeight, int offsetX, int offsetY,
                  int rowOffset, PackedColour fill) {
  row.placementOn = 1;
  row.placedWidth = placedWidth;
  row.placedHeight = placedHeight;
  row.offsetX = offsetX;
  row.offsetY = offsetY;
  row.rowOffset = rowOffset;
  row.fillColour = fill;
}

/// The picture the in-memory engine made, as top-down rows of packed
/// colours, after checking that the direct member writes the same bytes
/// (in both byte orders a sink may ask for) and that every input is
/// released by both.
inline std::vector<std::vector<PackedColour>> RunBothFamilies(const ViewEngineJob& job,
                                                              platform::Platform& platform) {
  std::vector<std::vector<PackedColour>> picture;
  RasterImage expected;
  EXPECT_EQ(InterlaceViewsInMemory(job, expected), 0);
  if (!expected.block()) return picture;
  const std::size_t pixelBytes = job.bitsPerPixel == 32 ? 4 : 3;
  for (const bool redFirst : {false, true}) {
    SCOPED_TRACE(redFirst ? "red first" : "blue first");
    CapturingSink sink(platform, job.outputWidth, redFirst, job.bitsPerPixel);
    EXPECT_EQ(InterlaceViewsStreaming(job, sink), 0);
    EXPECT_EQ(static_cast<int>(sink.rows.size()), job.outputHeight);
    expected.Lock();
    for (int y = 0; y < job.outputHeight && y < static_cast<int>(sink.rows.size()); ++y) {
      const std::uint8_t* from = expected.rows() + y * expected.rowStride();
      std::vector<std::uint8_t> want(from,
                                     from + pixelBytes * static_cast<std::size_t>(job.outputWidth));
      if (redFirst)
        for (std::size_t b = 0; b + 2 < want.size(); b += pixelBytes)
          std::swap(want[b], want[b + 2]);
      EXPECT_EQ(sink.rows[static_cast<std::size_t>(y)], want) << "row " << y;
    }
    expected.Unlock();
    for (const RasterImage& row : job.rows) {
      EXPECT_FALSE(row.block());
      EXPECT_FALSE(row.Streaming());
      for (const RasterImage* c : {row.maskImage.get(), row.depthImage.get()})
        if (c) {
          EXPECT_FALSE(c->Streaming() || c->block());
        }
      for (const RasterImage& frame : row.children)
        EXPECT_FALSE(frame.Streaming() || frame.block());
    }
  }
  expected.Lock();
  for (int y = 0; y < job.outputHeight; ++y) {
    picture.emplace_back();
    for (int x = 0; x < job.outputWidth; ++x) picture.back().push_back(expected.PixelAt(x, y));
  }
  expected.Unlock();
  return picture;
}

}  // namespace vexa::depth3d::scenes
