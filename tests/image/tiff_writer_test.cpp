// SPDX-License-Identifier: GPL-3.0-or-later
// WriteTIFFFile as libtiff reads its files: tags, photometric choice and the
// raw stored rows, independent of the plug-in's own reader.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugins/plugin_harness.h"

namespace vexa::testing {
namespace {

namespace fs = std::filesystem;

// Checks the image writer plug-in by handing it in-memory bitmap blocks and reading the files it
// writes back with libtiff rather than with the plug-in's own reader. MakeBlock builds a block as
// a 40-byte header, an optional palette and padded rows of predictable bytes. The fixture writes
// each block into a per-test temporary folder and reopens the result, and Field fetches single
// tags. The tests then compare size, sample layout, compression, strip size, resolution and text
// tags, the photometric interpretation chosen from the palette, the colour map, and every stored
// scanline against the block it came from.
struct TiffClose {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffClose>;

// A packed bitmap whose memory row y, byte i holds a value from y and i.
std::vector<std::uint8_t> MakeBlock(int width, int height, int bits,
                                    const std::vector<std::uint32_t>& palette) {
  // Rows are padded to a multiple of four bytes: 7 pixels at 24 bits are 168 bits, (168 + 31) / 32
  // = 6 words, so 24 bytes.
  const std::size_t stride = ((std::size_t(width) * bits + 31) / 32) * 4;
  // Header first, then four bytes per palette entry, then height rows of stride bytes each.
  std::vector<std::uint8_t> block(40 + 4 * palette.size() + stride * height);
  auto put32 = [&block](std::size_t at, std::uint32_t v) {
    // Little-endian, low byte first.
    for (int i = 0; i < 4; ++i) block[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // Offsets follow the Windows BITMAPINFOHEADER: size at 0, width at 4, height at 8, plane count
  // at 12, bit count at 14 and colours used at 32; every other header byte stays zero.
  put32(0, 40);
  put32(4, width);
  put32(8, height);
  block[12] = 1;
  block[14] = static_cast<std::uint8_t>(bits);
  put32(32, static_cast<std::uint32_t>(palette.size()));
  for (std::size_t i = 0; i < palette.size(); ++i) put32(40 + 4 * i, palette[i]);
  std::uint8_t* rows = block.data() + 40 + 4 * palette.size();
  for (int y = 0; y < height; ++y) {
    for (std::size_t i = 0; i < stride; ++i)
      rows[y * stride + i] = static_cast<std::uint8_t>(y * 5 + i * 3);
  }
  return block;
}

// Each test gets its own temporary folder and the loaded plug-in; SetUp stops the test early if
// the folder, the plug-in or its writer entry point is missing.
class TiffWriterTags : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vexa-tifw-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so pattern afterwards names the folder it
    // created.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ASSERT_TRUE(plugin_.Loaded());
    ASSERT_NE(plugin_.Writer(), nullptr);
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(folder_, ignored);
  }
  // Writes and reopens with libtiff.
  TiffPtr WriteAndOpen(const std::vector<std::uint8_t>& block, std::uint32_t compressionOff,
                       const char* software = "Vexa 5.0", const char* artist = "FINAL: IMAGES=3") {
    const std::string path = (folder_ / "out.tif").string();
    // Arguments are the output path, the block, the horizontal and vertical resolution, the
    // compression-off flag and the two text tags; a nonzero return is taken as success.
    EXPECT_NE(plugin_.Writer()(path.c_str(), block.data(), 254.5, 127.25, compressionOff, software,
                               artist),
              0);
    // "c": no strip chopping, so RowsPerStrip reads as stored.
    return TiffPtr(TIFFOpen(path.c_str(), "rc"));
  }

  Plugin plugin_{"ixtif32"};
  fs::path folder_;
};

// Reads one single-valued tag into T. A missing tag fails the expectation and returns a
// value-initialised T, so the caller's comparison fails as well.
template <class T>
T Field(TIFF* tif, ttag_t tag) {
  T value{};
  EXPECT_TRUE(TIFFGetField(tif, tag, &value)) << "tag " << tag;
  return value;
}

TEST_F(TiffWriterTags, TagsOfAnRgbPicture) {
  // 0 asks for compression and 1 turns it off, as the expected COMPRESSION tag shows.
  for (std::uint32_t off : {0u, 1u}) {
    SCOPED_TRACE(off);
    TiffPtr tif = WriteAndOpen(MakeBlock(100, 10, 24, {}), off);
    ASSERT_TRUE(tif);
    TIFF* t = tif.get();
    EXPECT_EQ(Field<std::uint32_t>(t, TIFFTAG_IMAGEWIDTH), 100u);
    EXPECT_EQ(Field<std::uint32_t>(t, TIFFTAG_IMAGELENGTH), 10u);
    EXPECT_EQ(Field<std::uint16_t>(t, TIFFTAG_BITSPERSAMPLE), 8);
    EXPECT_EQ(Field<std::uint16_t>(t, TIFFTAG_SAMPLESPERPIXEL), 3);
    EXPECT_EQ(Field<std::uint16_t>(t, TIFFTAG_PHOTOMETRIC), PHOTOMETRIC_RGB);
    EXPECT_EQ(Field<std::uint16_t>(t, TIFFTAG_ORIENTATION), ORIENTATION_TOPLEFT);
    EXPECT_EQ(Field<std::uint16_t>(t, TIFFTAG_PLANARCONFIG), PLANARCONFIG_CONTIG);
    EXPECT_EQ(Field<std::uint16_t>(t, TIFFTAG_COMPRESSION),
              off ? COMPRESSION_NONE : COMPRESSION_LZW);
    // A 100-pixel RGB row is 300 bytes; RowsPerStripFollowsTheRowSize covers other row sizes.
    EXPECT_EQ(Field<std::uint32_t>(t, TIFFTAG_ROWSPERSTRIP), 32u);
    EXPECT_FLOAT_EQ(Field<float>(t, TIFFTAG_XRESOLUTION), 254.5f);
    EXPECT_FLOAT_EQ(Field<float>(t, TIFFTAG_YRESOLUTION), 127.25f);
    std::uint16_t unit = 0;
    // TIFFGetField, unlike TIFFGetFieldDefaulted, reports only tags present in the file, so this
    // checks that no resolution unit was written.
    EXPECT_FALSE(TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &unit));
    EXPECT_STREQ(Field<const char*>(t, TIFFTAG_SOFTWARE), "Vexa 5.0");
    EXPECT_STREQ(Field<const char*>(t, TIFFTAG_ARTIST), "FINAL: IMAGES=3");
  }
}

TEST_F(TiffWriterTags, RowsPerStripFollowsTheRowSize) {
  struct Case {
    int width, bits;
    std::uint32_t rows;
  } cases[] = {{1000, 24, 8}, {100, 24, 32}, {100, 1, 592}, {5000, 32, 8}, {37, 4, 416}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.bits);
    // Indexed depths get a full palette of 2^bits entries, all one colour; 24 and 32 bits get
    // none.
    std::vector<std::uint32_t> palette(c.bits <= 8 ? std::size_t{1} << c.bits : 0, 0x123456);
    TiffPtr tif = WriteAndOpen(MakeBlock(c.width, 3, c.bits, palette), 0);
    ASSERT_TRUE(tif);
    EXPECT_EQ(Field<std::uint32_t>(tif.get(), TIFFTAG_ROWSPERSTRIP), c.rows);
  }
}

TEST_F(TiffWriterTags, EmptyTextsLeaveTheirTagsOut) {
  // A null pointer and an empty string must both leave the tag out.
  for (const char* text : {static_cast<const char*>(nullptr), ""}) {
    TiffPtr tif = WriteAndOpen(MakeBlock(4, 4, 24, {}), 0, text, text);
    ASSERT_TRUE(tif);
    char* value = nullptr;
    EXPECT_FALSE(TIFFGetField(tif.get(), TIFFTAG_SOFTWARE, &value));
    EXPECT_FALSE(TIFFGetField(tif.get(), TIFFTAG_ARTIST, &value));
  }
}

TEST_F(TiffWriterTags, RowsAreStoredInMemoryOrderWithRedOrCyanFirst) {
  for (int bits : {24, 32}) {
    SCOPED_TRACE(bits);
    const int width = 7, height = 5;
    std::vector<std::uint8_t> block = MakeBlock(width, height, bits, {});
    TiffPtr tif = WriteAndOpen(block, 0);
    ASSERT_TRUE(tif);
    // 24-bit pictures are stored as RGB, 32-bit ones as separated CMYK with the CMYK ink set.
    EXPECT_EQ(Field<std::uint16_t>(tif.get(), TIFFTAG_PHOTOMETRIC),
              bits == 24 ? PHOTOMETRIC_RGB : PHOTOMETRIC_SEPARATED);
    if (bits == 32) {
      EXPECT_EQ(Field<std::uint16_t>(tif.get(), TIFFTAG_INKSET), INKSET_CMYK);
    }
    // Same padding as MakeBlock: 7 pixels give 24 bytes per row at 24 bits and 28 at 32 bits.
    const std::size_t stride = ((std::size_t(width) * bits + 31) / 32) * 4;
    const int bytes = bits / 8;
    // libtiff's size of one decoded row: width times samples per pixel at 8 bits, with no padding.
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(TIFFScanlineSize(tif.get())));
    for (int y = 0; y < height; ++y) {
      // Rows are read in increasing order, as TIFFReadScanline needs for compressed strips.
      ASSERT_EQ(TIFFReadScanline(tif.get(), raw.data(), y, 0), 1);
      // There is no palette, so rows start right after the 40-byte header. File row y is compared
      // with memory row y, with no vertical flip.
      const std::uint8_t* memory = block.data() + 40 + y * stride;
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* m = memory + x * bytes;
        const std::uint8_t* f = raw.data() + x * bytes;
        // The file holds each pixel's first three memory bytes in reverse order; a fourth byte,
        // when present, keeps its place.
        EXPECT_EQ(f[0], m[2]);
        EXPECT_EQ(f[1], m[1]);
        EXPECT_EQ(f[2], m[0]);
        if (bytes == 4) {
          EXPECT_EQ(f[3], m[3]);
        }
      }
    }
  }
}

