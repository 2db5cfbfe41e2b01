// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/interlacer.h"
#include "core/streamed_output.h"
#include "image/process_record.h"
#include "core/strip_plan.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/support/fixture_images.h"

namespace vexa::core {
namespace {

using image::PackRgb;
using image::PackedColour;
using image::RasterImage;
using testing::TempFolder;

// Collects streamed rows into one picture so both families can be compared.
// A red-first sink takes its rows as a TIFF file stores them.
class MemorySink : public RowSink {
 public:
  // Both images are created and locked at once and nothing here unlocks them, so the rows()
  // pointers that WriteRow copies between stay usable for the sink's whole life.
  MemorySink(int width, int height, int bits, bool redFirst = false) : redFirst_(redFirst) {
    picture.Create(width, height, bits);
    picture.Lock();
    row_.Create(width, 1, bits);
    row_.Lock();
  }
  // The same one-row buffer is handed out every time, so each row has to be copied out by WriteRow
  // before the engine fills the next one.
  RasterImage& Row() override { return row_; }
  int WriteRow() override {
    // A row beyond the picture's height is refused with 1 and not copied, so rowsWritten never
    // passes picture.height and the copy below never writes past the picture.
    if (rowsWritten >= picture.height) return 1;
    // Rows are placed in arrival order: the k-th call fills row k, at offset k × rowStride. The
    // product is taken in std::size_t so a tall, wide picture cannot overflow int, and one full
    // stride is copied, padding included.
    std::memcpy(picture.rows() + static_cast<std::size_t>(rowsWritten) * picture.rowStride(),
                row_.rows(), row_.rowStride());
    ++rowsWritten;
    return 0;
  }
  // Tells the streaming engine which byte order this sink expects its rows in; the same flag
  // drives the swap in PixelAt.
  bool RowRedFirst() const override { return redFirst_; }
  /// Pixel (x, y) in the packed layout, whichever order the rows came in.
  image::PackedColour PixelAt(int x, int y) const {
    const image::PackedColour v = picture.PixelAt(x, y);
    // A red-first row has bytes 0 and 2 exchanged, so swapping them back lets both sinks be
    // compared pixel for pixel with the in-memory picture.
    return redFirst_ ? image::SwapBytes0And2(v) : v;
  }
  // picture and rowsWritten are public so the test can read the assembled result and the number of
  // rows taken without accessors.
  RasterImage picture;
  int rowsWritten = 0;

