// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/resampler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>

#include "base/pixel_math.h"
#include "base/replacement_file.h"
#include "image/output_tiff.h"
#include "image/process_record.h"
#include "image/save_picture.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/support/fixture_images.h"

namespace vexa::core {
namespace {

using image::PackedColour;
using image::RasterImage;
using testing::TempFolder;
using Pixel = std::function<PackedColour(int x, int y)>;

// ---- Weight table ------------------------------------------------------------

// The uniform cubic B-spline, the continuous kernel the integer weights approximate.
double BSpline(double x) {
  // The cubic B-spline is even, so it is evaluated on |x|. It is nonzero only on (-2, 2), which
  // four neighbouring taps cover.
  x = std::fabs(x);
  // Inner piece: 2/3 at 0, falling to 1/6 at 1.
  if (x < 1) return 2.0 / 3 - x * x + x * x * x / 2;
  // Outer piece: from 1/6 at 1 down to 0 at 2.
  if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6;
  return 0;
}

// Sample counts of one pass, source to destination.
struct Extents {
  std::int32_t source, destination;
};
void PrintTo(const Extents& e, std::ostream* os) {
  *os << e.source << "->" << e.destination;
}

class ResampleWeightTable : public ::testing::TestWithParam<Extents> {};

TEST_P(ResampleWeightTable, EveryPhaseSumsToTheUnitFollowsTheKernelAndMirrors) {
  const auto [s, d] = GetParam();
  // The table holds one tap per destination sample, so it has d entries.
  const std::vector<PassTap> table = BuildWeightTable(s, d);
  ASSERT_EQ(table.size(), static_cast<std::size_t>(d));
  // a = d - 1 is the denominator of the position: destination sample j lies j(s-1)/(d-1) source
  // samples in.
  const std::int64_t a = d - 1;
  int reported = 0;
  // Only the first five failures are printed, so a broken table does not flood the log. reported
  // still counts every failure for the final check.
  auto fail = [&](std::int64_t j, const char* what) {
    if (reported++ < 5) ADD_FAILURE() << what << " at destination sample " << j;
  };
  for (std::int64_t j = 0; j < d; ++j) {
    const PassTap& tap = table[static_cast<std::size_t>(j)];
    // The four taps start one sample before the source sample that ScaleIndex maps j to, so they
    // cover that index -1 through index +2.
    if (tap.first != ScaleIndex(j, s, d) - 1) fail(j, "first tap");
    int sum = 0;
    for (std::int16_t w : tap.weight) {
      if (w < 0) fail(j, "negative weight");
      sum += w;
    }
    // The integer weights must total exactly kWeightUnit, or a flat line would brighten or darken.
    if (sum != kWeightUnit) fail(j, "weights do not sum to the unit");
    // A single destination sample has no position to interpolate, so all weight must fall on tap
    // 1, the sample ScaleIndex picks.
    if (a == 0) {
      if (tap.weight != (std::array<std::int16_t, 4>{0, kWeightUnit, 0, 0})) fail(j, "copy");
      continue;
    }
    // r/a is the fraction of the way from the chosen source sample to the next one. Example: s=2,
    // d=3 gives a=2, and j=1 gives r=1, exactly halfway.
    const std::int64_t r = j * (s - 1) % a;
    for (int k = 0; k < 4; ++k) {
      // t = r/a + 1 - k is the distance from tap k to the destination position. Halfway (r/a =
      // 0.5), taps 0 to 3 sit at 1.5, 0.5, -0.5 and -1.5.
      const double t = (static_cast<double>(r) + (1 - k) * static_cast<double>(a)) / a;
      // Each integer weight may differ from the scaled kernel value by at most 3 units, which
      // leaves room for truncation and the remainder.
      if (std::fabs(tap.weight[static_cast<std::size_t>(k)] - kWeightUnit * BSpline(t)) > 3) {
        fail(j, "weight far from the B-spline");
      }
    }
    // The kernel is symmetric: a sample on a source sample weighs its two
    // neighbours alike, and mirrored positions get mirrored weights, except
    // where the two middle taps truncate to the same weight: the first of the
    // two then takes the remainder in both phases.
    const PassTap& mirror = table[static_cast<std::size_t>(d - 1 - j)];
    // Middle taps within 3 of each other mark the tie case, where only the outer taps must mirror.
    if (r != 0 && std::abs(tap.weight[1] - tap.weight[2]) <= 3) {
      if (mirror.weight[3] != tap.weight[0] || mirror.weight[0] != tap.weight[3]) {
        fail(j, "tied middle taps");
      }
    } else if (r == 0) {
      // On a whole sample, taps 0 and 2 are the equal neighbours, and tap 3, two samples away,
      // gets zero weight.
      if (tap.weight[0] != tap.weight[2] || tap.weight[3] != 0) fail(j, "asymmetric on a sample");
    } else {
      // In every other phase, positions j and d-1-j are mirror images, so their four weights
      // appear in reverse order.
      for (int k = 0; k < 4; ++k) {
        if (mirror.weight[static_cast<std::size_t>(3 - k)] !=
            tap.weight[static_cast<std::size_t>(k)]) {
          fail(j, "mirrored phase differs");
        }
      }
    }
  }
  // Any failure, printed or not, fails the case.
  EXPECT_EQ(reported, 0);
}

// The extents cover one sample on either side, equal sizes, and pairs that enlarge next to their
// reducing reverses.
INSTANTIATE_TEST_SUITE_P(Extents, ResampleWeightTable,
                         ::testing::Values(Extents{1, 1}, Extents{1, 4}, Extents{2, 1},
                                           Extents{2, 2}, Extents{2, 3}, Extents{3, 2},
                                           Extents{5, 3}, Extents{7, 12}, Extents{12, 7},
                                           Extents{100, 167}, Extents{167, 100},
                                           Extents{4000, 2400},
                                           // Cubes of this size overflow 64 bits.
                                           Extents{600001, 1000001}));

TEST(ResampleWeights, RefusesEmptyExtents) {
  // A zero or negative extent gives an empty table instead of taps.
  EXPECT_TRUE(BuildWeightTable(0, 5).empty());
  EXPECT_TRUE(BuildWeightTable(5, 0).empty());
  EXPECT_TRUE(BuildWeightTable(-3, 5).empty());
}

TEST(ResamplePass, AFlatLineStaysFlatUpAndDown) {
  // Some colours have the top byte set, so the fourth byte must be filtered like the other three.
  const PackedColour colours[] = {0x000000, 0xFFFFFF, 0x808080, 0x123456, 0xFFFFFFFF, 0x01FF7F80};
  // Every pairing of source and destination length is tried, including one sample on either side.
  for (std::int32_t s : {1, 2, 3, 5, 16, 101}) {
    for (std::int32_t d : {1, 2, 3, 4, 7, 100, 333}) {
      const std::vector<PassTap> table = BuildWeightTable(s, d);
      for (PackedColour c : colours) {
        std::vector<PackedColour> in(static_cast<std::size_t>(s), c),
            out(static_cast<std::size_t>(d));
        // Because the weights sum to the unit, each byte of a flat line comes out unchanged at
        // every destination sample.
        ApplyPass(table, in, out);
        for (std::int32_t j = 0; j < d; ++j) {
          ASSERT_EQ(out[static_cast<std::size_t>(j)], c)
              << std::hex << c << std::dec << " " << s << "->" << d << " at " << j;
        }
      }
    }
  }
}

TEST(ResamplePass, EachByteIsFilteredOnItsOwnAndOneSampleCopiesTheFirst) {
  // Two samples, destination three: the middle sample is the even blend and
  // no byte leaks into its neighbour.
  const std::vector<PackedColour> in = {0x00FF00FF, 0xFF00FF00};
  std::vector<PackedColour> out(3);
  // With s=2 and d=3, the middle destination sample lies halfway between the two source samples.
  ApplyPass(BuildWeightTable(2, 3), in, out);
  for (int shift = 0; shift < 32; shift += 8) {
    // Each byte is shifted out and checked separately, so a carry leaking into the next byte would
    // show as a wrong value there.
    const unsigned first = (out[0] >> shift) & 0xFF, middle = (out[1] >> shift) & 0xFF;
    const unsigned last = (out[2] >> shift) & 0xFF;
    // In each byte one source is 0xFF and the other is 0, and high tells which.
    const bool high = (in[0] >> shift) & 0xFF;
    // Halfway the two middle taps are equal (122 each) and the first takes the
    // remainder of 2: 255 × (5 + 124) ÷ 256 and 255 × (122 + 5) ÷ 256.
    EXPECT_EQ(middle, high ? 128u : 126u) << shift;
    EXPECT_EQ(first, high ? 213u : 41u) << shift;  // (214 × first + 42 × second) ÷ 256
    EXPECT_EQ(last, high ? 41u : 213u) << shift;
  }
  std::vector<PackedColour> one(1);
  // Reducing to one sample copies the first source sample, matching the a == 0 rule checked above.
  ApplyPass(BuildWeightTable(2, 1), in, one);
  EXPECT_EQ(one[0], in[0]);
}

// ---- Sizes -------------------------------------------------------------------

struct SizeCase {
  const char* name;
  double actualWidth, actualHeight, ppi;
  int marks;  // -1 off; else markLeft 0, markRight = marks, top and bottom none
  // Expected final and intermediate width and height. Zeros mean the sizes are invalid.
  std::int32_t wf, hf, wi, hi;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.name;
}

class ResampleSizing : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ResampleSizing, RoundFromThePhysicalSizeDownAtTheHalf) {
  const SizeCase& c = GetParam();
  ProcessSettings s{};
  // Defaults fill every other setting, so only the resampling fields differ between cases.
  ApplyDefaults(s);
  s.resampleOutput = 1;
  s.resamplePpi = c.ppi;
  s.alignmentMarks = c.marks >= 0;
  s.markLeft = 0;
  // With marks off, markRight is still set to 2. The marks_off case expects the plain sizes, so
  // the indices are ignored when marks are off.
  s.markRight = static_cast<std::uint8_t>(c.marks < 0 ? 2 : c.marks);
  s.markTop = s.markBottom = 8;
  JobGeometry g;
  g.actualWidth = c.actualWidth;
  g.actualHeight = c.actualHeight;
  const ResampleSizes sizes = ComputeResampleSizes(s, g);
  // A zero expected final width stands for an invalid result.
  EXPECT_EQ(sizes.valid, c.wf > 0);
  EXPECT_EQ(sizes.finalWidth, c.wf);
  EXPECT_EQ(sizes.finalHeight, c.hf);
  EXPECT_EQ(sizes.intermediateWidth, c.wi);
  EXPECT_EQ(sizes.intermediateHeight, c.hi);
}

// Here each intermediate size is the unrounded final size times 5/3, rounded: 2400 gives 4000, and
// 4.5 × 5/3 = 7.5 rounds down to 7. The marks case adds 375 pixels, 1.25 inches at 300 ppi, to the
// width.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResampleSizing,
    ::testing::Values(
        SizeCase{"eight_inches_at_300", 8.0, 10.0, 300, -1, 2400, 3000, 4000, 5000},
        SizeCase{"marks_quarter_and_one_inch", 8.0, 10.0, 300, 3, 2775, 3000, 4625, 5000},
        SizeCase{"marks_off_ignore_the_indices", 8.0, 10.0, 300, -1, 2400, 3000, 4000, 5000},
        // 4.5 and 7.5 pixels round down; 1.5 × 3.2 = 4.8 and 8.0 round up and stay.
        SizeCase{"half_pixels_round_down", 1.5, 1.6, 3, -1, 4, 5, 7, 8},
        SizeCase{"one_pixel", 0.1, 0.1, 10, -1, 1, 1, 2, 2},
        SizeCase{"below_one_pixel", 0.01, 1, 10, -1, 0, 0, 0, 0},
        SizeCase{"zero_resolution", 8, 10, 0, -1, 0, 0, 0, 0},
        SizeCase{"negative_resolution", 8, 10, -300, -1, 0, 0, 0, 0},
        SizeCase{"not_a_number", 8, 10, std::numeric_limits<double>::quiet_NaN(), -1, 0, 0, 0, 0},
        SizeCase{"beyond_any_picture", 8, 10, 1e12, -1, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Members -----------------------------------------------------------------

PackedColour Pattern(int x, int y, int bits) {
  // Each channel mixes x and y differently, so a swapped axis or channel changes the pixels.
  PackedColour v = image::PackRgb(static_cast<std::uint8_t>(x * 37 + y * 11),
                                  static_cast<std::uint8_t>((x * 5) ^ (y * 29)),
                                  static_cast<std::uint8_t>(x * y));
  // In 32-bit pictures the top byte varies too, so it must survive both passes.
  if (bits == 32) v |= static_cast<PackedColour>((x + 3 * y) & 0xFF) << 24;
  return v;
}

// Fills the picture between Lock and Unlock. A failed Create is recorded as a test failure, and
// the picture is still returned.
RasterImage MakePicture(int width, int height, int bits, const Pixel& pixel) {
  RasterImage picture;
  EXPECT_EQ(picture.Create(width, height, bits), 0);
  picture.Lock();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.SetPixel(x, y, pixel(x, y));
  }
  picture.Unlock();
  return picture;
}

// The two passes over one line, as the members must run them.
std::vector<PackedColour> TwoPasses(const std::vector<PackedColour>& line, std::int32_t middle,
                                    std::int32_t final) {
  std::vector<PackedColour> between(static_cast<std::size_t>(middle));
  std::vector<PackedColour> out(static_cast<std::size_t>(final));
  // The first pass stretches the line to the intermediate length and the second brings it to the
  // final length. The member must match this bit for bit.
  ApplyPass(BuildWeightTable(static_cast<std::int32_t>(line.size()), middle), line, between);
  ApplyPass(BuildWeightTable(middle, final), between, out);
  return out;
}

// Compares over a's size, so the callers check both sizes first. Both pictures are locked so
// PixelAt can read them.
int CountDifferences(RasterImage& a, RasterImage& b) {
  a.Lock();
  b.Lock();
  int differing = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      // Every difference is counted, but only the first five are printed.
      if (a.PixelAt(x, y) != b.PixelAt(x, y) && differing++ < 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << a.PixelAt(x, y)
                      << " against " << b.PixelAt(x, y);
      }
    }
  }
  a.Unlock();
  b.Unlock();
  return differing;
}