// Spreads 2^bits grey entries evenly over 0..255, with the same value in all three channels; for
// bits 4, entry 3 is 3 * 255 / 15 = 51, stored as 0x333333.
std::vector<std::uint32_t> Ramp(int bits) {
  std::vector<std::uint32_t> ramp(std::size_t{1} << bits);
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    ramp[i] = static_cast<std::uint32_t>(i * 255 / (ramp.size() - 1)) * 0x010101u;
  }
  return ramp;
}

TEST_F(TiffWriterTags, PhotometricFollowsThePalette) {
  std::vector<std::uint32_t> colours8 = Ramp(8);
  // A single non-grey entry spoils the 8-bit ramp.
  colours8[17] = 0x102030;
  // A 1-bit black-then-white palette becomes MINISBLACK and white-then-black becomes MINISWHITE.
  // Any other colours need a palette. An 8-bit grey ramp becomes MINISBLACK, while a 4-bit ramp
  // still gets a palette.
  struct Case {
    const char* name;
    int bits;
    std::vector<std::uint32_t> palette;
    std::uint16_t photometric;
  } cases[] = {
      {"black-white", 1, Ramp(1), PHOTOMETRIC_MINISBLACK},
      {"white-black", 1, {0xFFFFFF, 0x000000}, PHOTOMETRIC_MINISWHITE},
      {"blue-black", 1, {0x0000FF, 0x000000}, PHOTOMETRIC_PALETTE},
      {"grey ramp 4", 4, Ramp(4), PHOTOMETRIC_PALETTE},
      {"grey ramp 8", 8, Ramp(8), PHOTOMETRIC_MINISBLACK},
      {"almost a ramp", 8, colours8, PHOTOMETRIC_PALETTE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffPtr tif = WriteAndOpen(MakeBlock(9, 3, c.bits, c.palette), 0);
    ASSERT_TRUE(tif);
    EXPECT_EQ(Field<std::uint16_t>(tif.get(), TIFFTAG_PHOTOMETRIC), c.photometric);
    EXPECT_EQ(Field<std::uint16_t>(tif.get(), TIFFTAG_BITSPERSAMPLE), c.bits);
    EXPECT_EQ(Field<std::uint16_t>(tif.get(), TIFFTAG_SAMPLESPERPIXEL), 1);
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    // The colour map comes back as three pointers to 16-bit arrays, one per channel; only palette
    // pictures should have one.
    const bool hasMap = TIFFGetField(tif.get(), TIFFTAG_COLORMAP, &red, &green, &blue);
    EXPECT_EQ(hasMap, c.photometric == PHOTOMETRIC_PALETTE);
    if (!hasMap) continue;
    for (std::size_t i = 0; i < c.palette.size(); ++i) {
      // libtiff colour maps use 16 bits per channel, so 8-bit values are scaled by 257: 0xFF
      // becomes 0xFFFF and 0x30 becomes 0x3030.
      EXPECT_EQ(red[i], ((c.palette[i] >> 16) & 0xFF) * 257) << i;
      EXPECT_EQ(green[i], ((c.palette[i] >> 8) & 0xFF) * 257) << i;
      EXPECT_EQ(blue[i], (c.palette[i] & 0xFF) * 257) << i;
    }
  }
}

}  // namespace
}  // namespace vexa::testing