 private:
  bool redFirst_;
  RasterImage row_;
};

// Each value picks the file format MakeInputs writes. kMixedTiffBmp is never written as such; it
// alternates RGB TIFF and palette BMP by input index.
enum class Inputs {
  kRgbTiff, kTiledTiff, kCmykTiff, kPaletteBmp, kMixedTiffBmp, kRgbBmp,
  // Read by rows in a streamed job, whole in memory.
  kRgbJpeg, kProgressiveJpeg, kGreyJpeg, kAdobeCmykJpeg
};

// The first component is x's low byte, the second y's low byte and the third image × 40 plus x's
// high byte. For inputs narrower than 256 columns this tells apart the image, source column and
// source row a pixel came from. For image 2 at (300, 5): 44, 5 and 81.
std::uint32_t FixturePixel(int image, int x, int y) {
  return PackRgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                 static_cast<std::uint8_t>(image * 40 + (x >> 8)));
}

// Writes N inputs; sizes differ by image when `sizeStep` is non-zero.
std::vector<RasterImage> MakeInputs(const TempFolder& folder, Inputs kind, int n, int width,
                                    int height, int sizeStep) {
  std::vector<RasterImage> inputs;
  for (int i = 0; i < n; ++i) {
    // Input i is i × sizeStep larger on each side: 23 × 17 with a step of 4 gives 23 × 17, 27 × 21
    // and 31 × 25.
    int w = width + i * sizeStep, h = height + i * sizeStep;
    auto pixel = [i](int x, int y) { return FixturePixel(i, x, y); };
    // In a mixed job, even-indexed inputs become RGB TIFFs and odd ones palette BMPs, so the
    // switch below never sees kMixedTiffBmp itself.
    Inputs k = kind == Inputs::kMixedTiffBmp ? (i % 2 ? Inputs::kPaletteBmp : Inputs::kRgbTiff) : kind;
    std::string name;
    switch (k) {
      case Inputs::kRgbTiff:
      case Inputs::kTiledTiff:
        name = folder.File("in" + std::to_string(i) + ".tif");
        // The same writer makes both TIFF kinds; the last argument asks for a tiled layout only
        // for kTiledTiff.
        testing::WriteRgbTiff(name, w, h, pixel, k == Inputs::kTiledTiff);
        break;
      case Inputs::kCmykTiff:
        name = folder.File("in" + std::to_string(i) + ".tif");
        // Four bytes per pixel: x and y masked into the two low bytes, i × 50 in the third and a
        // constant 200 in the top byte, so colour still varies by position and by input.
        testing::WriteCmykTiff(name, w, h, [i](int x, int y) {
          return std::uint32_t(x & 255) | (std::uint32_t(y & 255) << 8) |
                 (std::uint32_t(i * 50) << 16) | (200u << 24);
        });
        break;
      case Inputs::kPaletteBmp: {
        name = folder.File("in" + std::to_string(i) + ".bmp");
        std::vector<std::uint32_t> palette;
        // All 256 entries are filled, with the third component set by the input index so different
        // inputs have different palettes; the index function below is masked to 0..255, so every
        // pixel lands inside the table.
        for (int e = 0; e < 256; ++e) palette.push_back(PackRgb(static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(255 - e), static_cast<std::uint8_t>(i * 40)));
        testing::WritePaletteBmp(name, w, h, palette, [](int x, int y) { return (x * 7 + y * 3) & 255; });
        break;
      }
      case Inputs::kRgbBmp:
        name = folder.File("in" + std::to_string(i) + ".bmp");
        testing::WriteRgbBmp(name, w, h, pixel);
        break;
      case Inputs::kRgbJpeg:
      case Inputs::kProgressiveJpeg:
      case Inputs::kGreyJpeg:
      case Inputs::kAdobeCmykJpeg: {
        name = folder.File("in" + std::to_string(i) + ".jpg");
        testing::JpegKind jpeg;
        // Grey and Adobe CMYK kinds pick their own colour models; every other JPEG kind is written
        // as YCC.
        jpeg.colour = k == Inputs::kGreyJpeg        ? testing::JpegKind::kGrey
                      : k == Inputs::kAdobeCmykJpeg ? testing::JpegKind::kCmyk
                                                    : testing::JpegKind::kYcc;
        jpeg.adobe = k == Inputs::kAdobeCmykJpeg;
        jpeg.progressive = k == Inputs::kProgressiveJpeg;
        // Every JPEG kind except the Adobe CMYK one is written subsampled.
        jpeg.subsampled = k != Inputs::kAdobeCmykJpeg;
        testing::WriteJpeg(name, w, h, jpeg, [i](int x, int y) {
          // Besides the three FixturePixel components, a fourth top byte of (x × y) masked to 8
          // bits is handed to the JPEG writer.
          return FixturePixel(i, x, y) | (std::uint32_t((x * y) & 255) << 24);
        });
        break;
      }
      case Inputs::kMixedTiffBmp:
        // Unreachable: the mixed kind was replaced by a concrete one before the switch; the case
        // keeps every enumerator covered.
        break;
    }
    // Only the file name is filled in; callers read each header through the format plug-ins
    // afterwards.
    RasterImage row;
    row.fileName = name;
    inputs.push_back(std::move(row));
  }
  return inputs;
}

// One parameterised job. The brace initialisers in the instantiation below fill these fields in
// declaration order, from name through sizeStep, with distortSizes left false unless a fifteenth
// value is given.
struct Job {
  const char* name;
  Inputs inputs;
  int n;
  bool vertical;
  int boost;
  bool separators;
  int separatorRatio;
  bool blend;
  int marks;  // -1 none, else the index used on all four sides
  int duty;
  bool invert;
  double width, height;
  int sizeStep;  // inputs of differing sizes cropped to the common one
  bool distortSizes = false;  // ... or each scaled whole to the output instead
};

// Lets gtest print a job by its name instead of dumping the struct's bytes in failure messages.
void PrintTo(const Job& job, std::ostream* os) { *os << job.name; }

class InterlacerFamilies : public ::testing::TestWithParam<Job> {
 protected:
  // Geometry is derived first and the margins into it after; the CMYK pixel-size override comes
  // last, so neither derivation can overwrite it.
  void SetUp() override {
    const Job& job = GetParam();
    ApplyDefaults(settings_);
    // A 10 lpi screen in both directions keeps every output small.
    settings_.lineScreen = settings_.lineScreenY = 10;
    settings_.outputWidth = job.width;
    settings_.outputHeight = job.height;
    settings_.verticalInterlace = job.vertical;
    settings_.boost = job.boost;
    settings_.useSeparators = job.separators;
    settings_.separatorRatio = job.separatorRatio;
    settings_.separatorBlend = job.blend;
    settings_.separatorColourRgb = 0x336699;
    settings_.separatorColourCmyk = 0x11223344;
    settings_.alignmentMarks = job.marks >= 0;
    // With marks off (-1) every side is still set to 8 while alignmentMarks stays false; otherwise
    // all four sides take the job's index.
    settings_.markLeft = settings_.markRight = settings_.markTop = settings_.markBottom =
        static_cast<std::uint8_t>(job.marks < 0 ? 8 : job.marks);
    settings_.markDutyPercent = job.duty;
    settings_.invertOpticalFocus = job.invert;
    DeriveGeometry(settings_, job.n, job.boost, geometry_);
    DeriveMargins(settings_, geometry_);
    // CMYK inputs give four-byte pixels, so for these two kinds the derived pixel size is replaced
    // with 32 bits; the sink and both engines are sized from it. Inputs:: here still names the
    // enum, because lookup before :: ignores functions such as the member below.
    if (job.inputs == Inputs::kCmykTiff || job.inputs == Inputs::kAdobeCmykJpeg) {
      geometry_.bitsPerPixel = 32;
      geometry_.bytesPerPixel = 4;
    }
  }