// Settings, geometry and platform of a resampling job. At 1 pixel per unit
// the final size is the actual size, so a test asks for pixels directly.
class ResampleFixture {
 public:
  // With ppi at 1, final sizes are given in pixels. The physical size is the pixel count divided
  // by ppi.
  ResampleFixture(double finalWidth, double finalHeight, bool vertical, double ppi = 1) {
    ApplyDefaults(settings);
    settings.lineScreen = settings.lineScreenY = 10;
    settings.boost = 2;
    settings.resampleOutput = 1;
    settings.resamplePpi = ppi;
    settings.verticalInterlace = vertical;
    geometry.imageCount = 3;
    geometry.actualWidth = finalWidth / ppi;
    geometry.actualHeight = finalHeight / ppi;
  }
  ResampleJob Job() { return ResampleJob{settings, geometry, platform, plugins}; }

  ProcessSettings settings{};
  JobGeometry geometry;
  platform::ScriptedPlatform platform;
  // Format plugins are looked up in the build's binary folder, given with a trailing slash.
  image::FormatPlugins plugins{platform, std::string(VEXA_BIN_DIR) + "/"};
};

struct MemberCase {
  const char* name;
  int ws, hs, wf, hf;
};
void PrintTo(const MemberCase& c, std::ostream* os) {
  *os << c.name;
}

