// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/resample_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "image/format_plugins.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/image/tiff_probe.h"

namespace vexa::image {
namespace {

using testing::ReadTiff;
using testing::TempFolder;
using testing::TiffPtr;
using testing::TiffTags;

// Tests resampling a processed TIFF to a new pixels-per-inch value: the size arithmetic, the
// output depth rule, and full runs on disk. In a full run, LoadResampleSource reads the file and
// its embedded record, the scripted platform answers the save dialog, and ResampleFile writes the
// output by nearest-pixel sampling while driving a progress window. Write builds the inputs with
// libtiff, and ReadTiff reads the outputs back. kRecord is the record each input carries in its
// Artist tag, and an output must keep it unchanged.
constexpr const char* kRecord =
    "FINAL: IMAGES=2 BOOST=1 LPI=60 X=3.33333inch Y=2.66667inch "
    "LPI=60 VERT SEP=0";

// An input picture as a processed file would be: `samples` bytes a pixel
// from `pixel` (or 1- and 4-bit indices), with a record and 300 per inch.
struct Input {
  // Width and height are in pixels, and Write calls pixel once for each of them.
  std::uint32_t width = 0, height = 0;
  int bits = 8;  // bits per sample
  int samples = 1;
  std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  // Colour maps with one 16-bit entry per index. libtiff reads 2^bits entries from each, so when
  // used, all three need that many.
  std::vector<std::uint16_t> red, green, blue;  // palette inputs
  // Marks the extra sample as unassociated alpha in the ExtraSamples tag.
  bool alpha = false;
  std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)> pixel;  // bytes from the low one
};

// Writes a single-plane TIFF at 300 pixels per inch in strips of 8 rows, with record in the Artist
// tag, then writes the rows one by one through TIFFWriteScanline.
void Write(const std::string& path, const Input& in, const char* record = kRecord) {
  TiffPtr tif(TIFFOpen(path.c_str(), "w"));
  ASSERT_TRUE(tif);
  TIFF* p = tif.get();
  TIFFSetField(p, TIFFTAG_IMAGEWIDTH, in.width);
  TIFFSetField(p, TIFFTAG_IMAGELENGTH, in.height);
  TIFFSetField(p, TIFFTAG_BITSPERSAMPLE, in.bits);
  TIFFSetField(p, TIFFTAG_SAMPLESPERPIXEL, in.samples);
  TIFFSetField(p, TIFFTAG_PHOTOMETRIC, in.photometric);
  TIFFSetField(p, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(p, TIFFTAG_ROWSPERSTRIP, 8);
  TIFFSetField(p, TIFFTAG_XRESOLUTION, 300.0);
  TIFFSetField(p, TIFFTAG_YRESOLUTION, 300.0);
  // A null record writes no Artist tag, which the failure test uses for a file with no embedded
  // record.
  if (record) TIFFSetField(p, TIFFTAG_ARTIST, record);
  if (!in.red.empty()) {
    TIFFSetField(p, TIFFTAG_COLORMAP, in.red.data(), in.green.data(), in.blue.data());
  }
  if (in.alpha) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(p, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  // TIFFScanlineSize works out the bytes of one row from the tags already set, so the tags must
  // come first.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(p)));
  for (std::uint32_t y = 0; y < in.height; ++y) {
    // The row is cleared for every line because pixels of fewer than 8 bits are OR'd into it.
    std::fill(row.begin(), row.end(), 0);
    for (std::uint32_t x = 0; x < in.width; ++x) {
      const std::uint32_t v = in.pixel(x, y);
      if (in.bits < 8) {
        const int perByte = 8 / in.bits;
        // Pixels fill each byte from the most significant bits down: at 4 bits, x = 2 gives shift
        // 8 - 4 × 1 = 4 (the high nibble), and x = 3 gives 8 - 4 × 2 = 0.
        const int shift = 8 - in.bits * (1 + static_cast<int>(x % perByte));
        row[x / perByte] |= static_cast<std::uint8_t>(v << shift);
      } else {
        for (int s = 0; s < in.samples; ++s) {
          // Sample s takes byte s of the value, low byte first.
          row[x * in.samples + s] = static_cast<std::uint8_t>(v >> (8 * s));
        }
      }
    }
    // An ASSERT in this void helper ends only the helper, not the test that called it.
    ASSERT_EQ(TIFFWriteScanline(p, row.data(), y, 0), 1);
  }
}

// Rebuilds a pixel from `samples` bytes of output row y, the first byte lowest, the reverse of how
// Write spreads a value.
std::uint32_t RgbAt(const TiffTags& t, int x, int y, int samples = 3) {
  const std::uint8_t* p = &t.rows[y][static_cast<std::size_t>(samples) * x];
  std::uint32_t v = 0;
  for (int s = 0; s < samples; ++s) v |= std::uint32_t{p[s]} << (8 * s);
  return v;
}

// ---- Arithmetic ------------------------------------------------------------------

struct SizeCase {
  const char* name;
  int width, height;
  double xResolution, yResolution, ppi;
  int newWidth, newHeight;  // 0: refused
};

class ResampleFileSize : public ::testing::TestWithParam<SizeCase> {};

// Each case builds a source of width × height pixels at the given resolutions and expects each
// side to be scaled by ppi over the resolution of its own axis, or the size to be refused.
TEST_P(ResampleFileSize, RoundsEachSideWithTheRule) {
  const SizeCase& c = GetParam();
  ResampleSource source;
  source.width = c.width;
  source.height = c.height;
  source.xResolution = c.xResolution;
  source.yResolution = c.yResolution;
  auto size = ResampledSizeFor(source, c.ppi);
  if (c.newWidth == 0) {
    EXPECT_FALSE(size);
    return;
  }
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, c.newWidth);
  EXPECT_EQ(size->height, c.newHeight);
}

// Half: 1000 × 150 / 300 = 500 and 800 × 150 / 300 = 400. Axes: x stays at 1000 × 300 / 300, and y
// becomes 800 × 300 / 150 = 1600. Zero, NaN and 1e12 ppi, and a zero x resolution, are all
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ResampleFileSize,
    ::testing::Values(SizeCase{"Half", 1000, 800, 300, 300, 150, 500, 400},
                      SizeCase{"Axes", 1000, 800, 300, 150, 300, 1000, 1600},
                      // 0.8 of a row rounds to 1; half a pixel rounds down to none.
                      SizeCase{"OnePixel", 1000, 800, 300, 300, 0.3, 1, 1},
                      SizeCase{"HalfPixelDown", 1000, 1000, 300, 300, 0.15, 0, 0},
                      SizeCase{"ZeroPpi", 1000, 800, 300, 300, 0, 0, 0},
                      SizeCase{"NanPpi", 1000, 800, 300, 300, std::nan(""), 0, 0},
                      SizeCase{"Huge", 1000, 800, 300, 300, 1e12, 0, 0},
                      SizeCase{"NoResolution", 1000, 800, 0, 300, 150, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Depths up to 8 bits resample to 8, depths from 9 to 24 give 24, and anything above 24 gives 32.
TEST(ResampleFileDepth, EightUpToEightBitsTwentyFourUpTo24ThirtyTwoAbove) {
  EXPECT_EQ(ResampleDepth(1), 8);
  EXPECT_EQ(ResampleDepth(4), 8);
  EXPECT_EQ(ResampleDepth(8), 8);
  EXPECT_EQ(ResampleDepth(9), 24);
  EXPECT_EQ(ResampleDepth(24), 24);
  EXPECT_EQ(ResampleDepth(25), 32);
  EXPECT_EQ(ResampleDepth(32), 32);
}

// ---- Files -------------------------------------------------------------------------

class ResampleFileOnDisk : public ::testing::Test {
 protected:
  // Loads the source, queues the output path as the save dialog's answer, then resamples. A return
  // of -1 marks a failed load, kept apart from ResampleFile's own results.
  int Resample(const std::string& input, double ppi, const std::string& output) {
    ResampleSource source;
    if (LoadResampleSource(platform_, plugins_, platform::Owner{}, input, source) != 0) return -1;
    // The answer is queued before the call because the scripted platform gives queued answers to
    // questions in the order they are asked.
    platform_.Answer(platform::FileAnswer{{output}});
    return ResampleFile(platform_, plugins_, platform::Owner{}, source, ppi, true);
  }

  // Members are initialised in declaration order: folder_ comes before the paths built from it,
  // and platform_ before plugins_, which is constructed with it.
  TempFolder folder_;
  std::string in_ = folder_ / "in.tif";
  std::string out_ = folder_ / "out.tif";
  platform::ScriptedPlatform platform_;
  FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
};

TEST_F(ResampleFileOnDisk, RgbHalvedTakesTheNearestPixelAndKeepsTheRecord) {
  Input in;
  in.width = 1000;
  in.height = 800;
  in.samples = 3;
  in.photometric = PHOTOMETRIC_RGB;
  // The low byte is x & 0xFF and the next is y & 0xFF. The third holds x >> 8 in its low nibble
  // and y >> 8 in its high one, so all 1000 × 800 pixels differ.
  in.pixel = [](std::uint32_t x, std::uint32_t y) {
    return (x & 0xFF) | (y & 0xFF) << 8 | ((x >> 8) | (y >> 8) << 4) << 16;
  };
  Write(in_, in);
  ASSERT_EQ(Resample(in_, 150, out_), 0);
  EXPECT_TRUE(platform_.messages().empty());
  auto t = ReadTiff(out_);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width, 500u);
  EXPECT_EQ(t->height, 400u);
  EXPECT_EQ(t->samplesPerPixel, 3);
  EXPECT_EQ(t->bitsPerSample, 8);
  EXPECT_FLOAT_EQ(t->xResolution, 150);
  EXPECT_FLOAT_EQ(t->yResolution, 150);
  EXPECT_EQ(t->artist, kRecord);
  // Output column 499 takes input column 999, row 399 row 799.
  EXPECT_EQ(RgbAt(*t, 499, 399), in.pixel(999, 799));
  EXPECT_EQ(RgbAt(*t, 0, 0), in.pixel(0, 0));
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 500; ++x) {
      // This is the nearest pixel with both ends pinned: source = output × (in - 1) / (out - 1),
      // truncated. Output column 1 takes 999 / 499 = 2, and output row 1 takes 799 / 399 = 2.
      const std::uint32_t sx = static_cast<std::uint32_t>(std::int64_t{x} * 999 / 499);
      const std::uint32_t sy = static_cast<std::uint32_t>(std::int64_t{y} * 799 / 399);
      ASSERT_EQ(RgbAt(*t, x, y), in.pixel(sx, sy)) << x << "," << y;
    }
  }

  // The bar runs over the output rows of window 159.
  int positions = 0, last = -1;
  // The window opens with the resample layout, the bar's range ends at the last output row, 399,
  // and one position is set for each output row.
  for (const platform::ProgressEvent& e : platform_.progress()) {
    if (e.kind == platform::ProgressEvent::Kind::kOpen) {
      EXPECT_EQ(e.layoutId, kResampleProgressLayoutId);
    }
    if (e.kind == platform::ProgressEvent::Kind::kRange) {
      EXPECT_EQ(e.controlId, kResampleProgressBarId);
      EXPECT_EQ(e.high, 399);
    }
    if (e.kind == platform::ProgressEvent::Kind::kPosition) {
      ++positions;
      last = e.low;
    }
  }
  EXPECT_EQ(positions, 400);
  EXPECT_EQ(last, 399);
  // One message pump for each output row, 400 in all.
  EXPECT_EQ(platform_.pumpCount(), 400);
}

TEST_F(ResampleFileOnDisk, OnePixelTargetCopiesTheFirstSample) {
  Input in;
  in.width = 1000;
  in.height = 800;
  in.samples = 3;
  in.photometric = PHOTOMETRIC_RGB;
  // At 0.3 ppi the output is 1 × 1, and it must hold input pixel (0, 0), the only non-zero one.
  in.pixel = [](std::uint32_t x, std::uint32_t y) { return x == 0 && y == 0 ? 0x123456u : 0u; };
  Write(in_, in);
  ASSERT_EQ(Resample(in_, 0.3, out_), 0);
  auto t = ReadTiff(out_);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width, 1u);
  EXPECT_EQ(t->height, 1u);
  EXPECT_EQ(RgbAt(*t, 0, 0), 0x123456u);
}