  // Writes the job's 23 × 17 inputs, reads each header and records the smallest width and height
  // among them as the common size.
  std::vector<RasterImage> Inputs(const TempFolder& folder) {
    const Job& job = GetParam();
    auto inputs = MakeInputs(folder, job.inputs, job.n, 23, 17, job.sizeStep);
    // The plug-ins are loaded from the build's binary folder.
    image::FormatPlugins plugins(platform_, std::string(VEXA_BIN_DIR) + "/");
    // Starting at 2^30 lets the first header's size win the first std::min; three inputs with a
    // step of 4 end with a common size of 23 × 17.
    geometry_.commonWidth = 1 << 30;
    geometry_.commonHeight = 1 << 30;
    for (RasterImage& input : inputs) {
      EXPECT_EQ(input.ReadHeader(plugins), 0) << input.fileName;
      geometry_.commonWidth = std::min(geometry_.commonWidth, input.width);
      geometry_.commonHeight = std::min(geometry_.commonHeight, input.height);
    }
    // Cropping applies only when sizes differ and the job has not asked for each input to be
    // scaled whole to the output.
    geometry_.cropToCommon = job.sizeStep != 0 && !job.distortSizes;
    return inputs;
  }

  ProcessSettings settings_{};
  JobGeometry geometry_;
  platform::ScriptedPlatform platform_;
};

TEST_P(InterlacerFamilies, InMemoryAndStreamingGiveTheSamePicture) {
  TempFolder folder;
  auto inputs = Inputs(folder);
  image::FormatPlugins plugins(platform_, std::string(VEXA_BIN_DIR) + "/");
  // Both engines run from this one job, so any difference in the pictures comes from the engine
  // alone.
  InterlaceJob job{settings_, geometry_, inputs, platform_, plugins};

  RasterImage inMemory;
  ASSERT_EQ(InterlaceInMemory(job, inMemory), 0);
  // Locked before PixelAt reads it below.
  inMemory.Lock();
  // Streamed into a row of the packed layout and into one in file order.
  for (const bool redFirst : {false, true}) {
    SCOPED_TRACE(redFirst ? "rows red first" : "rows in the packed layout");
    MemorySink sink(geometry_.OutputWidth(), geometry_.OutputHeight(), geometry_.bitsPerPixel,
                    redFirst);
    ASSERT_EQ(InterlaceStreaming(job, sink), 0);
    // A successful streamed job shows no message through the scripted platform.
    EXPECT_TRUE(platform_.messages().empty());
    EXPECT_EQ(sink.rowsWritten, geometry_.OutputHeight());
    ASSERT_EQ(inMemory.width, sink.picture.width);
    ASSERT_EQ(inMemory.height, sink.picture.height);
    int differing = 0;
    for (int y = 0; y < inMemory.height; ++y) {
      for (int x = 0; x < inMemory.width; ++x) {
        // differing counts every mismatch, but the post-increment compare reports only the first
        // five (counts 0 to 4), so a broken job does not flood the log.
        if (inMemory.PixelAt(x, y) != sink.PixelAt(x, y) && differing++ < 5) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << "): in memory " << std::hex
                        << inMemory.PixelAt(x, y) << ", streamed " << sink.PixelAt(x, y);
        }
      }
    }
    EXPECT_EQ(differing, 0);
    // Every input was let go by both families.
    for (const RasterImage& input : inputs) EXPECT_FALSE(input.block());
  }
}