class ResampleInMemory
    : public ::testing::TestWithParam<std::tuple<MemberCase, bool /*vertical*/, int /*bits*/>> {};

TEST_P(ResampleInMemory, FilterAcrossTheStripsAndRepeatAlongThem) {
  const auto& [c, vertical, bits] = GetParam();
  ResampleFixture f(c.wf, c.hf, vertical);
  // The intermediate lengths for the reference passes come from ComputeResampleSizes on the same
  // settings.
  const ResampleSizes sizes = ComputeResampleSizes(f.settings, f.geometry);
  ASSERT_TRUE(sizes.valid);
  auto pixel = [bits = bits](int x, int y) { return Pattern(x, y, bits); };
  RasterImage picture = MakePicture(c.ws, c.hs, bits, pixel);
  // The name is set so the test can check the member keeps it.
  picture.fileName = "result.tif";

  ASSERT_EQ(vertical ? ResampleInMemoryVertical(f.Job(), picture)
                     : ResampleInMemoryHorizontal(f.Job(), picture),
            0);
  EXPECT_TRUE(f.platform.messages().empty());
  ASSERT_EQ(picture.width, c.wf);
  ASSERT_EQ(picture.height, c.hf);
  EXPECT_EQ(picture.bitsPerPixel, static_cast<std::uint32_t>(bits));
  EXPECT_EQ(picture.fileName, "result.tif");
  EXPECT_FALSE(picture.Locked());

  // Every final line is the two passes over the source line the repetition
  // rule picks, so lines sharing a source line are exact copies.
  picture.Lock();
  // When vertical, the lines are rows: final row d comes from source row ScaleIndex(d, hs, hf),
  // filtered across the width. When horizontal, columns and rows swap roles.
  const int lines = vertical ? c.hf : c.wf;
  const int across = vertical ? c.wf : c.hf;
  for (int d = 0; d < lines; ++d) {
    // ScaleIndex picks a source line without blending, so final lines that share a source line are
    // exact copies.
    const int s = ScaleIndex(d, vertical ? c.hs : c.ws, lines);
    std::vector<PackedColour> line;
    for (int i = 0; i < (vertical ? c.ws : c.hs); ++i) {
      line.push_back(vertical ? pixel(i, s) : pixel(s, i));
    }
    const std::vector<PackedColour> want =
        TwoPasses(line, vertical ? sizes.intermediateWidth : sizes.intermediateHeight, across);
    for (int i = 0; i < across; ++i) {
      const PackedColour got = vertical ? picture.PixelAt(i, d) : picture.PixelAt(d, i);
      ASSERT_EQ(got, want[static_cast<std::size_t>(i)])
          << "line " << d << " (source " << s << ") sample " << i;
    }
  }

  // One window with one bar over the final lines, at every line.
  const auto& events = f.platform.progress();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().kind, platform::ProgressEvent::Kind::kOpen);
  // The first progress event opens the resampling layout.
  EXPECT_EQ(events.front().layoutId, kResampleProgressLayout);
  int positions = 0;
  for (const auto& e : events) {
    if (e.kind == platform::ProgressEvent::Kind::kRange) {
      EXPECT_EQ(e.controlId, kResampleBar);
      // The bar's range is the number of final lines.
      EXPECT_EQ(e.high, lines);
    }
    if (e.kind == platform::ProgressEvent::Kind::kPosition) ++positions;
  }
  // The position is updated once per final line.
  EXPECT_EQ(positions, lines);
}

