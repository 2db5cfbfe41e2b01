// SPDX-License-Identifier: GPL-3.0-or-later
// TiffRowReader checked against libtiff itself: files written here in every
// storage layout from known sample values, and the sample corpus compared
// with libtiff's own RGBA decoding.
#include "image/tiff/tiff_row_reader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexa::image {
namespace {

namespace fs = std::filesystem;

// Joins the name to the tiff folder of the sample corpus, so "bad/seek_too_large.tif" resolves to
// VEXA_SAMPLES_DIR + "/tiff/bad/seek_too_large.tif".
std::string Sample(const std::string& name) {
  return std::string(VEXA_SAMPLES_DIR) + "/tiff/" + name;
}

// Parameterised test names may hold only letters, digits and underscores, so every other character
// becomes '_': "16bit.MM.cropped.tif" gives "16bit_MM_cropped_tif".
std::string TestName(const std::string& file) {
  std::string name = file;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
  return name;
}

// Deleter for TiffPtr, so TIFFClose runs whenever a handle leaves scope; for a file opened with
// "w" that close is what writes the directory, so a written file is only complete once its TiffPtr
// is gone.
struct TiffClose {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffClose>;

// mkdtemp replaces the trailing XXXXXX in place with a unique name and creates the folder; if it
// fails, path_ stays empty and nothing is removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vexa-tiffrows-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    // Removes the folder and all files the test wrote in it; errors are swallowed so a destructor
    // never throws.
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Everything a reader delivered, rows top first.
struct Decoded {
  // bits is bits per pixel of a delivered row as the reader reports it, not bits per sample; it
  // picks how Index and Pixel address a row.
  int width = 0, height = 0, bits = 0;
  bool cmyk = false, alpha = false;
  // One 0x00RRGGBB entry per index value, used by Rgb for pictures of 8 bits per pixel or fewer.
  std::vector<std::uint32_t> palette;
  std::vector<std::vector<std::uint8_t>> rows;