TEST_F(ResampleFileOnDisk, PaletteAndBilevelInputsBecomeEightBitGrey) {
  Input palette;
  palette.width = palette.height = 40;
  palette.bits = 4;
  palette.photometric = PHOTOMETRIC_PALETTE;
  palette.red.assign(16, 0);
  palette.green.assign(16, 0);
  palette.blue.assign(16, 0);
  for (int i = 0; i < 16; ++i) {
    // Red entries are 16-bit, i × 17 × 257, and the expected 8-bit grey is their high byte, i ×
    // 17.
    palette.red[i] = static_cast<std::uint16_t>(i * 17 * 257);
    palette.green[i] = 0xFFFF;  // a colour palette: only the red byte survives
  }
  palette.pixel = [](std::uint32_t x, std::uint32_t) { return x % 16; };
  Write(in_, palette);
  ASSERT_EQ(Resample(in_, 300, out_), 0);  // same size
  auto t = ReadTiff(out_);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->bitsPerSample, 8);
  EXPECT_EQ(t->samplesPerPixel, 1);
  EXPECT_EQ(t->photometric, PHOTOMETRIC_MINISBLACK);
  // Pixel x holds index x % 16, so its grey is (x % 16) × 17.
  for (int x = 0; x < 40; ++x) EXPECT_EQ(t->rows[7][x], (x % 16) * 17) << x;

  Input bilevel;
  bilevel.width = bilevel.height = 20;
  bilevel.bits = 1;
  bilevel.photometric = PHOTOMETRIC_MINISWHITE;
  // Min-is-white input: a 1 sample is black and becomes 0 in the min-is-black output, and a 0
  // sample becomes 255, so row 3 follows (x + 3) % 2.
  bilevel.pixel = [](std::uint32_t x, std::uint32_t y) { return (x + y) % 2; };
  const std::string one = folder_ / "one.tif";
  const std::string oneOut = folder_ / "one-out.tif";
  Write(one, bilevel);
  ASSERT_EQ(Resample(one, 300, oneOut), 0);
  auto b = ReadTiff(oneOut);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->bitsPerSample, 8);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(b->rows[3][x], (x + 3) % 2 ? 0 : 255) << x;
}