// The cases include one- and two-pixel extremes and thin strips, each tried in both directions and
// at both bit depths.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ResampleInMemory,
    ::testing::Combine(::testing::Values(MemberCase{"up", 23, 17, 40, 30},
                                         MemberCase{"down", 40, 30, 23, 17},
                                         MemberCase{"one_pixel_source", 1, 1, 5, 4},
                                         MemberCase{"to_one_pixel", 7, 5, 1, 1},
                                         MemberCase{"two_pixels_both_ways", 2, 2, 2, 2},
                                         MemberCase{"two_pixel_source_up", 2, 2, 9, 7},
                                         MemberCase{"to_two_pixels", 7, 5, 2, 2},
                                         MemberCase{"thin_row", 9, 1, 13, 3},
                                         MemberCase{"thin_column", 1, 9, 3, 13}),
                       ::testing::Bool(), ::testing::Values(24, 32)),
    [](const auto& info) {
      // Test names join the case, the direction and the bit depth, for example up_vertical_24.
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "_vertical_" : "_horizontal_") +
             std::to_string(std::get<2>(info.param));
    });

TEST(ResampleInMemoryMember, NoDarkLineAtAnyWidthOrHeight) {
  // A white picture must stay white to its last row and column, whatever the
  // sizes: a tap read past the edge or a lost weight would darken an edge.
  const PackedColour white = 0xFFFFFF;
  for (bool vertical : {true, false}) {
    for (int source : {1, 2, 3, 10, 47}) {
      for (int target = 1; target <= 48; ++target) {
        // Only the filtered extent varies: the width when vertical, the height when horizontal.
        // The other extent is 2 in the source and 3 in the final picture.
        ResampleFixture f(vertical ? target : 3, vertical ? 3 : target, vertical);
        RasterImage picture = MakePicture(vertical ? source : 2, vertical ? 2 : source, 24,
                                          [&](int, int) { return white; });
        // kResampled means the picture was replaced by its resampled version.
        ASSERT_EQ(ResampleAfterInMemoryJob(f.Job(), picture), ResampleOutcome::kResampled);
        picture.Lock();
        for (int y = 0; y < picture.height; ++y) {
          for (int x = 0; x < picture.width; ++x) {
            ASSERT_EQ(picture.PixelAt(x, y), white)
                << (vertical ? "vertical " : "horizontal ") << source << " -> " << target << " at ("
                << x << ", " << y << ")";
          }
        }
      }
    }
  }
}

