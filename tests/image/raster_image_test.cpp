// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/file_type.h"
#include "image/format_plugins.h"
#include "image/image_list.h"
#include "image/raster_image.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/support/fixture_images.h"

namespace vexa::image {
namespace {

// Tests RasterImage and ImageList: classing a file by the end of its name, and blank pictures at
// 1, 4, 24 and 32 bits with their pixel bytes and fixed palettes. It also covers placed reads that
// fall back to the fill colour given to the constructor, alpha reads, and neighbour averages
// clamped at the edges. A TIFF is streamed forward one row at a time through the format plug-ins,
// and failed headers and missing libraries are reported through the scripted platform, which
// records each message. The file ends with display-name shortening and list growth. A created
// picture is locked before its pixels are touched, and a streamed one is opened with OpenStream
// before its rows are read.
struct NameCase {
  const char* name;
  FileType type;
};

// Each NameCase runs through a fresh RasterImage, so no state carries from one name to the next.
class FileTypeOfName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileTypeOfName, FollowsTheLastCharacters) {
  RasterImage row;
  row.fileName = GetParam().name;
  // The second check ties failed to kUnrecognised alone: a recognised name must leave failed at 0,
  // and an unrecognised one must set it.
  EXPECT_EQ(row.DecideFileType(), GetParam().type);
  EXPECT_EQ(row.failed != 0, GetParam().type == FileType::kUnrecognised);
}

// Extensions match in any letter case and in both three- and four-letter forms. "tif" with no dot
// and the empty name are unrecognised, and the two marker names are classed as list entries rather
// than files.
INSTANTIATE_TEST_SUITE_P(
    Names, FileTypeOfName,
    ::testing::Values(NameCase{"/a/b.Tif", FileType::kTiff}, NameCase{"x.TIFF", FileType::kTiff},
                      NameCase{"x.gif", FileType::kGif}, NameCase{"x.PCX", FileType::kPcx},
                      NameCase{"x.bmp", FileType::kBmp}, NameCase{"x.tga", FileType::kTarga},
                      NameCase{"x.png", FileType::kPng}, NameCase{"x.JPG", FileType::kJpeg},
                      NameCase{"photo.jpeg", FileType::kJpeg},
                      NameCase{"notes.txt", FileType::kUnrecognised},
                      NameCase{"tif", FileType::kUnrecognised},
                      NameCase{"", FileType::kUnrecognised},
                      NameCase{"*** New 3D Image ***", FileType::kSeparatorEntry},
                      NameCase{"/// 3D Animation Object", FileType::kObjectEntry},
                      NameCase{"/home/a.png", FileType::kPng}));

TEST(RasterImage, BlankPicturesAndTheirFixedPalettes) {
  RasterImage one;
  // Create returns 0 on success, and the picture is locked before its pixels are read or written.
  ASSERT_EQ(one.Create(13, 3, 1), 0);
  one.Lock();
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 13; ++x) EXPECT_EQ(one.PixelAt(x, y), 0xFFFFFFu);  // white before drawing
  }
  // At 1 bit, index 1 reads back as black and an untouched pixel as white. Row 1 starts rowStride
  // bytes in, and its 13 columns span two bytes, with column 9 in the second.
  one.SetPixel(9, 1, 1);
  EXPECT_EQ(one.PixelAt(9, 1), 0u);
  EXPECT_EQ(one.IndexAt(9, 1), 1);
  EXPECT_EQ(one.rows()[one.rowStride() + 1], 0x40);  // column 9 is bit 6 of byte 1

  RasterImage four;
  ASSERT_EQ(four.Create(5, 1, 4), 0);
  four.Lock();
  four.SetPixel(2, 0, 2);  // even column: high nibble
  four.SetPixel(3, 0, 1);
  // Columns 2 and 3 share byte 1 (2 / 2 = 1), so index 2 in the high nibble and 1 in the low give
  // 0x21. The fixed 4-bit palette maps 2 to pure red, 1 to black and an untouched 0 to white.
  EXPECT_EQ(four.rows()[1], 0x21);
  EXPECT_EQ(four.PixelAt(2, 0), PackRgb(255, 0, 0));
  EXPECT_EQ(four.PixelAt(3, 0), 0u);
  EXPECT_EQ(four.PixelAt(0, 0), 0xFFFFFFu);
  // Five 4-bit pixels need only 3 bytes, yet the expected stride is 4, so a row carries padding
  // beyond its pixels.
  EXPECT_EQ(four.rowStride(), 4u);

  RasterImage rgb;
  ASSERT_EQ(rgb.Create(3, 2, 24), 0);
  rgb.Lock();
  rgb.SetPixel(1, 1, PackRgb(10, 20, 30));
  // Pixel (1, 1) starts one row stride plus one 24-bit pixel, 3 bytes, into the block.
  const std::uint8_t* p = rgb.rows() + rgb.rowStride() + 3;
  EXPECT_EQ(p[0], 30);  // blue, green, red
  EXPECT_EQ(p[2], 10);
  EXPECT_EQ(rgb.PixelAt(1, 1), PackRgb(10, 20, 30));

  RasterImage cmyk;
  ASSERT_EQ(cmyk.Create(2, 1, 32), 0);
  cmyk.Lock();
  // At 32 bits the packed value is stored low byte first: column 1 begins at byte 4, which holds
  // the low byte 0x1E.
  cmyk.SetPixel(1, 0, 0x280A141Eu);
  EXPECT_EQ(cmyk.PixelAt(1, 0), 0x280A141Eu);
  EXPECT_EQ(cmyk.rows()[4], 0x1E);  // yellow first
}

