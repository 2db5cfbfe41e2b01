// SPDX-License-Identifier: GPL-3.0-or-later
// Pages printed for real: the Qt backend writes a PDF at a chosen
// resolution, and poppler's own tools say what is on it. pdfimages lists the
// embedded pictures; pdftoppm renders a one-dot band across (or down) the
// page at the printer's resolution, so the picture's extent is measured in
// the very dots it was placed with.
#include <gtest/gtest.h>

#include <zlib.h>

#include <QGuiApplication>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/job_driver.h"
#include "image/raster_image.h"
#include "platform/qt_print/qt_print_document.h"
#include "platform/scripted/scripted_platform.h"
#include "print/print_image.h"
#include "print/print_test_page.h"
#include "tests/e2e/cli_runner.h"
#include "tests/print/print_support.h"
#include "tests/support/fixture_images.h"

namespace vexa::print {
namespace {

class QtGuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application_ = std::make_unique<QGuiApplication>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "print_pdf_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QGuiApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtGuiEnvironment);

constexpr int kDpi = 600;

bool HavePoppler() {
  return std::system(
             "command -v pdftoppm >/dev/null 2>&1 && command -v pdfimages >/dev/null 2>&1") == 0;
}

#define SKIP_WITHOUT_POPPLER() \
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils (pdftoppm, pdfimages) is not installed"

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

struct ListedImage {
  int width = 0, height = 0;
  std::string encoding;
  int xPpi = 0, yPpi = 0;
};

// The rows of `pdfimages -list`, page 1.
std::vector<ListedImage> ListImages(const std::string& pdf) {
  std::istringstream lines(Output("pdfimages -list " + testing::Quote(pdf)));
  std::vector<ListedImage> images;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int page = 0, num = 0;
    std::string type, color, interp, object, id;
    int comp = 0, bpc = 0;
    ListedImage image;
    if (!(fields >> page >> num >> type >> image.width >> image.height >> color >> comp >> bpc >>
          image.encoding >> interp >> object >> id >> image.xPpi >> image.yPpi)) {
      continue;  // the header lines
    }
    if (type == "image") images.push_back(image);
  }
  return images;
}

// A band of the page rendered at `dpi` without anti-aliasing, as grey levels.
std::vector<int> RenderBand(const std::string& pdf, int dpi, int x, int y, int w, int h) {
  const std::string base = pdf + "-band";
  const std::string command =
      "pdftoppm -r " + std::to_string(dpi) + " -gray -aa no -aaVector no -singlefile -x " +
      std::to_string(x) + " -y " + std::to_string(y) + " -W " + std::to_string(w) + " -H " +
      std::to_string(h) + " " + testing::Quote(pdf) + " " + testing::Quote(base);
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(base + ".pgm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  in.get();
  if (magic != "P5" || width != w || height != h) return {};
  std::vector<int> levels(static_cast<std::size_t>(w) * h);
  for (int& level : levels) level = in.get();
  return in ? levels : std::vector<int>{};
}

struct Extent {
  int first = -1, last = -1;  // dark pixels, -1 when none
};

Extent DarkExtent(const std::vector<int>& levels) {
  Extent e;
  for (int i = 0; i < static_cast<int>(levels.size()); ++i) {
    if (levels[static_cast<std::size_t>(i)] < 128) {
      if (e.first < 0) e.first = i;
      e.last = i;
    }
  }
  return e;
}

// Dark printer dots along one line of the page: the first and how many.
struct DotRun {
  int first = -1;
  int count = 0;
};

// Poppler paints every pixel an image touches, and a position in points is
// a hair off the dot grid, so at the printer's own resolution an edge may
// gain one pixel. Rendered at twice the resolution that extra pixel is half
// a dot, and halving the measure gives the dots exactly.
DotRun DarkDots(const std::string& pdf, bool across, int at, int pageDots) {
  const std::vector<int> levels = across
                                      ? RenderBand(pdf, 2 * kDpi, 0, 2 * at + 1, 2 * pageDots, 1)
                                      : RenderBand(pdf, 2 * kDpi, 2 * at + 1, 0, 1, 2 * pageDots);
  const Extent e = DarkExtent(levels);
  if (e.first < 0) return {};
  return {(e.first + 1) / 2, (e.last - e.first + 1) / 2};
}

// The scripted platform with a real PDF printer behind its print dialog.
class PdfPlatform : public platform::ScriptedPlatform {
 public:
  explicit PdfPlatform(std::string pdf, int dpi = kDpi) : pdf_(std::move(pdf)), dpi_(dpi) {}

  std::unique_ptr<platform::PrintDocument> StartPrint(platform::Owner,
                                                      const platform::PrintRequest& r) override {
    std::string error;
    auto document = platform::OpenPrintDocument({"", pdf_, dpi_}, r.documentName, &error);
    EXPECT_TRUE(document) << error;
    if (!document) return nullptr;
    origin = document->PrintableOrigin();
    printableWidth = document->PrintableWidth();
    printableHeight = document->PrintableHeight();
    return document;
  }

  QPoint origin;
  int printableWidth = 0, printableHeight = 0;

 private:
  std::string pdf_;
  int dpi_;
};

// A solid picture of `width` × `height` pixels: black, or white right of `blackColumns`.
image::RasterImage Picture(int width, int height, int blackColumns) {
  image::RasterImage picture;
  EXPECT_EQ(picture.Create(width, height, 24), 0);
  picture.Lock();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.SetPixel(x, y, x < blackColumns ? 0u : 0xFFFFFFu);
  }
  picture.Unlock();
  return picture;
}

// The matrices ("a b c d e f cm") that place each image, as the page's
// content streams give them, in the painter's dots: Qt writes one that
// scales the picture's pixels to the target and moves it there.
std::vector<std::array<double, 6>> ImagePlacements(const std::string& pdf) {
  std::ifstream in(pdf, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::array<double, 6>> matrices;
  for (std::size_t at = data.find("stream"); at != std::string::npos;
       at = data.find("stream", at + 1)) {
    std::size_t begin = at + 6;
    if (begin < data.size() && data[begin] == '\r') ++begin;
    if (begin < data.size() && data[begin] == '\n') ++begin;
    const std::size_t end = data.find("endstream", begin);
    if (end == std::string::npos) break;
    std::string text(16 * (end - begin) + 4096, '\0');
    uLongf size = text.size();
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &size,
                   reinterpret_cast<const Bytef*>(data.data() + begin), end - begin) != Z_OK) {
      continue;  // an image or a font, not a page
    }
    text.resize(size);
    std::istringstream lines(text);
    std::string line, previous;
    while (std::getline(lines, line)) {
      if (line.find("/GSa gs") == 0 && std::getline(lines, line)) {
        std::array<double, 6> m{};
        if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf cm", &m[0], &m[1], &m[2], &m[3],
                        &m[4], &m[5]) == 6) {
          std::string next;
          if (std::getline(lines, next) && next.find("/Im") != std::string::npos) {
            matrices.push_back(m);
          }
        }
      }
    }
    at = end;
  }
  return matrices;
}