  // Unpacks index x from a packed row: at 1 bit the most significant bit comes first, so x = 10 is
  // bit 5 of byte 1; at 4 bits even x take the high nibble. 2-bit files arrive widened to 4 bits,
  // so only 1, 4 and 8 occur.
  unsigned Index(int x, int y) const {
    const std::uint8_t* row = rows[static_cast<std::size_t>(y)].data();
    switch (bits) {
      case 1:
        return (row[x / 8] >> (7 - x % 8)) & 1;
      case 4:
        return (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 15;
      default:
        return row[x];
    }
  }
  // Only for rows of whole bytes per pixel: at 24 bits, x = 5 starts at byte 15.
  const std::uint8_t* Pixel(int x, int y) const {
    return rows[static_cast<std::size_t>(y)].data() + static_cast<std::size_t>(x) * (bits / 8);
  }
  /// 0x00RRGGBB of palette and RGB pictures.
  std::uint32_t Rgb(int x, int y) const {
    // Small depths go through the palette (at() throws on an index past its end); wider rows hold
    // blue, green, red in bytes 0, 1, 2, so byte 2 becomes the high byte of the result.
    if (bits <= 8) return palette.at(Index(x, y));
    const std::uint8_t* p = Pixel(x, y);
    return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
  }
};

// Rows are asked for strictly in order from 0, which the reader requires; one failed row discards
// the whole decode rather than returning a partial picture.
std::optional<Decoded> DecodeAll(TiffRowReader& reader) {
  Decoded d;
  d.width = reader.width();
  d.height = reader.height();
  d.bits = reader.bitsPerPixel();
  d.cmyk = reader.isCmyk();
  d.alpha = reader.hasAlpha();
  d.palette = reader.palette();
  for (int y = 0; y < d.height; ++y) {
    // Each row gets its own buffer of rowBytes(), so rows can be compared as whole vectors later.
    std::vector<std::uint8_t> row(reader.rowBytes());
    if (!reader.ReadRow(y, row.data())) return std::nullopt;
    d.rows.push_back(std::move(row));
  }
  return d;
}

// Records a non-fatal failure with the reader's error text and still returns nullopt, so callers
// can ASSERT on the result and stop there.
std::optional<Decoded> DecodeFile(const std::string& path) {
  std::string error;
  auto reader = TiffRowReader::Open(path, error);
  EXPECT_TRUE(reader) << path << ": " << error;
  if (!reader) return std::nullopt;
  return DecodeAll(*reader);
}

// ---- The sample corpus against libtiff's RGBA interface ---------------------

struct RgbaCase {
  // Name under the corpus tiff folder.
  const char* file;
  // libtiff takes the high byte of 16-bit samples and colour maps, the
  // reader rounds (samples) or scales by 255 / 65535 (maps): one level apart.
  int tolerance;
};
// Lets the test framework print a case by its file name instead of its raw bytes.
void PrintTo(const RgbaCase& c, std::ostream* os) {
  *os << c.file;
}

class TiffRowReaderCorpus : public ::testing::TestWithParam<RgbaCase> {};

// Decodes each sample with the reader and with TIFFReadRGBAImageOriented (top-left origin, stop on
// error), then compares every pixel channel by channel within the case's tolerance.
TEST_P(TiffRowReaderCorpus, MatchesLibtiffRgba) {
  const RgbaCase& c = GetParam();
  const std::string path = Sample(c.file);
  std::optional<Decoded> ours = DecodeFile(path);
  ASSERT_TRUE(ours);
  // CMYK stays as ink values in the reader and cannot match libtiff's RGB conversion, so such
  // files are checked separately.
  ASSERT_FALSE(ours->cmyk);

  TiffPtr tif(TIFFOpen(path.c_str(), "r"));
  ASSERT_TRUE(tif);
  // One packed ABGR word per pixel, row-major, row 0 at the top because of ORIENTATION_TOPLEFT.
  std::vector<std::uint32_t> raster(std::size_t(ours->width) * ours->height);
  ASSERT_TRUE(TIFFReadRGBAImageOriented(tif.get(), ours->width, ours->height, raster.data(),
                                        ORIENTATION_TOPLEFT, 1));
  // Failures are capped at five so one systematic error does not flood the log with thousands of
  // pixels.
  int mismatches = 0;
  for (int y = 0; y < ours->height && mismatches < 5; ++y) {
    for (int x = 0; x < ours->width && mismatches < 5; ++x) {
      std::uint32_t ref = raster[std::size_t(y) * ours->width + x];
      int refAlpha = TIFFGetA(ref);
      // Only 32-bit rows carry alpha, in byte 3; any other picture counts as fully opaque.
      int alpha = ours->alpha ? ours->Pixel(x, y)[3] : 255;
      // Alpha is compared only if either side has some, so an opaque picture without an alpha
      // channel costs no checks.
      if (ours->alpha || refAlpha != 255) {
        if (alpha != refAlpha) ++mismatches;
        EXPECT_EQ(alpha, refAlpha) << x << "," << y;
      }
      std::uint32_t rgb = ours->Rgb(x, y);
      // Signed per-channel differences, red, green, blue; abs() then allows the case's tolerance
      // either way.
      const int diffs[] = {int(rgb >> 16) - int(TIFFGetR(ref)),
                           int((rgb >> 8) & 0xFF) - int(TIFFGetG(ref)),
                           int(rgb & 0xFF) - int(TIFFGetB(ref))};
      for (int d : diffs) {
        if (std::abs(d) > c.tolerance) {
          ++mismatches;
          ADD_FAILURE() << "pixel " << x << "," << y << " ours " << std::hex << rgb << " libtiff "
                        << ((TIFFGetR(ref) << 16) | (TIFFGetG(ref) << 8) | TIFFGetB(ref));
          // One bad channel is enough to report the pixel, so it counts once, not up to three
          // times.
          break;
        }
      }
    }
  }
}

// Tolerance 1 marks the palette and 16-bit samples where the two decoders round differently; all
// others must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Samples, TiffRowReaderCorpus,
    ::testing::Values(RgbaCase{"palette-1c-1b.tif", 1}, RgbaCase{"palette-1c-4b.tif", 1},
                      RgbaCase{"palette-1c-8b.tif", 1}, RgbaCase{"flower-palette-02.tif", 1},
                      RgbaCase{"miniswhite-1c-1b.tif", 0}, RgbaCase{"minisblack-1c-8b.tif", 0},
                      RgbaCase{"flower-minisblack-04.tif", 0}, RgbaCase{"16bit.MM.cropped.tif", 1},
                      RgbaCase{"minisblack-2c-8b-alpha.tif", 0}, RgbaCase{"hopper.tif", 0},
                      RgbaCase{"flower-rgb-planar-08.tif", 0},
                      RgbaCase{"flower-rgb-contig-16.tif", 1}, RgbaCase{"32bpp-None.tif", 0},
                      RgbaCase{"hopper_lzw.tif", 0}, RgbaCase{"hopper_g4.tif", 0},
                      RgbaCase{"quad-tile.jpg.tif", 0}, RgbaCase{"tiled.tif", 0},
                      RgbaCase{"ojpeg_zackthecat_subsamp22_single_strip.tif", 0},
                      RgbaCase{"hopper_bigtiff.tif", 0}, RgbaCase{"multipage.tif", 1},
                      RgbaCase{"sdl-sample.tif", 0}),
    [](const auto& info) { return TestName(info.param.file); });

// libtiff's RGBA interface drops the alpha of palette pictures, so this one is
// checked against the raw samples and the colour map.
TEST(TiffRowReader, PaletteWithAlphaLooksUpColoursAndKeepsAlpha) {
  // The file stores two 8-bit samples per pixel, index then alpha, so raw[2 * x] is the colour-map
  // index and raw[2 * x + 1] its alpha.
  const std::string path = Sample("rgb_palette_alpha.tif");
  std::optional<Decoded> ours = DecodeFile(path);
  ASSERT_TRUE(ours);
  // Palette plus alpha must come out as 32-bit blue, green, red, alpha pixels rather than as
  // indices.
  ASSERT_EQ(ours->bits, 32);
  EXPECT_TRUE(ours->alpha);
  TiffPtr tif(TIFFOpen(path.c_str(), "r"));
  ASSERT_TRUE(tif);
  std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  ASSERT_TRUE(TIFFGetField(tif.get(), TIFFTAG_COLORMAP, &red, &green, &blue));
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(TIFFScanlineSize(tif.get())));
  int transparent = 0;
  for (int y = 0; y < ours->height; ++y) {
    ASSERT_GE(TIFFReadScanline(tif.get(), raw.data(), y, 0), 0);
    for (int x = 0; x < ours->width; ++x) {
      const std::uint8_t index = raw[2 * x];
      const std::uint8_t* p = ours->Pixel(x, y);
      // Expected bytes use the truncating scale value × 255 / 65535: 65535 gives 255, 32768 gives
      // 127.
      ASSERT_EQ(p[0], blue[index] * 255 / 65535) << x << "," << y;
      ASSERT_EQ(p[1], green[index] * 255 / 65535) << x << "," << y;
      ASSERT_EQ(p[2], red[index] * 255 / 65535) << x << "," << y;
      ASSERT_EQ(p[3], raw[2 * x + 1]) << x << "," << y;
      transparent += p[3] == 0;
    }
  }
  // Ensures the sample really has transparent pixels, so the alpha check is not passing over an
  // opaque picture.
  EXPECT_GT(transparent, 0);
}

// CMYK stays CMYK: compare with libtiff's raw contiguous scanlines.
TEST(TiffRowReader, CmykSamplesKeepTheirInkValues) {
  // Covers contiguous, small and JPEG-compressed CMYK strips; each must keep its ink values
  // untouched.
  for (const char* file :
       {"flower-separated-contig-08.tif", "cmyk-small.tif", "tiff_strip_cmyk_jpeg.tif"}) {
    SCOPED_TRACE(file);
    std::optional<Decoded> ours = DecodeFile(Sample(file));
    ASSERT_TRUE(ours);
    EXPECT_TRUE(ours->cmyk);
    EXPECT_FALSE(ours->alpha);
    ASSERT_EQ(ours->bits, 32);
    TiffPtr tif(TIFFOpen(Sample(file).c_str(), "r"));
    ASSERT_TRUE(tif);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(TIFFScanlineSize(tif.get())));
    for (int y = 0; y < ours->height; ++y) {
      ASSERT_GE(TIFFReadScanline(tif.get(), raw.data(), y, 0), 0);
      for (int x = 0; x < ours->width; ++x) {
        const std::uint8_t* p = ours->Pixel(x, y);
        // libtiff's raw contiguous scanline holds four bytes per pixel in file order.
        const std::uint8_t* q = raw.data() + 4 * x;  // C, M, Y, K
        // The reader stores yellow, magenta, cyan, black: bytes 0 and 2 are exchanged, the same
        // swap as blue and red in RGB rows.
        ASSERT_EQ(p[0], q[2]) << x << "," << y;      // yellow
        ASSERT_EQ(p[1], q[1]) << x << "," << y;      // magenta
        ASSERT_EQ(p[2], q[0]) << x << "," << y;      // cyan
        ASSERT_EQ(p[3], q[3]) << x << "," << y;      // black
      }
    }
  }
}