TEST(RasterImage, PlacedReadsOutsideThePictureGiveTheFillColour) {
  // The constructor argument is the fill colour that placed reads return outside the picture.
  RasterImage picture(0x123456);
  ASSERT_EQ(picture.Create(4, 4, 24), 0);
  picture.Lock();
  picture.SetPixel(0, 0, PackRgb(1, 2, 3));
  // With placement on, placed column x reads picture column x + offsetX: offsetX = -1 sends placed
  // column 0 to column -1, outside the picture, and placed column 1 to column 0.
  picture.placementOn = 1;
  picture.offsetX = -1;
  EXPECT_EQ(picture.PixelAtPlaced(0, 0), 0x123456u);  // one column left of the picture
  EXPECT_EQ(picture.PixelAtPlaced(1, 0), PackRgb(1, 2, 3));
  // Row 0 + 4 = 4 is one past the last of the four rows, so column 1 now gives the fill colour as
  // well.
  picture.offsetY = 4;
  EXPECT_EQ(picture.PixelAtPlaced(1, 0), 0x123456u);
  // With placement off, the offsets are ignored and the read goes straight to pixel (0, 0).
  picture.placementOn = 0;
  EXPECT_EQ(picture.PixelAtPlaced(0, 0), PackRgb(1, 2, 3));
}

// The alpha byte is read only from pixels that hold one. Every picture here
// claims an extra channel, and the last pixel of each one-row block sits at
// the very end of the block: byte 3 past an RGB pixel, or byte 4 of a CMYK
// one, would lie outside it.
struct AlphaCase {
  const char* name;
  int bits;
  bool cmyk;
  int width;
  std::vector<int> alpha;  // what each pixel reports
};

class AlphaByte : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(AlphaByte, IsReadOnlyFromPixelsThatHoldOne) {
  const AlphaCase& c = GetParam();
  RasterImage picture;
  ASSERT_EQ(picture.Create(c.width, 1, c.bits), 0);
  picture.isCmyk = c.cmyk;
  picture.hasExtraChannel = 1;
  picture.Lock();
  // The stride equals width × bits / 8 exactly, so no padding follows the last pixel that a stray
  // read could land in.
  ASSERT_EQ(picture.rowStride(), static_cast<std::size_t>(c.width * c.bits / 8));
  std::vector<PackedColour> colours;
  for (int x = 0; x < c.width; ++x) {
    // Every byte set, so a byte read from a neighbour could not pass as 0.
    colours.push_back(c.cmyk ? 0xC1B2A390u + static_cast<PackedColour>(x)
                             : PackRgb(static_cast<std::uint8_t>(10 + x), 20, 30));
    picture.SetPixel(x, 0, colours.back());
    // PackRgb takes three components, so for an RGBA picture the fourth byte of pixel x is written
    // directly after SetPixel, as 50 + x.
    if (c.bits == 32 && !c.cmyk) picture.rows()[4 * static_cast<std::size_t>(x) + 3] = 50 + x;
  }
  // AlphaInRow takes no row argument, and AdvanceToRow(0) makes row 0 the row it reads.
  ASSERT_EQ(picture.AdvanceToRow(0), 0);
  for (int x = 0; x < c.width; ++x) {
    SCOPED_TRACE(x);
    // Starting at 77, a value no case expects, shows that PixelAndAlphaAt writes the out-parameter
    // even when it reports 0.
    std::uint8_t alpha = 77;
    EXPECT_EQ(picture.PixelAndAlphaAt(x, 0, alpha), colours[static_cast<std::size_t>(x)]);
    EXPECT_EQ(alpha, c.alpha[static_cast<std::size_t>(x)]);
    EXPECT_EQ(picture.AlphaInRow(x), c.alpha[static_cast<std::size_t>(x)]);
  }
}