TEST(ResampleInMemoryMember, NeitherClearNorHeedTheAbortFlag) {
  ResampleFixture f(30, 20, true);
  RasterImage picture = MakePicture(12, 9, 24, [](int x, int y) { return Pattern(x, y, 24); });
  // Abort is raised before the call and again at every pump. The member must still finish and
  // return 0.
  f.platform.RaiseAbort();
  f.platform.OnPump([&](int) { f.platform.RaiseAbort(); });
  EXPECT_EQ(ResampleInMemoryVertical(f.Job(), picture), 0);
  // The flag is still raised afterwards, so the member left it for its caller.
  EXPECT_TRUE(f.platform.AbortRequested());
  EXPECT_EQ(picture.height, 20);
  EXPECT_TRUE(f.platform.messages().empty());  // no abort question either
}

TEST(ResampleInMemoryMember, AFailedAllocationKeepsThePictureAndSaysSoOnce) {
  for (bool vertical : {true, false}) {
    // Two million pixels across is more than a picture may have.
    ResampleFixture f(vertical ? 2e6 : 10, vertical ? 10 : 2e6, vertical);
    RasterImage picture = MakePicture(15, 11, 24, [](int x, int y) { return Pattern(x, y, 24); });
    RasterImage same = MakePicture(15, 11, 24, [](int x, int y) { return Pattern(x, y, 24); });
    picture.fileName = "kept.tif";
    // When the allocation fails, the picture is kept as it was and the outcome says so.
    EXPECT_EQ(ResampleAfterInMemoryJob(f.Job(), picture), ResampleOutcome::kKeptUnresampled);
    ASSERT_EQ(f.platform.messages().size(), 1u);
    const platform::Message& m = f.platform.messages()[0];
    EXPECT_EQ(m.textId, 151);
    EXPECT_EQ(m.text, "Could not allocate memory for the output image!");
    EXPECT_EQ(m.caption, "ERROR!");
    EXPECT_EQ(m.flags, platform::kErrorOk);
    ASSERT_EQ(picture.width, 15);
    ASSERT_EQ(picture.height, 11);
    EXPECT_EQ(picture.fileName, "kept.tif");
    // failed stays 0 and no pixel changes, so the kept picture remains usable.
    EXPECT_EQ(picture.failed, 0u);
    EXPECT_EQ(CountDifferences(picture, same), 0);
  }
}