// ---- Storage layouts written here ------------------------------------------

// A picture described by its sample values; each case writes it twice, once
// plainly (strips, contiguous, uncompressed) and once in the layout under
// test, and both must read the same and match the values.
struct Layout {
  // Also used as the parameterised test name and in failure output.
  const char* name;
  std::uint16_t photometric;
  int bits;       // per sample
  int samples;    // per pixel, alpha included
  bool alpha;     // the last sample is (unassociated) alpha
  bool tiled;     // 16x16 tiles
  bool separate;  // PlanarConfiguration 2
  // Applies only to the layout file; the plain copy is always uncompressed.
  std::uint16_t compression;
};
void PrintTo(const Layout& layout, std::ostream* os) {
  *os << layout.name;
}

constexpr int kWidth = 37;   // three tiles across, the last one partial
constexpr int kHeight = 35;  // three tile rows, the last one partial

// A deterministic pattern that varies with column, row and channel so swapped samples or misplaced
// pixels show up, masked to the depth: x = 1, y = 0, c = 0 at 8 bits gives 2371 & 255 = 67.
unsigned SampleValue(int x, int y, int c, int bits) {
  unsigned v = static_cast<unsigned>(x * 2371 + y * 7919 + c * 104729 + (x * y) % 97 * 31);
  return v & ((1u << bits) - 1);
}

// 16-bit samples are copied in host byte order, as libtiff's write calls take native samples.
// Smaller depths are packed most significant bit first and ORed in, so the buffer must start
// zeroed: 2 bits at index 5 is bit 10, byte 1, shift 4.
void PutSample(std::uint8_t* base, std::size_t index, int bits, unsigned value) {
  if (bits == 16) {
    const auto v = static_cast<std::uint16_t>(value);
    std::memcpy(base + 2 * index, &v, 2);
    return;
  }
  const std::size_t bit = index * static_cast<std::size_t>(bits);
  const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
  base[bit / 8] = static_cast<std::uint8_t>(base[bit / 8] | (value << shift));
}