TEST_F(ResampleFileOnDisk, ThirtyTwoBitInputsKeepAlphaAndCmyk) {
  Input rgba;
  rgba.width = rgba.height = 30;
  rgba.samples = 4;
  rgba.photometric = PHOTOMETRIC_RGB;
  rgba.alpha = true;
  // Byte 0 is y, byte 1 is 0x30, byte 2 is 0x20, and byte 3, the alpha, is 0x10 + x, so the alpha
  // must follow the sampled column.
  rgba.pixel = [](std::uint32_t x, std::uint32_t y) { return 0x10203000u + (x << 24) + y; };
  Write(in_, rgba);
  ASSERT_EQ(Resample(in_, 150, out_), 0);
  auto t = ReadTiff(out_);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->samplesPerPixel, 4);
  EXPECT_EQ(t->photometric, PHOTOMETRIC_RGB);
  // 30 pixels at 150 out of 300 ppi give 15. Output 14 maps to 14 × 29 / 14 = 29, column 7 to 203
  // / 14 = 14, and row 3 to 87 / 14 = 6.
  EXPECT_EQ(RgbAt(*t, 14, 14, 4), rgba.pixel(29, 29));
  EXPECT_EQ(RgbAt(*t, 7, 3, 4), rgba.pixel(14, 6));

  // The same bytes as separated CMYK with no alpha: all four samples must come through unchanged,
  // and the photometric must stay separated.
  Input cmyk = rgba;
  cmyk.alpha = false;
  cmyk.photometric = PHOTOMETRIC_SEPARATED;
  const std::string c = folder_ / "cmyk.tif";
  const std::string cOut = folder_ / "cmyk-out.tif";
  Write(c, cmyk);
  ASSERT_EQ(Resample(c, 150, cOut), 0);
  auto s = ReadTiff(cOut);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->photometric, PHOTOMETRIC_SEPARATED);
  EXPECT_EQ(RgbAt(*s, 7, 3, 4), cmyk.pixel(14, 6));
}