// ---- Streaming member --------------------------------------------------------

void WriteTiff(const std::string& path, int width, int height, int bits, const Pixel& pixel) {
  // Writes a 60 ppi TIFF with a record text, one row at a time.
  image::OutputFormat format;
  format.bits = bits;
  format.width = width;
  format.height = height;
  format.xResolution = format.yResolution = 60;
  format.record = "FINAL: IMAGES=3 BOOST=2 LPI=10 X=1inch Y=1inch LPI=10 VERT SEP=0";
  image::OutputTiff out;
  ASSERT_EQ(out.Open(path, format), 0) << out.lastError();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out.SetPixel(x, pixel(x, y));
    ASSERT_EQ(out.WriteRow(), 0) << out.lastError();
  }
  ASSERT_EQ(out.Close(), 0) << out.lastError();
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorting makes the listings comparable whatever order the directory returns.
  std::sort(names.begin(), names.end());
  return names;
}

// The streamed file read back top-down into a picture.
RasterImage ReadBack(image::FormatPlugins& plugins, const std::string& path) {
  RasterImage file;
  file.fileName = path;
  RasterImage picture;
  EXPECT_EQ(file.OpenStream(plugins), 0);
  // A file that fails to open gives back an empty picture.
  if (file.failed) return picture;
  // CMYK files are read into 32-bit pictures and all others into 24-bit ones.
  EXPECT_EQ(picture.Create(file.width, file.height, file.isCmyk ? 32 : 24), 0);
  picture.Lock();
  for (int y = 0; y < file.height; ++y) {
    EXPECT_EQ(file.AdvanceToRow(y), 0);
    for (int x = 0; x < file.width; ++x) picture.SetPixel(x, y, file.PixelInRow(x));
  }
  picture.Unlock();
  return picture;
}