// plain forces strips, contiguous samples and no compression while keeping depth, samples,
// photometric, alpha and colour map, so both files hold the same picture in different storage.
void WriteLayout(const std::string& path, const Layout& layout, bool plain) {
  TiffPtr tif(TIFFOpen(path.c_str(), "w"));
  ASSERT_TRUE(tif);
  TIFF* t = tif.get();
  const bool tiled = layout.tiled && !plain;
  const bool separate = layout.separate && !plain;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, layout.bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, layout.photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, plain ? COMPRESSION_NONE : layout.compression);
  // Marks the four samples as CMYK inks for separated pictures.
  if (layout.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
  // Declares the last sample as unassociated alpha; without it libtiff would treat the extra
  // sample as unspecified.
  if (layout.alpha) {
    std::uint16_t type = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &type);
  }
  // A map with 2^bits entries per channel; e.g. index 3 gives red 13107, green 62535, blue 2313.
  if (layout.photometric == PHOTOMETRIC_PALETTE) {
    const std::size_t n = std::size_t{1} << layout.bits;
    std::vector<std::uint16_t> r(n), g(n), b(n);
    for (std::size_t i = 0; i < n; ++i) {
      r[i] = static_cast<std::uint16_t>(i * 4369);
      g[i] = static_cast<std::uint16_t>(65535 - i * 1000);
      b[i] = static_cast<std::uint16_t>(i * 257 * 3);
    }
    TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  // Separate storage writes one plane per sample, each holding one sample per pixel; contiguous
  // storage is a single plane with all samples interleaved.
  const int planes = separate ? layout.samples : 1;
  const int perPlane = separate ? 1 : layout.samples;
  if (tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    // Bytes in one 16-pixel tile row, rounded up: 1-bit grey gives 2 bytes, 16-bit RGB gives 96.
    const std::size_t rowBytes = (16 * perPlane * layout.bits + 7) / 8;
    for (int plane = 0; plane < planes; ++plane) {
      for (int ty = 0; ty < kHeight; ty += 16) {
        for (int tx = 0; tx < kWidth; tx += 16) {
          std::vector<std::uint8_t> tile(rowBytes * 16);
          for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
              // Pixels of the partial right and bottom tiles that lie outside the picture stay
              // zero.
              if (tx + x >= kWidth || ty + y >= kHeight) continue;
              for (int c = 0; c < perPlane; ++c) {
                // In separate storage the plane number is the channel, so plane 2 of RGB holds
                // blue.
                unsigned v = SampleValue(tx + x, ty + y, separate ? plane : c, layout.bits);
                PutSample(tile.data() + y * rowBytes, std::size_t(x) * perPlane + c, layout.bits,
                          v);
              }
            }
          }
          // Tiles are addressed by their pixel origin; any point inside a tile selects it.
          ASSERT_GE(TIFFWriteTile(t, tile.data(), tx, ty, 0, static_cast<std::uint16_t>(plane)), 0);
        }
      }
    }
    return;
  }
  // Five rows per strip: the 35 rows make seven strips, so strip boundaries fall inside the
  // picture.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 5);
  // Rounded up to whole bytes: 2-bit grey is 74 bits, so 10 bytes; 1-bit grey is 37 bits, so 5
  // bytes.
  const std::size_t rowBytes = (std::size_t(kWidth) * perPlane * layout.bits + 7) / 8;
  for (int plane = 0; plane < planes; ++plane) {
    for (int y = 0; y < kHeight; ++y) {
      std::vector<std::uint8_t> row(rowBytes);
      for (int x = 0; x < kWidth; ++x) {
        for (int c = 0; c < perPlane; ++c) {
          unsigned v = SampleValue(x, y, separate ? plane : c, layout.bits);
          PutSample(row.data(), std::size_t(x) * perPlane + c, layout.bits, v);
        }
      }
      // Every row of one plane is written top to bottom before the next plane starts, the order
      // libtiff's scanline writer accepts for separate planes.
      ASSERT_GE(TIFFWriteScanline(t, row.data(), y, static_cast<std::uint16_t>(plane)), 0);
    }
  }
}

// Expected 8-bit value of a sample: 16-bit values are rounded (128 gives 0, 129 gives 1, 65535
// gives 255); smaller depths scale exactly, so 4-bit 5 gives 85 and 8-bit stays as it is.
std::uint8_t To8(unsigned v, int bits) {
  if (bits == 16) return static_cast<std::uint8_t>((v * 255 + 32767) / 65535);
  return static_cast<std::uint8_t>(v * 255 / ((1u << bits) - 1));
}

class TiffRowReaderLayout : public ::testing::TestWithParam<Layout> {};