// Page size in dots at `dpi`, from pdfinfo's points.
std::pair<int, int> PageDots(const std::string& pdf, int dpi) {
  std::istringstream lines(Output("pdfinfo " + testing::Quote(pdf)));
  std::string line;
  while (std::getline(lines, line)) {
    double w = 0, h = 0;
    if (std::sscanf(line.c_str(), "Page size: %lf x %lf", &w, &h) == 2) {
      return {static_cast<int>(w * dpi / 72), static_cast<int>(h * dpi / 72)};
    }
  }
  return {0, 0};
}

// ---- Physical size ------------------------------------------------------------------

struct SizeCase {
  const char* name;
  double width, height;
  bool metric;
  int dotsAcross, dotsDown;
};

class PrintedSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PrintedSize, CoversExactlyItsDotsAtTheTopLeftOfThePrintableArea) {
  SKIP_WITHOUT_POPPLER();
  const SizeCase& c = GetParam();
  testing::TempFolder folder;
  const std::string pdf = folder.File("page.pdf");
  PdfPlatform platform(pdf);
  core::ProcessSettings s = testing::DefaultSettings();
  s.metricUnits = c.metric;
  image::RasterImage picture = Picture(40, 60, 40);
  ASSERT_EQ(PrintImage(platform, {}, picture, s, c.width, c.height), PrintOutcome::kPrinted);