// In Rgba the colour returned still equals the PackRgb value, so the alpha byte is reported apart
// from the colour and not inside it.
INSTANTIATE_TEST_SUITE_P(
    Pictures, AlphaByte,
    ::testing::Values(AlphaCase{"Rgba", 32, false, 3, {50, 51, 52}},
                      // A CMYK picture has no alpha: its four bytes are ink.
                      AlphaCase{"Cmyk", 32, true, 3, {0, 0, 0}},
                      AlphaCase{"CmykOnePixel", 32, true, 1, {0}},
                      // A header that promised an alpha byte the block lacks.
                      AlphaCase{"RgbWithoutTheByte", 24, false, 4, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RasterImage, NeighbourAveragesClampAtTheEdges) {
  RasterImage picture;
  ASSERT_EQ(picture.Create(3, 3, 24), 0);
  picture.Lock();
  // The middle pixel of row 1 becomes the byte-wise average of its two neighbours, truncated:
  // (10+21)/2 = 15, (100+0)/2 = 50, (0+255)/2 = 127.
  picture.SetPixel(0, 1, PackRgb(10, 100, 0));
  picture.SetPixel(2, 1, PackRgb(21, 0, 255));
  picture.SmoothHorizontally(1, 1);
  EXPECT_EQ(picture.PixelAt(1, 1), PackRgb(15, 50, 127));
  // Column indexes are clamped into 0..2, so -5 and 9 average columns 0 and 2 of row 1 and give
  // the same value.
  EXPECT_EQ(picture.AverageOfColumns(-5, 9, 1), PackRgb(15, 50, 127));
  picture.SmoothHorizontally(0, 1);  // left edge: x - 1 becomes x
  // Column 0 averages itself, (10,100,0), with column 1, (15,50,127), giving 12, 75 and 63 after
  // truncation.
  EXPECT_EQ(picture.PixelAt(0, 1), PackRgb(12, 75, 63));
  picture.SetPixel(2, 0, PackRgb(200, 200, 200));
  picture.SmoothVertically(2, 0);  // top edge: y - 1 becomes y
  EXPECT_EQ(picture.PixelAt(2, 0), AverageBytes(PackRgb(200, 200, 200), PackRgb(21, 0, 255)));
  // Rows -1 and 7 clamp to rows 0 and 2, here taken at column 2.
  EXPECT_EQ(picture.AverageOfRows(-1, 7, 2), AverageBytes(picture.PixelAt(2, 0), picture.PixelAt(2, 2)));
}

TEST(RasterImage, StreamsATiffForwardOnlyAndAppliesPlacement) {
  testing::TempFolder folder;
  const std::string path = folder.File("rows.tif");
  // An 8 × 6 RGB TIFF whose pixels hold red = x, green = y and blue = 7, so each read shows where
  // it came from.
  testing::WriteRgbTiff(path, 8, 6, [](int x, int y) { return PackRgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7); });
  platform::ScriptedPlatform platform;
  FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  RasterImage stream;
  stream.fileName = path;
  // OpenStream reads the file named by fileName and leaves row 0 current.
  ASSERT_EQ(stream.OpenStream(plugins), 0);
  EXPECT_TRUE(stream.Streaming());
  EXPECT_EQ(stream.currentRow, 0);
  // The flag chooses one row or the whole picture: 24 bits × 8 columns is 24 bytes a row, and 144
  // for all six rows.
  EXPECT_EQ(stream.MemoryFootprint(plugins, true), 24u * 8 / 8);
  EXPECT_EQ(stream.MemoryFootprint(plugins, false), 24u * 8 * 6 / 8);
  ASSERT_EQ(stream.AdvanceToRow(3), 0);
  // AdvanceToRow(3) reads forward until row 3 is current, and its column 5 is (5, 3, 7).
  EXPECT_EQ(stream.PixelInRow(5), PackRgb(5, 3, 7));
  ASSERT_EQ(stream.AdvanceToRow(1), 0);  // backwards: nothing is read
  EXPECT_EQ(stream.currentRow, 3);
  EXPECT_EQ(stream.PixelInRow(5), PackRgb(5, 3, 7));
  // The row keeps the file's byte order; the accessors read and write colours.
  ASSERT_TRUE(stream.StreamsRedFirst());
  // Column 5 starts at byte 5 × 3 = 15 of the streamed row.
  const std::uint8_t* bytes = stream.StreamedRowData() + 5 * 3;
  EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2]}), (std::vector<int>{5, 3, 7}));
  stream.SetPixelInRow(4, PackRgb(9, 40, 200));
  EXPECT_EQ(stream.PixelInRow(4), PackRgb(9, 40, 200));
  // SmoothCurrentRow averages columns 4 and 6 of the current row: (9+6)/2 = 7, (40+3)/2 = 21 and
  // (200+7)/2 = 103.
  stream.SmoothCurrentRow(5);
  EXPECT_EQ(stream.PixelInRow(5), AverageBytes(PackRgb(9, 40, 200), PackRgb(6, 3, 7)));

  RasterImage placed(0xABCDEF);
  placed.fileName = path;
  placed.placementOn = 1;
  // rowOffset = -2 starts the stream two rows above the picture, and offsetX = 2 shifts each read
  // two columns to the right.
  placed.rowOffset = -2;
  placed.offsetX = 2;
  ASSERT_EQ(placed.OpenStream(plugins), 0);
  EXPECT_EQ(placed.currentRow, -2);
  EXPECT_EQ(placed.PixelInRow(0), 0xABCDEFu);  // above the picture
  ASSERT_EQ(placed.AdvanceToRow(3), 0);
  // Stream row 3 is picture row 3 - 2 = 1, and column 0 is picture column 2, hence (2, 1, 7).
  // Column 6 maps to 8, which is past the last column, 7.
  EXPECT_EQ(placed.PixelInRow(0), PackRgb(2, 1, 7));
  EXPECT_EQ(placed.PixelInRow(6), 0xABCDEFu);  // right of the picture
}