// The layout file must decode to exactly the plain file's rows and palette, and both must match
// the sample values written.
TEST_P(TiffRowReaderLayout, ReadsTheWrittenSamples) {
  const Layout& layout = GetParam();
  TempFolder folder;
  const std::string plainPath = folder / "plain.tif";
  const std::string path = folder / "layout.tif";
  ASSERT_NO_FATAL_FAILURE(WriteLayout(plainPath, layout, true));
  ASSERT_NO_FATAL_FAILURE(WriteLayout(path, layout, false));
  std::optional<Decoded> plain = DecodeFile(plainPath);
  std::optional<Decoded> ours = DecodeFile(path);
  ASSERT_TRUE(plain);
  ASSERT_TRUE(ours);
  EXPECT_EQ(ours->rows, plain->rows);
  EXPECT_EQ(ours->palette, plain->palette);
  EXPECT_EQ(ours->alpha, layout.alpha);

  const int bits = layout.bits;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      SCOPED_TRACE(::testing::Message() << x << "," << y);
      switch (layout.photometric) {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_PALETTE:
          // Grey or palette samples with alpha come out as 32-bit pixels with the 8-bit grey
          // repeated in the first three bytes and alpha in the fourth.
          if (layout.alpha) {
            ASSERT_EQ(ours->bits, 32);
            const std::uint8_t* p = ours->Pixel(x, y);
            std::uint8_t grey = To8(SampleValue(x, y, 0, bits), bits);
            ASSERT_EQ(p[0], grey);
            ASSERT_EQ(p[1], grey);
            ASSERT_EQ(p[2], grey);
            ASSERT_EQ(p[3], To8(SampleValue(x, y, 1, bits), bits));
          } else if (bits == 16) {
            ASSERT_EQ(ours->bits, 8);
            ASSERT_EQ(ours->Index(x, y), To8(SampleValue(x, y, 0, bits), bits));
          } else {
            // Indices keep the raw sample value; only 2-bit samples are widened to a 4-bit row.
            // The palette then maps each value, inverted for MinIsWhite.
            ASSERT_EQ(ours->bits, bits == 2 ? 4 : bits);
            ASSERT_EQ(ours->Index(x, y), SampleValue(x, y, 0, bits));
          }
          break;
        // RGB is stored blue, green, red, with alpha as the fourth byte when present.
        case PHOTOMETRIC_RGB: {
          ASSERT_EQ(ours->bits, layout.alpha ? 32 : 24);
          const std::uint8_t* p = ours->Pixel(x, y);
          ASSERT_EQ(p[0], To8(SampleValue(x, y, 2, bits), bits));
          ASSERT_EQ(p[1], To8(SampleValue(x, y, 1, bits), bits));
          ASSERT_EQ(p[2], To8(SampleValue(x, y, 0, bits), bits));
          if (layout.alpha) {
            ASSERT_EQ(p[3], To8(SampleValue(x, y, 3, bits), bits));
          }
          break;
        }
        // CMYK keeps inks and is stored yellow, magenta, cyan, black, each reduced to 8 bits.
        case PHOTOMETRIC_SEPARATED: {
          ASSERT_EQ(ours->bits, 32);
          ASSERT_TRUE(ours->cmyk);
          const std::uint8_t* p = ours->Pixel(x, y);
          ASSERT_EQ(p[0], To8(SampleValue(x, y, 2, bits), bits));
          ASSERT_EQ(p[1], To8(SampleValue(x, y, 1, bits), bits));
          ASSERT_EQ(p[2], To8(SampleValue(x, y, 0, bits), bits));
          ASSERT_EQ(p[3], To8(SampleValue(x, y, 3, bits), bits));
          break;
        }
      }
    }
  }
}

// Each storage path appears at least once: tiles and strips, contiguous and separate planes, each
// compression, and depths 1, 2, 4, 8 and 16.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffRowReaderLayout,
    ::testing::Values(
        Layout{"rgb8_tiled", PHOTOMETRIC_RGB, 8, 3, false, true, false, COMPRESSION_LZW},
        Layout{"rgb8_tiled_planar", PHOTOMETRIC_RGB, 8, 3, false, true, true, COMPRESSION_NONE},
        Layout{"rgb8_strips_planar", PHOTOMETRIC_RGB, 8, 3, false, false, true,
               COMPRESSION_ADOBE_DEFLATE},
        Layout{"rgb16_tiled", PHOTOMETRIC_RGB, 16, 3, false, true, false, COMPRESSION_NONE},
        Layout{"rgba8_strips_planar", PHOTOMETRIC_RGB, 8, 4, true, false, true, COMPRESSION_LZW},
        Layout{"rgba16_tiled_planar", PHOTOMETRIC_RGB, 16, 4, true, true, true,
               COMPRESSION_PACKBITS},
        Layout{"grey1_tiled", PHOTOMETRIC_MINISBLACK, 1, 1, false, true, false, COMPRESSION_NONE},
        Layout{"grey2_strips", PHOTOMETRIC_MINISBLACK, 2, 1, false, false, false, COMPRESSION_LZW},
        Layout{"grey4_tiled", PHOTOMETRIC_MINISBLACK, 4, 1, false, true, false,
               COMPRESSION_PACKBITS},
        Layout{"grey16_tiled", PHOTOMETRIC_MINISBLACK, 16, 1, false, true, false,
               COMPRESSION_ADOBE_DEFLATE},
        Layout{"white8_strips", PHOTOMETRIC_MINISWHITE, 8, 1, false, false, false, COMPRESSION_LZW},
        Layout{"greyalpha8_tiled_planar", PHOTOMETRIC_MINISBLACK, 8, 2, true, true, true,
               COMPRESSION_NONE},
        Layout{"greyalpha8_strips", PHOTOMETRIC_MINISBLACK, 8, 2, true, false, false,
               COMPRESSION_LZW},
        Layout{"palette4_tiled", PHOTOMETRIC_PALETTE, 4, 1, false, true, false, COMPRESSION_LZW},
        Layout{"palette2_strips", PHOTOMETRIC_PALETTE, 2, 1, false, false, false, COMPRESSION_NONE},
        Layout{"cmyk8_tiled_planar", PHOTOMETRIC_SEPARATED, 8, 4, false, true, true,
               COMPRESSION_LZW},
        Layout{"cmyk16_strips", PHOTOMETRIC_SEPARATED, 16, 4, false, false, false,
               COMPRESSION_LZW}),
    [](const auto& info) { return std::string(info.param.name); });