  const std::vector<ListedImage> images = ListImages(pdf);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 40) << "the picture goes in as it is; the page stretches it";
  EXPECT_EQ(images[0].height, 60);
  EXPECT_NE(images[0].encoding, "jpeg") << "no lossy encoding of the strips";

  const auto [pageWidth, pageHeight] = PageDots(pdf, kDpi);
  ASSERT_GT(pageWidth, c.dotsAcross);
  const QPoint o = platform.origin;
  const DotRun across = DarkDots(pdf, true, o.y() + c.dotsDown / 2, pageWidth);
  EXPECT_EQ(across.first, o.x());
  EXPECT_EQ(across.count, c.dotsAcross);
  const DotRun down = DarkDots(pdf, false, o.x() + c.dotsAcross / 2, pageHeight);
  EXPECT_EQ(down.first, o.y());
  EXPECT_EQ(down.count, c.dotsDown);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintedSize,
                         ::testing::Values(SizeCase{"FourBySixInches", 4, 6, false, 2400, 3600},
                                           SizeCase{"TenByFifteenCm", 10, 15, true, 2362, 3543}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrintedPlace, APictureWiderThanThePageIsCentred) {
  SKIP_WITHOUT_POPPLER();
  testing::TempFolder folder;
  const std::string pdf = folder.File("wide.pdf");
  PdfPlatform platform(pdf);
  // 12 inches across: the left half black, the right half white.
  image::RasterImage picture = Picture(24, 2, 12);
  ASSERT_EQ(PrintImage(platform, {}, picture, testing::DefaultSettings(), 12, 1),
            PrintOutcome::kPrinted);
  const int width = 12 * kDpi;
  ASSERT_LT(platform.printableWidth, width);
  const int x = (platform.printableWidth - width) / 2;
  const auto [pageWidth, pageHeight] = PageDots(pdf, kDpi);
  const DotRun black = DarkDots(pdf, true, platform.origin.y() + 300, pageWidth);
  ASSERT_EQ(black.first, 0) << "the left half runs off the paper";
  // The middle of the picture falls on the middle of the printable area.
  // Where the page puts the picture, in dots from the printable area: the
  // matrix that scales the 24 × 2 pixels and moves them.
  const std::vector<std::array<double, 6>> placed = ImagePlacements(pdf);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_DOUBLE_EQ(placed[0][0] * 24, width);
  EXPECT_DOUBLE_EQ(placed[0][4], x);
  EXPECT_DOUBLE_EQ(placed[0][5], 0);
  // On paper the black half ends at the middle of the printable area. Poppler
  // scales an image that starts off the paper to within a dot inside it.
  EXPECT_NEAR(black.first + black.count, platform.origin.x() + x + width / 2, 1);
  EXPECT_NEAR(black.first + black.count, platform.origin.x() + platform.printableWidth / 2, 1);
}

// ---- Every depth and row order the description allows -------------------------------

struct DepthCase {
  const char* name;
  int bits;
  bool bottomUp;
};

class PrintedDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(PrintedDepth, TopRowPrintsAtTheTop) {
  SKIP_WITHOUT_POPPLER();
  const DepthCase& c = GetParam();
  // One column, two rows: black on top, white below; palettes put black at 0.
  std::vector<std::uint8_t> top, bottom;
  switch (c.bits) {
    case 24:
      top = {0, 0, 0, 0};
      bottom = {255, 255, 255, 0};
      break;
    case 8:
      top = {0, 0, 0, 0};
      bottom = {1, 0, 0, 0};
      break;
    case 4:
      top = {0x00, 0, 0, 0};
      bottom = {0x10, 0, 0, 0};
      break;
    default:
      top = {0x00, 0, 0, 0};
      bottom = {0x80, 0, 0, 0};
      break;
  }
  std::vector<std::uint8_t> rows = c.bottomUp ? bottom : top;
  const std::vector<std::uint8_t>& second = c.bottomUp ? top : bottom;
  rows.insert(rows.end(), second.begin(), second.end());
  platform::PrintPicture picture;
  picture.width = 1;
  picture.height = 2;
  picture.bitsPerPixel = c.bits;
  picture.stride = 4;
  picture.bottomUp = c.bottomUp;
  picture.rows = rows.data();
  if (c.bits <= 8) picture.palette = {0x000000, 0xFFFFFF};