TEST(RasterImage, HeaderOfABrokenFileFailsAndClearsTheFacts) {
  platform::ScriptedPlatform platform;
  FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  RasterImage row;
  row.fileName = std::string(VEXA_SAMPLES_DIR) + "/png/bad/xhdn0g08.png";
  // The broken sample makes ReadHeader return 1, set failed and leave width at 0.
  EXPECT_EQ(row.ReadHeader(plugins), 1);
  EXPECT_EQ(row.failed, 1u);
  EXPECT_EQ(row.width, 0);
  // Release clears failed, so the same object can read another header.
  row.Release();
  EXPECT_EQ(row.failed, 0u);
  row.fileName = std::string(VEXA_SAMPLES_DIR) + "/png/sdl-sample.png";
  ASSERT_EQ(row.ReadHeader(plugins), 0);
  EXPECT_EQ(row.width, 23);
  // The aspect is an integer per mille: 42000 / 23 truncates to 1826.
  EXPECT_EQ(row.aspectPermille, 42 * 1000 / 23);
  EXPECT_EQ(row.bitsPerPixel, 24u);
}

TEST(RasterImage, AMissingPluginIsReportedWithTheLibraryName) {
  platform::ScriptedPlatform platform;
  // With a plug-in folder that does not exist, the PCX library cannot be loaded.
  FormatPlugins plugins(platform, "/nonexistent/");
  RasterImage row;
  row.fileName = "picture.pcx";
  // The bare name is not on the search path either.
  EXPECT_EQ(row.ReadHeader(plugins), 1);
  // The scripted platform records the one message it was asked to show, with its caption and
  // flags.
  ASSERT_EQ(platform.messages().size(), 1u);
  EXPECT_EQ(platform.messages()[0].text, "Cannot open library ixpcx32.so");
  EXPECT_EQ(platform.messages()[0].caption, "File Processing ERROR!");
  EXPECT_EQ(platform.messages()[0].flags, 48u);
}

TEST(RasterImage, DisplayNameKeepsTheLongestTailThatFits) {
  // A name within the limit is kept whole. Otherwise the leading folders become "..." and the
  // longest tail of whole components that fits is kept: ".../jobs/frame.tif" is 18 characters, and
  // adding "print/" would make 24, over the limit of 20.
  EXPECT_EQ(RasterImage::DisplayName("/a/b.tif", 20), "/a/b.tif");
  EXPECT_EQ(RasterImage::DisplayName("/home/print/jobs/frame.tif", 20), ".../jobs/frame.tif");
  // When even the last component is longer than the limit, it is still kept whole behind ".../".
  EXPECT_EQ(RasterImage::DisplayName("/home/averyveryverylongname.tif", 10), ".../averyveryverylongname.tif");
}

TEST(ImageList, GrowsTwentyRowsAtATime) {
  platform::ScriptedPlatform platform;
  ImageList list;
  for (int i = 0; i < 5; ++i) ASSERT_EQ(list.Append(platform, RasterImage()), 0);
  // Five rows fit in the first block of 20. After Grow, room is 25, the five rows plus twenty, the
  // vector's capacity is at least that, and no message was shown.
  EXPECT_EQ(list.room(), 20u);
  ASSERT_EQ(list.Grow(platform), 0);
  EXPECT_EQ(list.room(), 25u);
  EXPECT_GE(list.rows().capacity(), 25u);
  EXPECT_TRUE(platform.messages().empty());
}

}  // namespace
}  // namespace vexa::image