// Photometrics the reader leaves to libtiff's RGBA interface, in strips of
// five rows, so every strip after the first is addressed by its offset.
TEST(TiffRowReader, OtherPhotometricsComeThroughLibtiffInStripBands) {
  // YCbCr and CIELAB are decoded by libtiff's RGBA interface, so the result must match
  // TIFFReadRGBAImageOriented exactly, with no tolerance.
  TempFolder folder;
  for (std::uint16_t photometric : {PHOTOMETRIC_YCBCR, PHOTOMETRIC_CIELAB}) {
    SCOPED_TRACE(photometric);
    const std::string path = folder / "other.tif";
    {
      // The writer lives in its own block so its TiffPtr closes and completes the file before the
      // reader opens it.
      TiffPtr tif(TIFFOpen(path.c_str(), "w"));
      ASSERT_TRUE(tif);
      TIFF* t = tif.get();
      TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
      TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight);
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
      TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 5);
      // No subsampling, so every pixel carries its own three samples and plain scanlines describe
      // the picture.
      if (photometric == PHOTOMETRIC_YCBCR) TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
      // Interleaved samples: byte i belongs to pixel i / 3, channel i % 3.
      std::vector<std::uint8_t> row(kWidth * 3);
      for (int y = 0; y < kHeight; ++y) {
        for (int i = 0; i < kWidth * 3; ++i)
          row[i] = static_cast<std::uint8_t>(SampleValue(i / 3, y, i % 3, 8));
        ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
      }
    }
    std::optional<Decoded> ours = DecodeFile(path);
    ASSERT_TRUE(ours);
    ASSERT_EQ(ours->bits, 24);
    TiffPtr tif(TIFFOpen(path.c_str(), "r"));
    ASSERT_TRUE(tif);
    std::vector<std::uint32_t> raster(kWidth * kHeight);
    ASSERT_TRUE(TIFFReadRGBAImageOriented(tif.get(), kWidth, kHeight, raster.data(),
                                          ORIENTATION_TOPLEFT, 1));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t ref = raster[y * kWidth + x];
        ASSERT_EQ(ours->Rgb(x, y), (TIFFGetR(ref) << 16) | (TIFFGetG(ref) << 8) | TIFFGetB(ref))
            << x << "," << y;
      }
    }
  }
}

// ---- Palettes ---------------------------------------------------------------

// Writes a one-pixel-high 8-bit palette picture with the given maps.
std::string WritePaletteFile(const TempFolder& folder, int bits,
                             const std::function<std::uint16_t(int, int)>& map) {
  // Four pixels holding indices 0 to 3, one byte each, which fits only an 8-bit depth; both
  // callers pass 8. EXPECT is used because ASSERT cannot return a value.
  const std::string path = folder / "palette.tif";
  TiffPtr tif(TIFFOpen(path.c_str(), "w"));
  EXPECT_TRUE(tif);
  if (!tif) return path;
  TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, 4);
  TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
  // 2^bits entries per channel, filled by map(index, channel) with channel 0 red, 1 green, 2 blue.
  const std::size_t n = std::size_t{1} << bits;
  std::vector<std::uint16_t> channel[3];
  for (int c = 0; c < 3; ++c) {
    for (std::size_t i = 0; i < n; ++i) channel[c].push_back(map(static_cast<int>(i), c));
  }
  TIFFSetField(tif.get(), TIFFTAG_COLORMAP, channel[0].data(), channel[1].data(),
               channel[2].data());
  std::uint8_t row[4] = {0, 1, 2, 3};
  EXPECT_EQ(TIFFWriteScanline(tif.get(), row, 0, 0), 1);
  return path;
}

TEST(TiffRowReader, ColourMapsOfEightBitValuesAreTakenAsTheyAre) {
  TempFolder folder;
  // Every entry is at most 255, so the map is read as 8-bit values: index 0 gives red 0, green
  // 255, blue 0, which is 0x00FF00, and 255 gives 0xFF007F.
  const std::string path = WritePaletteFile(folder, 8, [](int i, int c) {
    return static_cast<std::uint16_t>(c == 0 ? i : c == 1 ? 255 - i : i / 2);
  });
  std::optional<Decoded> d = DecodeFile(path);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->palette.size(), 256u);
  EXPECT_EQ(d->palette[0], 0x00FF00u);
  EXPECT_EQ(d->palette[200], (200u << 16) | (55u << 8) | 100u);
  EXPECT_EQ(d->palette[255], 0xFF007Fu);
}

TEST(TiffRowReader, SixteenBitColourMapsScaleDown) {
  TempFolder folder;
  // Entries above 255 mark a 16-bit map; green of index 200 is 200 × 256 = 51200.
  const std::string path = WritePaletteFile(folder, 8, [](int i, int c) {
    return static_cast<std::uint16_t>(c == 0 ? 65535 : c == 1 ? i * 256 : 300);
  });
  std::optional<Decoded> d = DecodeFile(path);
  ASSERT_TRUE(d);
  // value × 255 / 65535, truncated: 65535 → 255, 51200 → 199, 300 → 1.
  EXPECT_EQ(d->palette[0], 0xFF0001u);
  EXPECT_EQ(d->palette[200], (255u << 16) | (199u << 8) | 1u);
}