// Each test is named after its job. For example, cropped_to_common_size runs three RGB TIFFs
// vertically with boost 2, no separators or marks, a 50% duty, a 1.5 × 1 in output and inputs
// growing by 4 pixels each, so they are cropped to 23 × 17.
INSTANTIATE_TEST_SUITE_P(
    Jobs, InterlacerFamilies,
    ::testing::Values(
        Job{"vertical_basic", Inputs::kRgbTiff, 3, true, 1, false, 2, false, -1, 50, false, 2, 1.5, 0},
        Job{"horizontal_basic", Inputs::kRgbTiff, 3, false, 1, false, 2, false, -1, 50, false, 1.5, 2, 0},
        Job{"vertical_enhanced", Inputs::kRgbTiff, 2, true, 3, false, 2, false, -1, 50, false, 1.7, 1, 0},
        Job{"vertical_enhanced_inverted", Inputs::kRgbTiff, 2, true, 3, false, 2, false, -1, 50, true, 1.7, 1, 0},
        Job{"horizontal_enhanced", Inputs::kRgbTiff, 2, false, 2, false, 2, false, -1, 50, false, 1, 1.7, 0},
        Job{"horizontal_enhanced_inverted_whole_inputs", Inputs::kRgbBmp, 2, false, 3, false, 2, false, -1, 50, true, 1, 1.7, 0},
        Job{"separated_fixed", Inputs::kRgbTiff, 2, true, 3, true, 2, false, -1, 50, false, 1.6, 1, 0},
        Job{"separated_blended", Inputs::kRgbTiff, 2, true, 3, true, 2, true, -1, 50, false, 1.6, 1, 0},
        Job{"separated_enhanced_blended_runs", Inputs::kRgbTiff, 2, true, 6, true, 2, true, -1, 50, false, 1.6, 1, 0},
        Job{"separated_enhanced_fixed_horizontal", Inputs::kRgbTiff, 2, false, 6, true, 2, false, -1, 50, false, 1, 1.6, 0},
        Job{"marks_vertical_duty_50", Inputs::kRgbTiff, 3, true, 1, false, 2, false, 0, 50, false, 1.5, 1, 0},
        Job{"marks_vertical_duty_1_boosted", Inputs::kRgbTiff, 3, true, 2, false, 2, false, 1, 1, false, 1.5, 1, 0},
        Job{"marks_horizontal_duty_30", Inputs::kRgbTiff, 3, false, 2, false, 2, false, 0, 30, false, 1, 1.5, 0},
        Job{"marks_with_separators", Inputs::kRgbTiff, 2, true, 3, true, 2, true, 0, 50, false, 1.6, 1, 0},
        Job{"trimmed_width", Inputs::kRgbTiff, 4, true, 1, false, 2, false, -1, 50, false, 1.33, 1, 0},
        Job{"cropped_to_common_size", Inputs::kRgbTiff, 3, true, 2, false, 2, false, -1, 50, false, 1.5, 1, 4},
        // Each input repeats different output rows, so no row may be copied
        // from the one above unless all of them repeat it.
        Job{"differing_heights_scaled_whole", Inputs::kRgbTiff, 3, true, 1, false, 2, false, 0, 50, false, 1.5, 2, 5, true},
        Job{"differing_heights_palette", Inputs::kPaletteBmp, 3, true, 1, false, 2, false, -1, 50, false, 1.5, 2, 7, true},
        Job{"tiled_inputs", Inputs::kTiledTiff, 2, true, 2, false, 2, false, -1, 50, false, 2, 3, 0},
        Job{"palette_inputs", Inputs::kPaletteBmp, 3, true, 1, false, 2, false, -1, 50, false, 1.5, 1, 0},
        Job{"mixed_tiff_and_bmp", Inputs::kMixedTiffBmp, 3, false, 2, false, 2, false, -1, 50, false, 1, 1.5, 0},
        Job{"cmyk_with_separators_and_marks", Inputs::kCmykTiff, 2, true, 2, true, 1, false, 0, 50, false, 1.6, 1, 0},
        Job{"jpeg_inputs", Inputs::kRgbJpeg, 3, true, 2, false, 2, false, -1, 50, false, 1.5, 1, 0},
        Job{"jpeg_inputs_horizontal_cropped", Inputs::kRgbJpeg, 3, false, 1, false, 2, false, 0, 50, false, 1, 1.5, 4},
        Job{"progressive_jpeg_inputs", Inputs::kProgressiveJpeg, 2, true, 3, true, 2, true, -1, 50, false, 1.6, 1, 0},
        Job{"grey_jpeg_inputs", Inputs::kGreyJpeg, 3, true, 1, false, 2, false, -1, 50, false, 1.5, 1, 0},
        Job{"adobe_cmyk_jpeg_inputs", Inputs::kAdobeCmykJpeg, 2, true, 2, true, 1, false, 0, 50, false, 1.6, 1, 0},
        // A boost that is no multiple of s + 1 still leaves no strip unfilled.
        Job{"odd_boost_with_separators", Inputs::kRgbTiff, 2, true, 3, true, 1, true, -1, 50, false, 1.6, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The parts every whole-job test of the engines starts from: a folder of
// inputs read through the real plug-ins, and settings for a small output.
class InterlacerJob : public ::testing::Test {
 protected:
  // Always RGB TIFFs of one size; a header that fails to read is reported with its file name, but
  // the test carries on.
  std::vector<RasterImage> ReadInputs(int n, int width, int height) {
    auto inputs = MakeInputs(folder, Inputs::kRgbTiff, n, width, height, 0);
    for (RasterImage& input : inputs) EXPECT_EQ(input.ReadHeader(plugins), 0) << input.fileName;
    return inputs;
  }
  // Defaults first, then the same screen in both directions and the output size.
  static ProcessSettings Settings(double lineScreen, double width, double height) {
    ProcessSettings s{};
    ApplyDefaults(s);
    s.lineScreen = s.lineScreenY = lineScreen;
    s.outputWidth = width;
    s.outputHeight = height;
    return s;
  }

  TempFolder folder;
  platform::ScriptedPlatform platform;
  // Members are constructed in declaration order, so platform must stay above plugins, which is
  // built from it.
  image::FormatPlugins plugins{platform, std::string(VEXA_BIN_DIR) + "/"};
};

TEST_F(InterlacerJob, InterlaceToFileWritesTheSamePictureWithItsRecordAndLeavesNothingOnFailure) {
  auto inputs = ReadInputs(3, 40, 30);
  ProcessSettings s = Settings(10, 1.5, 1);
  s.boost = 2;
  s.alignmentMarks = 1;
  JobGeometry g;
  // The boost is passed to DeriveGeometry as well as being set in s.
  DeriveGeometry(s, 3, 2, g);
  DeriveMargins(s, g);
  InterlaceJob job{s, g, inputs, platform, plugins};

  RasterImage reference;
  // The in-memory picture is the reference the written file must match.
  ASSERT_EQ(InterlaceInMemory(job, reference), 0);
  std::string written;
  // written receives the name actually written, which here must be the name asked for.
  ASSERT_EQ(InterlaceToFile(job, folder.File("out.tif"), written), 0);
  EXPECT_EQ(written, folder.File("out.tif"));
  EXPECT_TRUE(platform.messages().empty());

  std::string record;
  ASSERT_EQ(image::ReadRecordText(written, record), 0);
  // The record read back from the file repeats the job: three images, boost 2, 10 lpi, 1.5 × 1 in,
  // vertical.
  EXPECT_EQ(record, "FINAL: IMAGES=3 BOOST=2 LPI=10 X=1.5inch Y=1inch LPI=10 VERT SEP=0");

  RasterImage back;
  back.fileName = written;
  // The file is read back row by row: AdvanceToRow moves to row y and PixelInRow reads within it.
  ASSERT_EQ(back.OpenStream(plugins), 0);
  ASSERT_EQ(back.width, g.OutputWidth());
  ASSERT_EQ(back.height, g.OutputHeight());
  reference.Lock();
  int differing = 0;
  for (int y = 0; y < back.height; ++y) {
    ASSERT_EQ(back.AdvanceToRow(y), 0);
    // Adding a bool counts each differing pixel as 1.
    for (int x = 0; x < back.width; ++x) differing += back.PixelInRow(x) != reference.PixelAt(x, y);
  }
  EXPECT_EQ(differing, 0);

  // A folder that does not exist: one message naming the file, and no file.
  const std::string nowhere = folder.File("missing/out.tif");
  // The platform held no messages before this call, so the single message now belongs to this
  // failure: text id 154, with the path in its text.
  EXPECT_EQ(InterlaceToFile(job, nowhere, written), 1);
  ASSERT_EQ(platform.messages().size(), 1u);
  EXPECT_EQ(platform.messages()[0].textId, 154);
  EXPECT_NE(platform.messages()[0].text.find(nowhere), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(nowhere));
}

TEST_F(InterlacerJob, DealsColumnsAsTheStripRuleSays) {
  // N = 3, b = 1, 9 columns from inputs 90 wide: image 0 at columns 0, 3, 6
  // samples source columns 0, 33, 66; image 1 samples 11, 44, 77; image 2 22, 55, 89.
  auto inputs = ReadInputs(3, 90, 9);
  ProcessSettings s = Settings(3, 1, 1);
  JobGeometry g;
  DeriveGeometry(s, 3, 1, g);
  // 3 lpi over 1 in for 3 images gives 3 lenticules of 3 columns each.
  ASSERT_EQ(g.contentWidth, 9);
  RasterImage out;
  ASSERT_EQ(InterlaceInMemory(InterlaceJob{s, g, inputs, platform, plugins}, out), 0);
  out.Lock();
  const int expected[9] = {0, 11, 22, 33, 44, 55, 66, 77, 89};
  for (int c = 0; c < 9; ++c) {
    for (int y = 0; y < 9; ++y) {
      // Output column c comes from image c % 3 at source column expected[c]; with 9 output rows
      // taken from 9 source rows, row y samples source row y.
      EXPECT_EQ(out.PixelAt(c, y), FixturePixel(c % 3, expected[c], y)) << c << "," << y;
    }
  }
}

TEST_F(InterlacerJob, BlendedSeparatorsAverageTheirNeighbours) {
  auto inputs = ReadInputs(2, 40, 10);
  ProcessSettings s = Settings(10, 1, 1);
  s.verticalInterlace = 0;  // horizontal blended jobs only exist in memory
  s.useSeparators = 1;
  s.separatorRatio = 2;
  s.separatorBlend = 1;
  s.boost = 6;  // q = 2: runs of two separator rows
  JobGeometry g;
  DeriveGeometry(s, 2, 6, g);
  // Horizontal blended separators are one of the settings that keep a job in memory.
  EXPECT_TRUE(MustStayInMemory(s));
  RasterImage out;
  ASSERT_EQ(InterlaceInMemory(InterlaceJob{s, g, inputs, platform, plugins}, out), 0);
  out.Lock();
  // The plan is computed again from the same settings and geometry so the test knows which output
  // rows are separators and which rows bound each run.
  StripPlan plan = PlanStrips(s, g);
  ASSERT_FALSE(plan.separatorRuns.empty());
  for (const auto& run : plan.separatorRuns) {
    // Every seventh column is checked, starting at column 0.
    for (int x = 0; x < g.contentWidth; x += 7) {
      // Each row of a run must equal the byte-wise average of the picture rows just before and
      // just after it.
      PackedColour want = image::AverageBytes(out.PixelAt(x, run.before), out.PixelAt(x, run.after));
      for (int r = run.first; r < run.first + run.count; ++r) EXPECT_EQ(out.PixelAt(x, r), want);
    }
  }
}

TEST_F(InterlacerJob, CancelAnsweredNoCompletesAndYesStopsAndFrees) {
  auto inputs = ReadInputs(2, 30, 10);
  ProcessSettings s = Settings(10, 1, 1);
  JobGeometry g;
  DeriveGeometry(s, 2, 1, g);
  InterlaceJob job{s, g, inputs, platform, plugins};

  RasterImage reference;
  ASSERT_EQ(InterlaceInMemory(job, reference), 0);

  // The pump counter is read after the reference run, so the abort lands on the third pump of the
  // next run and not during an earlier one.
  const int pumpsBefore = platform.pumpCount();
  platform.OnPump([&](int pump) {
    if (pump == pumpsBefore + 3) platform.RaiseAbort();
  });
  // Answering No to the abort question lets the job go on, and its picture must still match the
  // reference.
  platform.Answer(platform::Button::kNo);
  RasterImage resumed;
  ASSERT_EQ(InterlaceInMemory(job, resumed), 0);
  // The one message is the abort question itself.
  EXPECT_EQ(platform.messages().size(), 1u);
  reference.Lock();
  resumed.Lock();
  // Compares the whole pixel block, height × row stride bytes, padding included.
  EXPECT_EQ(std::memcmp(reference.rows(), resumed.rows(), reference.rowStride() * reference.height), 0);

  // Now every pump raises an abort and Yes ends the job: it returns 1 with the output and every
  // input freed.
  platform.OnPump([&](int) { platform.RaiseAbort(); });
  platform.Answer(platform::Button::kYes);
  RasterImage stopped;
  EXPECT_EQ(InterlaceInMemory(job, stopped), 1);
  EXPECT_FALSE(stopped.block());
  for (const RasterImage& input : inputs) EXPECT_FALSE(input.block());

  // A fresh Yes is queued for the streamed run; pendingAnswers being 0 at the end shows both Yes
  // answers were used.
  platform.Answer(platform::Button::kYes);
  MemorySink sink(g.OutputWidth(), g.OutputHeight(), 24);
  EXPECT_EQ(InterlaceStreaming(job, sink), 1);
  // The stream stops before its last row.
  EXPECT_LT(sink.rowsWritten, g.OutputHeight());
  for (const RasterImage& input : inputs) EXPECT_FALSE(input.block());
  EXPECT_EQ(platform.pendingAnswers(), 0u);
}

TEST_F(InterlacerJob, AnUnreadableInputIsNamedAndItsRowSelected) {
  auto inputs = ReadInputs(2, 30, 10);
  // The second file is cut short after its header was read.
  std::filesystem::resize_file(inputs[1].fileName, 200);
  ProcessSettings s = Settings(10, 1, 1);
  JobGeometry g;
  DeriveGeometry(s, 2, 1, g);
  InterlaceJob job{s, g, inputs, platform, plugins};

  RasterImage out;
  EXPECT_EQ(InterlaceInMemory(job, out), 1);
  EXPECT_FALSE(out.block());
  ASSERT_EQ(platform.messages().size(), 1u);
  EXPECT_EQ(platform.messages()[0].text, "Error processing file: " + inputs[1].fileName + "!");
  EXPECT_EQ(platform.messages()[0].caption, "ERROR!");
  // The failing input's row, index 1, is selected.
  EXPECT_EQ(platform.selectedRows(), std::vector<int>{1});

  MemorySink sink(g.OutputWidth(), g.OutputHeight(), 24);
  // Streaming fails on the same input and adds its own message, making two.
  EXPECT_EQ(InterlaceStreaming(job, sink), 1);
  EXPECT_EQ(platform.messages().size(), 2u);
  for (const RasterImage& input : inputs) EXPECT_FALSE(input.block());
}

}  // namespace
}  // namespace vexa::core