// The picture a streaming member leaves for the resampler: a TIFF without a
// name of its own, in the destination's folder, reached through ReadPath().
// `fixture` is moved into it.
ReplacementFile Streamed(const std::string& destination, const std::string& fixture) {
  ReplacementFile scratch;
  // The scratch file is opened for the destination, then filled with the fixture's bytes, and the
  // fixture is removed. The folder therefore holds no named file until the resampler finishes.
  EXPECT_TRUE(scratch.Open(destination)) << scratch.error();
  const std::string bytes = FileBytes(fixture);
  // A short write fails the check.
  EXPECT_EQ(::write(scratch.fd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  std::filesystem::remove(fixture);
  return scratch;
}

class ResampleStreaming : public ::testing::TestWithParam<int /*bits*/> {};

TEST_P(ResampleStreaming, WritesWhatTheInMemoryMemberMakesWithItsRecord) {
  const int bits = GetParam();
  TempFolder folder;
  const std::string path = folder.File("out.tif");
  auto pixel = [bits](int x, int y) { return Pattern(x, y, bits); };
  WriteTiff(folder.File("fixture.tif"), 46, 34, bits, pixel);
  ReplacementFile scratch = Streamed(path, folder.File("fixture.tif"));

  // 2.3 × 1.7 inches at 30 ppi: 69 × 51 final, 115 wide in between.
  ResampleFixture f(69, 51, true, 30);
  f.geometry.actualWidth = 2.3;
  f.geometry.actualHeight = 1.7;
  RasterImage picture;
  const StreamedResampleResult result =
      ResampleAfterStreamingJob(f.Job(), picture, scratch.ReadPath(), path);
  EXPECT_EQ(result.outcome, ResampleOutcome::kResampled);
  // finishMode 1: the file at the destination is the result, and the picture holds no pixel block.
  EXPECT_EQ(result.finishMode, 1);
  EXPECT_FALSE(picture.block());  // the file is the result
  EXPECT_TRUE(f.platform.messages().empty());
  // The scratch file became out.tif, and no other file remains.
  EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"out.tif"});

  std::string record;
  ASSERT_EQ(image::ReadRecordText(path, record), 0);
  // The record's X and Y sizes are replaced by the job's physical size, and RESAMPLE with the ppi
  // is appended.
  EXPECT_EQ(record,
            "FINAL: IMAGES=3 BOOST=2 LPI=10 X=2.3inch Y=1.7inch LPI=10 VERT SEP=0 RESAMPLE=30");
  RasterImage facts;
  ASSERT_EQ(image::ReadRecord(path, true, false, facts), 0);
  // Both record resolutions are the resampling ppi, 30, not the fixture's 60.
  EXPECT_DOUBLE_EQ(facts.recordXResolution, 30);
  EXPECT_DOUBLE_EQ(facts.recordYResolution, 30);

  RasterImage streamed = ReadBack(f.plugins, path);
  ASSERT_EQ(streamed.width, 69);
  ASSERT_EQ(streamed.height, 51);
  RasterImage inMemory = MakePicture(46, 34, bits, pixel);
  // The same job run in memory must give exactly the pixels of the streamed file.
  ASSERT_EQ(ResampleInMemoryVertical(f.Job(), inMemory), 0);
  EXPECT_EQ(CountDifferences(streamed, inMemory), 0);
}

INSTANTIATE_TEST_SUITE_P(Bits, ResampleStreaming, ::testing::Values(24, 32));

TEST(ResampleAfterStreaming, HorizontalJobsAreReadBackResampledInMemoryAndSavedAgain) {
  TempFolder folder;
  const std::string path = folder.File("out.tif");
  auto pixel = [](int x, int y) { return Pattern(x, y, 24); };
  WriteTiff(folder.File("fixture.tif"), 31, 22, 24, pixel);
  ReplacementFile streamed = Streamed(path, folder.File("fixture.tif"));

  ResampleFixture f(20, 45, false);
  RasterImage picture;
  const StreamedResampleResult result =
      ResampleAfterStreamingJob(f.Job(), picture, streamed.ReadPath(), path);
  EXPECT_EQ(result.outcome, ResampleOutcome::kResampled);
  // finishMode 2: the picture carries the result under the destination's name, and the file is
  // left for the driver to save.
  EXPECT_EQ(result.finishMode, 2);
  EXPECT_TRUE(f.platform.messages().empty());
  EXPECT_EQ(picture.fileName, path);
  EXPECT_TRUE(FilesIn(folder.path()).empty());  // the driver saves the picture

  RasterImage inMemory = MakePicture(31, 22, 24, pixel);
  ASSERT_EQ(ResampleInMemoryHorizontal(f.Job(), inMemory), 0);
  ASSERT_EQ(picture.width, 20);
  ASSERT_EQ(picture.height, 45);
  EXPECT_EQ(CountDifferences(picture, inMemory), 0);
}