TEST(TiffRowReader, GreyPalettesFollowTheDepth) {
  TempFolder folder;
  // 2-bit grey is delivered as a 4-bit picture, so its palette has 16 entries: values 0 to 3 map
  // to 0, 85, 170 and 255 in each channel, the rest stay zero.
  Layout grey2{"", PHOTOMETRIC_MINISBLACK, 2, 1, false, false, false, COMPRESSION_NONE};
  ASSERT_NO_FATAL_FAILURE(WriteLayout(folder / "grey2.tif", grey2, true));
  std::optional<Decoded> d = DecodeFile(folder / "grey2.tif");
  ASSERT_TRUE(d);
  std::vector<std::uint32_t> expected(16, 0);
  expected[1] = 0x555555;
  expected[2] = 0xAAAAAA;
  expected[3] = 0xFFFFFF;
  EXPECT_EQ(d->palette, expected);

  // MinIsWhite inverts the grey ramp: entry i is 255 − i in every channel, so 100 gives 155.
  Layout white8{"", PHOTOMETRIC_MINISWHITE, 8, 1, false, false, false, COMPRESSION_NONE};
  ASSERT_NO_FATAL_FAILURE(WriteLayout(folder / "white8.tif", white8, true));
  d = DecodeFile(folder / "white8.tif");
  ASSERT_TRUE(d);
  ASSERT_EQ(d->palette.size(), 256u);
  EXPECT_EQ(d->palette[0], 0xFFFFFFu);
  EXPECT_EQ(d->palette[255], 0u);
  EXPECT_EQ(d->palette[100], 155u * 0x010101u);
}

// ---- Reading order and failures ---------------------------------------------

TEST(TiffRowReader, RowsOnlyGoForward) {
  // Strips, tiles, old-style JPEG and separate planes each take a different path to reach a later
  // row.
  for (const char* file :
       {"hopper_lzw.tif", "tiled.tif", "ojpeg_zackthecat_subsamp22_single_strip.tif",
        "flower-rgb-planar-08.tif"}) {
    SCOPED_TRACE(file);
    std::optional<Decoded> all = DecodeFile(Sample(file));
    ASSERT_TRUE(all);
    std::string error;
    auto reader = TiffRowReader::Open(Sample(file), error);
    ASSERT_TRUE(reader);
    std::vector<std::uint8_t> row(reader->rowBytes());
    // Skipping rows, across strip and tile boundaries, gives the same rows.
    const int last = reader->height() - 1;
    // Rows 64, 65 and 130 cross strip and tile boundaries in the larger samples; numbers past the
    // last row are skipped for small pictures.
    for (int y : {1, 3, 22, 64, 65, 130, last}) {
      if (y > last) continue;
      ASSERT_TRUE(reader->ReadRow(y, row.data())) << y;
      EXPECT_EQ(row, all->rows[static_cast<std::size_t>(y)]) << y;
    }
    // Row numbers must strictly increase and stay inside the picture: the last row again, row 0,
    // one past the end and −1 are all refused.
    EXPECT_FALSE(reader->ReadRow(last, row.data()));
    EXPECT_FALSE(reader->ReadRow(0, row.data()));
    EXPECT_FALSE(reader->ReadRow(last + 1, row.data()));
    EXPECT_FALSE(reader->ReadRow(-1, row.data()));
  }
}

