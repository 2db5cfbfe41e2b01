// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <tiffio.h>

#include <memory>
#include <vector>

#include "image/format_plugins.h"
#include "image/process_record.h"
#include "image/raster_image.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/e2e/cli_runner.h"

namespace vexa::testing {
namespace {

// Builds a path inside the samples folder set by the VEXA_SAMPLES_DIR build macro. For example,
// "png/sdl-sample.png" becomes that folder, a slash and the relative name.
std::string Sample(const std::string& relative) { return std::string(VEXA_SAMPLES_DIR) + "/" + relative; }

// One sample to run info on and the text its report must contain. facts may span several lines,
// but it is searched as one string, so those lines must appear together and in that order.
struct InfoCase {
  const char* sample;
  const char* facts;  // lines the report must hold
};

class CliInfo : public ::testing::TestWithParam<InfoCase> {};

// Runs info with --dump and checks the report. It then loads the sample and the dump through the
// same plugins and compares bit depth, size and every pixel with its alpha.
TEST_P(CliInfo, ReportsTheHeaderAndDumpsThePictureUnchanged) {
  TempFolder folder;
  const std::string source = Sample(GetParam().sample);
  const std::string dump = folder.File("dump.tif");
  // Paths are quoted so that a temporary folder whose name has spaces still reaches the command as
  // one argument.
  CliResult r = RunCli("info " + Quote(source) + " --dump " + Quote(dump));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The whole of stdout is searched, and it is printed on failure, so a missed fact shows the full
  // report.
  EXPECT_NE(r.out.find(GetParam().facts), std::string::npos) << r.out;

  // The dump, read back through the TIFF reader, holds the same pixels.
  platform::ScriptedPlatform platform;
  // Both pictures are read through the program's own format plugins from VEXA_BIN_DIR, passed with
  // a trailing slash, with a ScriptedPlatform as the platform.
  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  image::RasterImage original, dumped;
  original.fileName = source;
  dumped.fileName = dump;
  // LoadPicture returns 0 on success. ASSERT ends the test here, because comparing a picture that
  // did not load would give no useful result.
  ASSERT_EQ(original.LoadPicture(plugins), 0);
  ASSERT_EQ(dumped.LoadPicture(plugins), 0);
  // Both images are locked after loading and before block() and the pixel reads below use them.
  original.Lock();
  dumped.Lock();
  // Depth is checked before size and pixels, so a dump written at another bit depth fails with
  // this message.
  ASSERT_EQ(original.block().bitCount(), dumped.block().bitCount());
  ASSERT_EQ(original.width, dumped.width);
  ASSERT_EQ(original.height, dumped.height);
  int differing = 0;
  for (int y = 0; y < original.height; ++y) {
    for (int x = 0; x < original.width; ++x) {
      std::uint8_t a1 = 0, a2 = 0;
      // The comparison is a bool added as 0 or 1: a pixel counts once if its value or its alpha
      // differs, or both.
      differing += original.PixelAndAlphaAt(x, y, a1) != dumped.PixelAndAlphaAt(x, y, a2) || a1 != a2;
    }
  }
  // A single count, rather than one check per pixel, keeps a bad dump to one failure line.
  EXPECT_EQ(differing, 0);
}

// Covers PNG, GIF, TIFF and BMP. The PNG case checks three adjacent report lines, the GIF and BMP
// cases only the kind line, and the TIFF cases the colour line for palette, CMYK and alpha files.
INSTANTIATE_TEST_SUITE_P(
    Samples, CliInfo,
    ::testing::Values(InfoCase{"png/sdl-sample.png", "size: 23 x 42 pixels\nbits per pixel: 24\ncolour: RGB\n"},
                      InfoCase{"gif/sdl-palette.gif", "kind: GIF"},
                      InfoCase{"tiff/palette-1c-4b.tif", "bits per pixel: 4\ncolour: palette of 16 entries"},
                      InfoCase{"tiff/flower-separated-contig-08.tif", "colour: CMYK"},
                      InfoCase{"tiff/32bpp-None.tif", "colour: RGB with alpha"},
                      InfoCase{"bmp/sdl-sample.bmp", "kind: BMP"}));

// A small RGB TIFF as the writers make it: `ppi` both ways and `record`.
void WriteRecordedTiff(const std::string& path, std::uint32_t width, std::uint32_t height,
                       double ppi, const std::string& record) {
  // TIFFClose runs when tif leaves scope, also after an early ASSERT return, so the file is
  // finished and closed before the caller reads it.
  struct Closer {
    void operator()(TIFF* t) const { TIFFClose(t); }
  };
  std::unique_ptr<TIFF, Closer> tif(TIFFOpen(path.c_str(), "w"));
  // An ASSERT inside this void helper returns only from the helper. The calling test goes on and
  // fails later when info cannot read the file.
  ASSERT_TRUE(tif);
  TIFF* p = tif.get();
  TIFFSetField(p, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(p, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(p, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(p, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(p, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(p, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(p, TIFFTAG_XRESOLUTION, ppi);
  TIFFSetField(p, TIFFTAG_YRESOLUTION, ppi);
  // The record text is stored in the Artist tag; the info command must find it there to print the
  // "record:" line.
  TIFFSetField(p, TIFFTAG_ARTIST, record.c_str());
  // Every sample of every row is 0x80. Only the header fields matter to these tests, not the
  // picture.
  std::vector<std::uint8_t> row(3 * width, 0x80);
  // TIFFWriteScanline returns 1 for a row written; the rows go in order from 0 to height - 1.
  for (std::uint32_t y = 0; y < height; ++y) ASSERT_EQ(TIFFWriteScanline(p, row.data(), y, 0), 1);
}

// name also names the test instance, through the lambda given to INSTANTIATE_TEST_SUITE_P.
struct RecordCase {
  const char* name;
  image::ProcessRecord record;
  std::uint32_t width, height;
  double ppi;
  std::vector<const char*> lines;     // the report holds each
  std::vector<const char*> notLines;  // and none of these
};

class CliInfoRecords : public ::testing::TestWithParam<RecordCase> {};

// The record text comes from ComposeRecord, so the expected "record:" line follows any change in
// how records are composed.
TEST_P(CliInfoRecords, ShowTheRecordWhatMadeItAndItsFigures) {
  TempFolder folder;
  const std::string file = folder.File("made.tif");
  const std::string text = image::ComposeRecord(GetParam().record);
  WriteRecordedTiff(file, GetParam().width, GetParam().height, GetParam().ppi, text);
  CliResult r = RunCli("info " + Quote(file));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The whole record must appear as one line, prefixed by "record: " and ended by a newline.
  EXPECT_NE(r.out.find("record: " + text + "\n"), std::string::npos) << r.out;
  for (const char* line : GetParam().lines) {
    // The newline is appended so that only a whole line matches: "boost: 2" would not match a line
    // "boost: 20".
    EXPECT_NE(r.out.find(std::string(line) + "\n"), std::string::npos) << line << " in\n" << r.out;
  }
  for (const char* line : GetParam().notLines) {
    // Unlike lines, these are searched without a newline, so any occurrence, even mid-line, fails
    // the case.
    EXPECT_EQ(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
  }
}

// Fills a ProcessRecord with the fields the report prints. resample defaults to empty, and then no
// "resampled:" line is expected.
image::ProcessRecord Record(image::RecordVariant variant, int images, int boost, bool metric,
                            double lineScreen, double x, double y,
                            std::optional<double> resample = {}) {
  image::ProcessRecord r;
  r.variant = variant;
  r.images = images;
  r.boost = boost;
  r.metricUnits = metric;
  r.lineScreen = lineScreen;
  // A metric line screen is per cm and is turned into lines per inch. For example, 10 per cm gives
  // 25.4, the "line screen: 25.4 lpi" of the metric case.
  r.linesPerInch = metric ? lineScreen * 2.54 : lineScreen;
  r.actualWidth = x;
  r.actualHeight = y;
  r.resampleResolution = resample;
  return r;
}

// The file's ppi matches the size in each case. In the metric case 120 pixels per cm is 304.8 ppi,
// and 10 x 5 cm gives 1200 x 600. The view case is 2 x 1 in at 100 ppi, so 200 x 100. The all-zero
// preview must print none of the processing lines.
INSTANTIATE_TEST_SUITE_P(
    Variants, CliInfoRecords,
    ::testing::Values(
        // 5 views at 40 lpi with boost 2: 400 pixels per inch, 4 x 3 inches.
        RecordCase{"Final3D",
                   Record(image::RecordVariant::kFinal3D, 5, 2, false, 40, 4, 3),
                   1600,
                   1200,
                   400,
                   {"record kind: final output", "images or views: 5", "boost: 2",
                    "line screen: 40 lpi", "printed size: 4 x 3 inch"},
                   {"resampled:"}},
        RecordCase{"Final3DResampledMetric",
                   Record(image::RecordVariant::kFinal3DResampled, 6, 1, true, 10, 10, 5, 120),
                   1200,
                   600,
                   304.8,
                   {"record kind: final output", "images or views: 6", "boost: 1",
                    "resampled: 120 pixels per cm", "line screen: 25.4 lpi"},
                   {}},
        RecordCase{"View",
                   Record(image::RecordVariant::kView, 3, 1, false, 50, 2, 1),
                   200,
                   100,
                   100,
                   {"record kind: view file of a 3D job, not yet interlaced", "images or views: 3",
                    "boost: 1", "line screen: 50 lpi"},
                   {"resampled:"}},
        RecordCase{"Preview",
                   Record(image::RecordVariant::kPreview, 0, 0, false, 0, 0, 0),
                   8,
                   8,
                   72,
                   {"record kind: preview picture, without processing values"},
                   {"line screen:", "images or views:", "boost:"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A broken file or an unknown file ends with exit code 1. A wrong command line (no file, two
// files, an unknown command) ends with 2.
TEST(CliInfoErrors, BrokenFilesAndBadUsage) {
  CliResult broken = RunCli("info " + Quote(Sample("tiff/bad/libtiff_segfault.tif")));
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_NE(broken.err.find("ERROR!: Cannot Proceed, Error Processing File!"), std::string::npos)
      << broken.err;
  // Usage errors are checked only by exit code, not by message.
  EXPECT_EQ(RunCli("info").exitCode, 2);
  EXPECT_EQ(RunCli("info a.tif b.tif").exitCode, 2);
  EXPECT_EQ(RunCli("frobnicate").exitCode, 2);
  // Only the exit code is checked for a name that is not an image.
  CliResult unknown = RunCli("info notes.txt");
  EXPECT_EQ(unknown.exitCode, 1);
}

}  // namespace
}  // namespace vexa::testing