// The failure kind, the message text id expected, and a piece of text the message must contain.
struct FileFailure {
  const char* name;
  int textId;
  const char* cause = "";
};
void PrintTo(const FileFailure& c, std::ostream* os) {
  *os << c.name;
}

class ResampleStreamingFailures : public ::testing::TestWithParam<FileFailure> {};

TEST_P(ResampleStreamingFailures, LeaveTheOriginalAndNoOtherFileBehind) {
  const FileFailure& c = GetParam();
  const std::string kind = c.name;
  TempFolder folder;
  const std::string source = folder.File("streamed.tif");
  WriteTiff(source, 40, 30, 24, [](int x, int y) { return Pattern(x, y, 24); });
  if (kind == "truncated_source") {
    // Cutting the file in half leaves rows that cannot be read.
    std::filesystem::resize_file(source, std::filesystem::file_size(source) / 2);
  }
  std::string destination = folder.File("out.tif");
  // A previous output at out.tif must survive every failure unchanged.
  std::ofstream(destination) << "the previous output";
  if (kind == "missing_folder") destination = folder.File("missing/out.tif");
  if (kind == "destination_is_a_folder") {
    destination = folder.File("folder.tif");
    std::filesystem::create_directory(destination);
  }
  // Snapshot of the folder, so the test can show that no file was added or removed.
  const std::vector<std::string> filesBefore = FilesIn(folder.path());

  // Three million pixels across (or down) is more than a picture may have.
  ResampleFixture f(70, 50, kind != "horizontal_huge_size");
  // 3e6 inches at 1 ppi asks for 3e6 pixels across.
  if (kind == "huge_size") f.geometry.actualWidth = 3e6;
  if (kind == "horizontal_huge_size") f.geometry.actualHeight = 3e6;
  // Vertical jobs call ResampleFileVertical directly, and 1 means failure. Horizontal jobs go
  // through ResampleAfterStreamingJob.
  if (f.settings.verticalInterlace) {
    EXPECT_EQ(ResampleFileVertical(f.Job(), source, destination), 1);
  } else {
    RasterImage picture;
    const StreamedResampleResult result =
        ResampleAfterStreamingJob(f.Job(), picture, source, destination);
    EXPECT_EQ(result.outcome, ResampleOutcome::kFailed);
    EXPECT_FALSE(picture.block());
  }
  ASSERT_EQ(f.platform.messages().size(), 1u);
  const platform::Message& m = f.platform.messages().back();
  EXPECT_EQ(m.textId, c.textId) << m.text;
  EXPECT_EQ(m.caption, "ERROR!");
  EXPECT_EQ(m.flags, platform::kErrorOk);
  // Id 153 names the source in a fixed sentence, while id 154 names the destination and the cause.
  if (c.textId == 153) {
    EXPECT_EQ(m.text, "Error processing file: " + source + "!");
  } else if (c.textId == 154) {
    // The name and why it could not be written.
    EXPECT_NE(m.text.find(destination), std::string::npos) << m.text;
    EXPECT_NE(m.text.find(c.cause), std::string::npos) << m.text;
  }
  EXPECT_EQ(FileBytes(folder.File("out.tif")), "the previous output");
  // The folder lists exactly the files it had before.
  EXPECT_EQ(FilesIn(folder.path()), filesBefore);
}

// Each cause is text the message for that case must contain.
INSTANTIATE_TEST_SUITE_P(
    Failures, ResampleStreamingFailures,
    ::testing::Values(FileFailure{"missing_folder", 154, "No such file or directory"},
                      FileFailure{"destination_is_a_folder", 154, "not a regular file"},
                      FileFailure{"truncated_source", 153},
                      FileFailure{"huge_size", 151},
                      FileFailure{"horizontal_huge_size", 151}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResampleAfterStreaming, AFileThatCannotBeOpenedIsNamed) {
  TempFolder folder;
  ResampleFixture f(10, 10, true);
  const std::string path = folder.File("gone.tif");
  RasterImage picture;
  // Source and destination are the same missing path. The message names it, and nothing is created
  // in the folder.
  const StreamedResampleResult result = ResampleAfterStreamingJob(f.Job(), picture, path, path);
  EXPECT_EQ(result.outcome, ResampleOutcome::kFailed);
  ASSERT_EQ(f.platform.messages().size(), 1u);
  EXPECT_EQ(f.platform.messages()[0].text, "Error processing file: " + path + "!");
  EXPECT_TRUE(FilesIn(folder.path()).empty());
}

}  // namespace
}  // namespace vexa::core