// Runs the abort test once for each answer to the confirmation.
class ResampleFileAbort : public ResampleFileOnDisk,
                          public ::testing::WithParamInterface<platform::Button> {};

TEST_P(ResampleFileAbort, CancelAsksAndYesStopsWithoutAFile) {
  Input in;
  in.width = in.height = 64;
  in.pixel = [](std::uint32_t x, std::uint32_t y) { return x ^ y; };
  Write(in_, in);
  // The pump callback raises an abort on the fifth pump, partway through the 64 rows.
  platform_.OnPump([this](int count) {
    if (count == 5) platform_.RaiseAbort();
  });
  ResampleSource source;
  ASSERT_EQ(LoadResampleSource(platform_, plugins_, platform::Owner{}, in_, source), 0);
  platform_.Answer(platform::FileAnswer{{out_}});
  // Queued after the file answer, this button answers the abort confirmation.
  platform_.Answer(GetParam());
  const int result = ResampleFile(platform_, plugins_, platform::Owner{}, source, 300, false);
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].text, "Are you sure you want to abort?");
  EXPECT_EQ(platform_.messages()[0].caption, "Abort!!!");
  // Yes stops the run with 1 at the fifth pump and leaves only the input file. No clears the abort
  // request and lets the run finish, so the last row is complete: row 63, column 5 holds 63 ^ 5.
  if (GetParam() == platform::Button::kYes) {
    EXPECT_EQ(result, 1);
    EXPECT_EQ(platform_.pumpCount(), 5);
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"in.tif"});
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(platform_.AbortRequested());
    auto t = ReadTiff(out_);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rows[63][5], 63 ^ 5);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ResampleFileAbort,
                         ::testing::Values(platform::Button::kYes, platform::Button::kNo),
                         [](const auto& info) {
                           return std::string(info.param == platform::Button::kYes ? "Yes" : "No");
                         });