  testing::TempFolder folder;
  const std::string pdf = folder.File("depth.pdf");
  std::string error;
  auto document = platform::OpenPrintDocument({"", pdf, kDpi}, "depth", &error);
  ASSERT_TRUE(document) << error;
  const QPoint o = document->PrintableOrigin();
  ASSERT_TRUE(document->DrawPicture(picture, {0, 0, 600, 600}));
  ASSERT_TRUE(document->EndPage());
  ASSERT_TRUE(document->EndDocument());
  const DotRun down = DarkDots(pdf, false, o.x() + 300, PageDots(pdf, kDpi).second);
  EXPECT_EQ(down.first, o.y());
  EXPECT_EQ(down.count, 300) << "the black top half";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintedDepth,
    ::testing::Values(DepthCase{"Rgb", 24, false}, DepthCase{"RgbBottomUp", 24, true},
                      DepthCase{"Indexed8", 8, false}, DepthCase{"Indexed8BottomUp", 8, true},
                      DepthCase{"Indexed4", 4, false}, DepthCase{"Indexed4BottomUp", 4, true},
                      DepthCase{"Mono", 1, false}, DepthCase{"MonoBottomUp", 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PdfDocument, RefusesWhatItCannotDrawAndAbortLeavesNoFile) {
  testing::TempFolder folder;
  const std::string pdf = folder.File("aborted.pdf");
  std::string error;
  auto document = platform::OpenPrintDocument({"", pdf, 300}, "aborted", &error);
  ASSERT_TRUE(document) << error;
  EXPECT_EQ(document->DotsPerInchX(), 300);
  EXPECT_EQ(document->DotsPerInchY(), 300);
  const std::uint8_t pixels[4] = {};
  platform::PrintPicture picture;
  picture.width = 2;
  picture.height = 1;
  picture.stride = 4;  // two 24-bit pixels need 6
  picture.rows = pixels;
  EXPECT_FALSE(document->DrawPicture(picture, {0, 0, 10, 10}));
  picture.width = 1;
  EXPECT_FALSE(document->DrawPicture(picture, {0, 0, 0, 10})) << "an empty target";
  picture.bitsPerPixel = 16;
  EXPECT_FALSE(document->DrawPicture(picture, {0, 0, 10, 10}));
  document->Abort();
  EXPECT_FALSE(std::filesystem::exists(pdf));

  EXPECT_FALSE(
      platform::OpenPrintDocument({"", folder.File("no/such/dir/x.pdf"), 300}, "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(platform::OpenPrintDocument({"no-such-printer-here", "", 0}, "x", &error));
  EXPECT_NE(error.find("no-such-printer-here"), std::string::npos);
}

// ---- The line screen test page --------------------------------------------------------

TEST(PrintedTestPage, EachPairOfSubColumnsIsOneLenticule) {
  SKIP_WITHOUT_POPPLER();
  testing::TempFolder folder;
  const std::string pdf = folder.File("pitch.pdf");
  PdfPlatform platform(pdf);
  LineScreenTest test;
  test.startLineScreen = 60;
  test.accuracyDivisor = 10;
  ASSERT_EQ(PrintTestPage(platform, {}, test, false), PrintOutcome::kPrinted);
  if (const char* keep = std::getenv("VEXA_KEEP_PITCH_PDF")) {
    std::filesystem::copy_file(pdf, keep, std::filesystem::copy_options::overwrite_existing);
  }
  const auto g = ComputeTestPageGeometry(test, kDpi, platform.printableWidth);
  ASSERT_TRUE(g);
  const std::vector<ListedImage> images = ListImages(pdf);
  ASSERT_EQ(images.size(), 2u * kStripCount);
  EXPECT_EQ(images[0].width, g->doubletColumns);
  EXPECT_EQ(images[0].height, kSourceRows);
  EXPECT_EQ(images[1].width, g->tripletColumns);

  // Across the doublet band of the last strip (61 lpi): one black run per
  // lenticule, N ÷ 2 of them, the band as wide as StripBandWidth says.
  const int s = kStripCount - 1;
  const int row = s * test.stripRows + test.labelRows + test.doubletRows / 2;
  const int width = *StripBandWidth(test, *g, kDpi, s);
  const std::vector<int> band =
      RenderBand(pdf, kDpi, platform.origin.x(), platform.origin.y() + row, width, 1);
  ASSERT_EQ(band.size(), static_cast<std::size_t>(width));
  int blackRuns = 0;
  for (int x = 0; x < width; ++x) {
    if (band[static_cast<std::size_t>(x)] < 128 && (x == 0 || band[x - 1] >= 128)) ++blackRuns;
  }
  EXPECT_EQ(blackRuns, g->n / 2);
  EXPECT_LT(band[0], 128) << "the pattern starts with black at the left edge";
}

// ---- vexa-cli print ---------------------------------------------------------------

class CliPrint : public ::testing::Test {
 protected:
  testing::TempFolder folder;
  // 10 inches by 2 made for 60 lpi: 240 × 48 pixels at 24 per inch.
  std::string file = [this] {
    const std::string path = folder.File("ten.tif");
    testing::WriteOutputFile(path, 240, 48, 24,
                             "FINAL: IMAGES=4 BOOST=1 LPI=60 X=10inch Y=2inch LPI=60 VERT SEP=0",
                             [](int, int) { return 0u; });
    return path;
  }();
};

TEST_F(CliPrint, ATenInchFileMadeAtSixtyPrintedAtSixtyOneIs9Point836InchesWide) {
  SKIP_WITHOUT_POPPLER();
  const std::string pdf = folder.File("out.pdf");
  const testing::CliResult r =
      testing::RunCli("print " + testing::Quote(file) + " --pdf " + testing::Quote(pdf) +
                      " --lpi 61 --dpi 600 --landscape");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("9.83607 x 1.96721 inch"), std::string::npos) << r.out;
  const auto [pageWidth, pageHeight] = PageDots(pdf, kDpi);
  ASSERT_GT(pageWidth, 6000) << "a page wide enough to hold the picture, landscape";
  const DotRun down = DarkDots(pdf, false, 1000, pageHeight);
  ASSERT_GE(down.first, 0);
  const DotRun across = DarkDots(pdf, true, down.first + 100, pageWidth);
  // floor(10 × 60 ÷ 61 × 600 + 0.4999) = 5902 dots = 9.836 inches.
  EXPECT_EQ(across.count, 5902);
  EXPECT_EQ(down.count, 1180);
}

TEST_F(CliPrint, UsageAndFailuresExitAsTheContractSays) {
  const std::string pdf = testing::Quote(folder.File("x.pdf"));
  EXPECT_EQ(testing::RunCli("print").exitCode, 2);
  EXPECT_EQ(testing::RunCli("print " + testing::Quote(file) + " --printer p --pdf " + pdf).exitCode,
            2);
  EXPECT_EQ(
      testing::RunCli("print " + testing::Quote(file) + " --pdf " + pdf + " --lpi 0").exitCode, 2);

  const std::string plain = folder.File("plain.tif");
  testing::WriteOutputFile(plain, 4, 4, 100, "PREVIEW FILE:", [](int, int) { return 0u; });
  testing::CliResult r = testing::RunCli("print " + testing::Quote(plain) + " --pdf " + pdf);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Print Error!"), std::string::npos) << r.err;

  r = testing::RunCli("print " + testing::Quote(file) + " --printer no-such-printer-here");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no printer named no-such-printer-here"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(folder.File("x.pdf")));
}

}  // namespace
}  // namespace vexa::print