// Rows in the file's own byte order are offered only where the file stores
// 8-bit RGB or CMYK in strips; they are the usual rows with bytes 0 and 2 of
// every pixel exchanged, skipping rows included.
TEST(TiffRowReader, RedFirstRowsAreTheFileOrderOfTheUsualRows) {
  // offered says whether the reader accepts the request for this file.
  const struct {
    const char* file;
    bool offered;
  } cases[] = {{"hopper.tif", true},
               {"hopper_lzw.tif", true},
               {"flower-separated-contig-08.tif", true},
               {"tiled.tif", false},
               {"flower-rgb-planar-08.tif", false},
               {"flower-rgb-contig-16.tif", false},
               {"32bpp-None.tif", false},
               {"palette-1c-8b.tif", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::optional<Decoded> usual = DecodeFile(Sample(c.file));
    ASSERT_TRUE(usual);
    std::string error;
    auto reader = TiffRowReader::Open(Sample(c.file), error);
    ASSERT_TRUE(reader) << error;
    // Asked before any row is read; the answer says whether rows now come in file order.
    ASSERT_EQ(reader->OfferRedFirstRows(), c.offered);
    // 3 bytes for RGB, 4 for CMYK; the swap below only runs for those offered files.
    const std::size_t pixelBytes = static_cast<std::size_t>(usual->bits / 8);
    std::vector<std::uint8_t> row(reader->rowBytes());
    for (int y = 0; y < reader->height(); y += 3) {
      ASSERT_TRUE(reader->ReadRow(y, row.data())) << y;
      std::vector<std::uint8_t> expected = usual->rows[static_cast<std::size_t>(y)];
      if (c.offered) {
        // Exchanging bytes 0 and 2 turns blue, green, red into red, green, blue, or yellow,
        // magenta, cyan into cyan, magenta, yellow.
        for (std::size_t i = 0; i + pixelBytes <= expected.size(); i += pixelBytes) {
          std::swap(expected[i], expected[i + 2]);
        }
      }
      ASSERT_EQ(row, expected) << y;
      // Once rows have come, asking again changes nothing.
      ASSERT_EQ(reader->OfferRedFirstRows(), c.offered);
    }
  }
}

// JPEG tiles, separate CMYK planes and G4 strips each read through both sources; the memory copy
// must give the same rows and palette.
TEST(TiffRowReader, MemoryAndFileReadTheSame) {
  for (const char* file :
       {"quad-tile.jpg.tif", "flower-separated-planar-08.tif", "hopper_g4.tif"}) {
    SCOPED_TRACE(file);
    // Read whole file into memory; istreambuf_iterator keeps every byte, whitespace included.
    std::ifstream in(Sample(file), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    std::string error;
    auto reader = TiffRowReader::OpenMemory(bytes, error);
    ASSERT_TRUE(reader) << error;
    std::optional<Decoded> fromMemory = DecodeAll(*reader);
    std::optional<Decoded> fromFile = DecodeFile(Sample(file));
    ASSERT_TRUE(fromMemory);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromMemory->rows, fromFile->rows);
    EXPECT_EQ(fromMemory->palette, fromFile->palette);
  }
}

// Self-looping directories, out-of-range offsets, a malformed file and a missing path must all
// fail with an error text and print nothing to stderr, where libtiff's default handlers would
// write.
TEST(TiffRowReader, BrokenFilesFailQuietlyWithAReason) {
  for (const char* file : {"bad/test_ifd_loop_to_self.tif", "bad/seek_too_large.tif",
                           "bad/libtiff_segfault.tif", "no-such-file.tif"}) {
    SCOPED_TRACE(file);
    std::string error;
    ::testing::internal::CaptureStderr();
    auto reader = TiffRowReader::Open(Sample(file), error);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(reader);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(printed, "");
  }
}

// Cuts the file after 5000 bytes, so its header still opens but the pixel data runs out part way
// down.
TEST(TiffRowReader, ARowThatCannotBeReadStopsTheReader) {
  TempFolder folder;
  std::ifstream in(Sample("rgb_palette_alpha.tif"), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(folder / "cut.tif", std::ios::binary).write(bytes.data(), 5000);
  std::string error;
  ::testing::internal::CaptureStderr();
  auto reader = TiffRowReader::Open(folder / "cut.tif", error);
  ASSERT_TRUE(reader) << error;  // the directory is at the front and intact
  std::vector<std::uint8_t> row(reader->rowBytes());
  bool failed = false;
  int y = 0;
  // y increments even on the failing pass, so afterwards y is one past the row that failed and y +
  // 1 lies beyond it.
  for (; y < reader->height() && !failed; ++y) failed = !reader->ReadRow(y, row.data());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(failed);
  // A failed row leaves its reason in error(), and after it the reader refuses every further row.
  EXPECT_FALSE(reader->error().empty());
  EXPECT_FALSE(reader->ReadRow(y + 1, row.data()));
}

// A one-row file with a chosen header, for layouts the reader refuses.
std::string WriteOddFile(const TempFolder& folder, std::uint32_t width, int bits,
                         std::uint16_t format) {
  // One zero-filled row whose byte count rounds up: width 70000 at 1 bit gives 8750 bytes.
  const std::string path = folder / "odd.tif";
  TiffPtr tif(TIFFOpen(path.c_str(), "w"));
  EXPECT_TRUE(tif);
  TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif.get(), TIFFTAG_SAMPLEFORMAT, format);
  TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  std::vector<std::uint8_t> row((std::size_t(width) * bits + 7) / 8);
  EXPECT_EQ(TIFFWriteScanline(tif.get(), row.data(), 0, 0), 1);
  return path;
}

// Each case changes one header field of an otherwise ordinary one-row grey picture: a very wide
// 1-bit row, 32-bit floats, 12-bit samples, signed 8-bit samples.
TEST(TiffRowReader, RefusesWhatItCannotDeliver) {
  TempFolder folder;
  struct Case {
    std::uint32_t width;
    int bits;
    std::uint16_t format;
  } cases[] = {{70000, 1, SAMPLEFORMAT_UINT},
               {8, 32, SAMPLEFORMAT_IEEEFP},
               {8, 12, SAMPLEFORMAT_UINT},
               {8, 8, SAMPLEFORMAT_INT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.width << "x1, " << c.bits << " bits, format " << c.format);
    const std::string path = WriteOddFile(folder, c.width, c.bits, c.format);
    std::string error;
    EXPECT_FALSE(TiffRowReader::Open(path, error));
    EXPECT_FALSE(error.empty());
  }
  // The same writer with an ordinary header is read: the refusals are the header's.
  std::string error;
  // Ordinary 8-bit unsigned grey from the same writer must open, so the refusals above come from
  // the header fields.
  EXPECT_TRUE(TiffRowReader::Open(WriteOddFile(folder, 8, 8, SAMPLEFORMAT_UINT), error)) << error;
}

}  // namespace
}  // namespace vexa::image