TEST_F(ResampleFileOnDisk, FailuresAreReportedWithTheirCaptions) {
  Input in;
  in.width = in.height = 16;
  in.pixel = [](std::uint32_t x, std::uint32_t) { return x; };

  // No record at all, and a file that is no TIFF: nothing to resample.
  Write(in_, in, nullptr);
  ResampleSource source;
  EXPECT_EQ(LoadResampleSource(platform_, plugins_, platform::Owner{}, in_, source), 1);
  const std::string notes = folder_ / "notes.tif";
  { std::ofstream(notes) << "not a picture"; }
  EXPECT_EQ(LoadResampleSource(platform_, plugins_, platform::Owner{}, notes, source), 1);
  // Both loads fail with the same caption and text, whether the record is missing or the file is
  // not a TIFF.
  ASSERT_EQ(platform_.messages().size(), 2u);
  for (const platform::Message& m : platform_.messages()) {
    EXPECT_EQ(m.caption, "Resample Error!");
    EXPECT_EQ(m.text,
              "This file cannot be processed.\nEmbedded processing data could not be found!");
  }

  // A record of no values is enough; an output folder that does not exist is not.
  Write(in_, in, "PREVIEW FILE:");
  const std::string missing = folder_ / "missing/out.tif";
  // The output folder does not exist, so creation fails and the message carries the system error
  // for that path.
  EXPECT_EQ(Resample(in_, 300, missing), 1);
  ASSERT_EQ(platform_.messages().size(), 3u);
  EXPECT_EQ(platform_.messages()[2].caption, "Creation Error!");
  EXPECT_EQ(platform_.messages()[2].text, "Unable to create output image " + missing +
                                              " (cannot write " + missing +
                                              ": No such file or directory)!");

  // The save dialog cancelled: nothing said, nothing written.
  ASSERT_EQ(LoadResampleSource(platform_, plugins_, platform::Owner{}, in_, source), 0);
  platform_.Answer(platform::Cancelled{});
  // A cancelled save dialog returns 1 without adding a message.
  EXPECT_EQ(ResampleFile(platform_, plugins_, platform::Owner{}, source, 300, true), 1);
  EXPECT_EQ(platform_.messages().size(), 3u);

  // The input gone between the dialog and the work.
  platform_.Answer(platform::FileAnswer{{out_}});
  // ResampleFile opens the input again by its path, so removing the file after the load makes the
  // run fail when it opens it.
  std::filesystem::remove(in_);
  EXPECT_EQ(ResampleFile(platform_, plugins_, platform::Owner{}, source, 300, true), 1);
  ASSERT_EQ(platform_.messages().size(), 4u);
  EXPECT_EQ(platform_.messages()[3].caption, "Open Error!");
  EXPECT_EQ(platform_.messages()[3].text, "Could not open the input file for processing!");
  // Only notes.tif remains: in.tif was removed, and neither an output file nor the missing folder
  // was made.
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"notes.tif"});
}

}  // namespace
}  // namespace vexa::image
