// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/job_driver.h"
#include "image/process_record.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/support/fixture_images.h"

namespace vexa::core {
namespace {

namespace fs = std::filesystem;
using image::PackedColour;
using image::PackRgb;
using image::RasterImage;
using platform::Button;
using platform::Cancelled;
using platform::ChoiceAnswer;
using platform::FileAnswer;
using testing::TempFolder;

// The Process command of a 2D mode: the common start, then core's 2D path.
int Process(JobRequest& request) {
  // StartJob fills the geometry or refuses; Process2D runs only when it returns 0, so a refusal or
  // cancel never reaches the 2D path.
  JobGeometry geometry;
  if (StartJob(request, geometry) != 0) return 1;
  return Process2D(request, geometry);
}

// Components are x × 3, y × 3 and 40 + image × 80. For 20 × 10 inputs the first two stay at or
// below 57 and 27, and the third is 40 for image 0 and 120 for image 1.
PackedColour InputPixel(int image, int x, int y) {
  return PackRgb(static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y * 3),
                 static_cast<std::uint8_t>(40 + image * 80));
}

// kUnreadable writes a .tif holding only text; kSeparator adds a row named "*separator" with no
// file behind it.
enum class Kind { kRgbTiff, kCmykTiff, kRgbBmp, kRgbJpeg, kProgressiveJpeg, kUnreadable, kSeparator };

// Runs whole Process commands against a scripted person. The job is 2 × 1 in
// at 10 lpi; inputs of 20 × 10 give each image exactly the pixels it needs.
class JobDriver : public ::testing::Test {
 protected:
  // Saving and printing are off, so no file or print step runs unless a test turns it on; 10 lpi
  // over 2 × 1 in keeps pictures tiny.
  void SetUp() override {
    ApplyDefaults(settings_);
    settings_.productMode = kModeLenticular;  // the defaults are a 3D mode
    settings_.lineScreen = settings_.lineScreenY = 10;
    settings_.outputWidth = 2;
    settings_.outputHeight = 1;
    settings_.saveAfterProcessing = 0;
    settings_.printAfterProcessing = 0;
  }

  void Add(Kind kind, int width = 20, int height = 10) {
    // The new row's index names its file and colours its pixels, so each added input is distinct.
    const int i = static_cast<int>(rows_.size());
    auto pixel = [i](int x, int y) { return InputPixel(i, x, y); };
    std::string name;
    switch (kind) {
      case Kind::kRgbTiff:
        name = folder_.File("in" + std::to_string(i) + ".tif");
        testing::WriteRgbTiff(name, width, height, pixel);
        break;
      case Kind::kCmykTiff:
        name = folder_.File("in" + std::to_string(i) + ".tif");
        testing::WriteCmykTiff(name, width, height, [](int x, int y) {
          // Every pixel packs x, y << 8, 100 << 16 and 20 << 24, so all CMYK inputs written here
          // are identical.
          return static_cast<std::uint32_t>(x | (y << 8) | (100 << 16) | (20 << 24));
        });
        break;
      case Kind::kRgbBmp:
        name = folder_.File("in" + std::to_string(i) + ".bmp");
        testing::WriteRgbBmp(name, width, height, pixel);
        break;
      case Kind::kRgbJpeg:
      case Kind::kProgressiveJpeg: {
        name = folder_.File("in" + std::to_string(i) + ".jpg");
        testing::JpegKind jpeg;
        jpeg.progressive = kind == Kind::kProgressiveJpeg;
        testing::WriteJpeg(name, width, height, jpeg, pixel);
        break;
      }
      case Kind::kUnreadable:
        name = folder_.File("in" + std::to_string(i) + ".tif");
        // The temporary stream writes the text and closes at the end of the statement, before any
        // job runs.
        std::ofstream(name) << "no picture in here";
        break;
      case Kind::kSeparator:
        name = "*separator";
        break;
    }
    RasterImage row;
    row.fileName = name;
    rows_.push_back(std::move(row));
  }

  int Run(EngineChoice engine = EngineChoice::kMemory) {
    // Built fresh on each call from fixture members. Tests read settings_.boost and result_
    // afterwards and see them changed by the run, so the request works on these members.
    JobRequest request{settings_, rows_, selected_, platform_, plugins_, dialogs_, result_};
    request.engine = engine;
    // Counts print calls and records how many images the result held when it was printed.
    request.print = [this](JobResult& printed) {
      ++prints_;
      printedCount_ = printed.count;
    };
    return Process(request);
  }

  // File names in the temp folder, compared before and after a run to show nothing was written or
  // left behind.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Dialog ids of the choice dialogs shown, in the order they were asked.
  std::vector<int> ChoiceIds() const {
    std::vector<int> ids;
    for (const auto& c : platform_.choices()) ids.push_back(c.dialogId);
    return ids;
  }

  TempFolder folder_;
  platform::ScriptedPlatform platform_;
  image::FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
  PlatformJobDialogs dialogs_{platform_, platform::Owner{}, true};
  ProcessSettings settings_{};
  std::vector<RasterImage> rows_;
  int selected_ = 0;
  JobResult result_;
  int prints_ = 0;
  // -1 shows that the print callback never ran.
  int printedCount_ = -1;
};

TEST_F(JobDriver, CancelInProcessSetupProcessesNothing) {
  Add(Kind::kRgbTiff);
  Add(Kind::kRgbTiff);
  settings_.saveAfterProcessing = 1;
  const std::set<std::string> before = Files();
  platform_.Answer(ChoiceAnswer{1});  // "Ca&ncel"

  // Only the setup dialog appears; no progress, file question or message follows, the result stays
  // empty and no file is added.
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(ChoiceIds(), std::vector<int>{kProcessSetupDialog});
  EXPECT_TRUE(platform_.progress().empty());
  EXPECT_TRUE(platform_.fileRequests().empty());
  EXPECT_TRUE(platform_.messages().empty());
  EXPECT_EQ(result_.count, 0);
  EXPECT_FALSE(result_.picture.block());
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(settings_.boost, 1);
}

struct RefusalCase {
  const char* name;
  std::vector<Kind> rows;
  int textId;
  int selectedRow;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class JobDriverRefusals : public JobDriver, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(JobDriverRefusals, ReportOnceSelectTheRowAndAskNothing) {
  const RefusalCase& c = GetParam();
  for (Kind kind : c.rows) Add(kind);
  settings_.boost = 5;  // every job starts from no enhancement

  EXPECT_EQ(Run(), 1);
  // The boost is back at 1 even though the job was refused.
  EXPECT_EQ(settings_.boost, 1);
  ASSERT_EQ(platform_.messages().size(), 1u);
  const platform::Message& shown = platform_.messages()[0];
  EXPECT_EQ(shown.textId, c.textId);
  EXPECT_EQ(shown.caption, "ERROR!");
  // Every refusal is shown as an error with a single OK button.
  EXPECT_EQ(shown.flags, platform::kErrorOk);
  if (c.textId != 158) {  // the others name the row's file
    EXPECT_NE(shown.text.find(rows_[static_cast<std::size_t>(c.selectedRow)].fileName),
              std::string::npos);
  }
  // The offending row is selected in the list.
  EXPECT_EQ(platform_.selectedRows(), std::vector<int>{c.selectedRow});
  // The refusal comes before the setup dialog and before any progress window.
  EXPECT_TRUE(platform_.choices().empty());
  EXPECT_TRUE(platform_.progress().empty());
  EXPECT_EQ(result_.count, 0);
}

// The selected row is the first that breaks the rule, consistent with comparing each row's model
// with row 0: CMYK, CMYK, RGB selects row 2, and so does RGB, RGB, CMYK, RGB. In
// unreadable_after_mixed, row 2's 155 is reported even though row 1 already differs in colour
// model.
INSTANTIATE_TEST_SUITE_P(
    ListCheck, JobDriverRefusals,
    ::testing::Values(
        RefusalCase{"rgb_then_cmyk", {Kind::kRgbTiff, Kind::kCmykTiff}, 158, 1},
        RefusalCase{"cmyk_then_rgb", {Kind::kCmykTiff, Kind::kRgbTiff}, 158, 1},
        RefusalCase{"later_first_rgb", {Kind::kCmykTiff, Kind::kCmykTiff, Kind::kRgbTiff}, 158, 2},
        RefusalCase{"later_first_cmyk",
                    {Kind::kRgbTiff, Kind::kRgbTiff, Kind::kCmykTiff, Kind::kRgbTiff},
                    158,
                    2},
        RefusalCase{"unreadable_row", {Kind::kRgbTiff, Kind::kUnreadable, Kind::kRgbTiff}, 155, 1},
        // Rows are checked one by one before the colour models are compared.
        RefusalCase{
            "unreadable_after_mixed", {Kind::kRgbTiff, Kind::kCmykTiff, Kind::kUnreadable}, 155, 2},
        RefusalCase{"separator_in_2d", {Kind::kRgbTiff, Kind::kSeparator, Kind::kRgbTiff}, 208, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Settings a job cannot be made with, whatever their source (a project,
// USER.cfg, the command line): each is refused with a message naming its
// cause, before any progress window or file.
struct SizeRefusalCase {
  const char* name;
  int images;
  // Line screen and output size, as handed to the settings.
  double lineScreen, width, height;
  bool resample;
  double resamplePpi;
  int textId;
  // A fragment the message text must contain.
  const char* says;
};
void PrintTo(const SizeRefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class JobDriverSizeRefusals : public JobDriver,
                              public ::testing::WithParamInterface<SizeRefusalCase> {};

TEST_P(JobDriverSizeRefusals, NameTheirCauseAndWriteNothing) {
  const SizeRefusalCase& c = GetParam();
  for (int i = 0; i < c.images; ++i) Add(Kind::kRgbTiff);
  settings_.lineScreen = settings_.lineScreenY = c.lineScreen;
  settings_.outputWidth = c.width;
  settings_.outputHeight = c.height;
  settings_.ignoreAspect = 1;  // the sizes as given, not fitted to the inputs
  settings_.saveAfterProcessing = 1;
  settings_.resampleOutput = c.resample;
  settings_.resamplePpi = c.resamplePpi;
  // Answers are queued for the setup dialog and for a resample warning, in case one is shown
  // before the refusal.
  platform_.Answer(ChoiceAnswer{0});
  platform_.Answer(Button::kYes);  // a resample warning, where one comes first
  const std::set<std::string> before = Files();

  EXPECT_EQ(Run(EngineChoice::kAuto), 1);
  ASSERT_FALSE(platform_.messages().empty());
  // The last message is checked, because a resample warning may come before the refusal.
  const platform::Message& shown = platform_.messages().back();
  EXPECT_EQ(shown.textId, c.textId);
  EXPECT_EQ(shown.caption, "Image Size Error!");
  EXPECT_NE(shown.text.find(c.says), std::string::npos) << shown.text;
  EXPECT_TRUE(platform_.progress().empty());
  EXPECT_TRUE(platform_.fileRequests().empty());
  EXPECT_EQ(result_.count, 0);
  EXPECT_EQ(Files(), before);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// With 2 images at 10 lpi a job has 20 pixels per inch: 1e12 in wide gives 20000000000000 × 20 and
// 60000 in gives 1200000 × 20. A NaN resample resolution fails the greater-than-zero check with
// 269, while 1e300 and 1e-9 pass it and fail with 270 on the size they would give.
INSTANTIATE_TEST_SUITE_P(
    Settings, JobDriverSizeRefusals,
    ::testing::Values(
        SizeRefusalCase{"no_images", 0, 10, 2, 1, false, 300, 264, "no images"},
        SizeRefusalCase{"zero_line_screen", 2, 0, 2, 1, false, 300, 265, "line screen"},
        SizeRefusalCase{"nan_line_screen", 2, kNaN, 2, 1, false, 300, 265, "line screen"},
        SizeRefusalCase{"zero_width", 2, 10, 0, 1, false, 300, 266, "width and height"},
        SizeRefusalCase{"negative_height", 2, 10, 2, -1, false, 300, 266, "width and height"},
        // 0.04 in at 20 pixels per inch is one pixel: less than a 2-image lenticule.
        SizeRefusalCase{"below_one_lenticule", 2, 10, 0.04, 1, false, 300, 267, "one lenticule"},
        SizeRefusalCase{"absurd_width", 2, 10, 1e12, 1, false, 300, 268,
                        "20000000000000 x 20 pixels"},
        // A row of 1,200,000 pixels is more than any picture row can hold.
        SizeRefusalCase{"wider_than_a_row", 2, 10, 60000, 1, false, 300, 268,
                        "1200000 x 20 pixels"},
        SizeRefusalCase{"infinite_height", 2, 10, 2, HUGE_VAL, false, 300, 268, "too large"},
        SizeRefusalCase{"absurd_line_screen", 2, 1e300, 2, 1, false, 300, 268, "too large"},
        SizeRefusalCase{"zero_resample_resolution", 2, 10, 2, 1, true, 0, 269, "not 0!"},
        SizeRefusalCase{"negative_resample_resolution", 2, 10, 2, 1, true, -300, 269, "not -300!"},
        SizeRefusalCase{"absurd_resample_resolution", 2, 10, 2, 1, true, 1e300, 270,
                        "resampled at 1e+300"},
        SizeRefusalCase{"resampled_below_one_pixel", 2, 10, 2, 1, true, 1e-9, 270,
                        "less than one pixel"},
        SizeRefusalCase{"nan_resample_resolution", 2, 10, 2, 1, true, kNaN, 269,
                        "greater than zero"}),
    [](const auto& info) { return std::string(info.param.name); });

// A side past 32,767 pixels is an ordinary job: 1,700 in at 20 pixels per
// inch is 34,000 columns, made by both families.
class JobDriverWide : public JobDriver, public ::testing::WithParamInterface<EngineChoice> {};

// 1700 in at 20 pixels per inch is 34,000 columns, and 0.5 in gives 10 rows.
TEST_P(JobDriverWide, SidesBeyondSixteenBitsAreMade) {
  Add(Kind::kRgbTiff);
  Add(Kind::kRgbTiff);
  settings_.outputWidth = 1700;
  settings_.outputHeight = 0.5;
  settings_.ignoreAspect = 1;
  const std::string out = folder_.File("wide.tif");
  platform_.Answer(ChoiceAnswer{0});
  // Built here instead of through Run, so the engine and the output file name can be set.
  JobRequest request{settings_, rows_, selected_, platform_, plugins_, dialogs_, result_};
  request.engine = GetParam();
  request.outputName = out;
  // On failure the first message's text is printed.
  ASSERT_EQ(Process(request), 0) << (platform_.messages().empty() ? ""
                                                                  : platform_.messages()[0].text);
  EXPECT_EQ(result_.geometry.OutputWidth(), 34000);
  EXPECT_EQ(result_.geometry.OutputHeight(), 10);
  RasterImage written;
  written.fileName = out;
  ASSERT_EQ(written.OpenStream(plugins_), 0);
  ASSERT_EQ(written.width, 34000);
  // Row 9 is the last of the 10 rows.
  ASSERT_EQ(written.AdvanceToRow(9), 0);
  // The last column is image 1's last source column (19, scaled from 17,000).
  EXPECT_EQ(written.PixelInRow(33999), InputPixel(1, 19, 9));
}

INSTANTIATE_TEST_SUITE_P(Engines, JobDriverWide,
                         ::testing::Values(EngineChoice::kMemory, EngineChoice::kStream),
                         [](const auto& info) {
                           // Names the instances so the two engines read as in_memory and
                           // streaming.
                           return std::string(info.param == EngineChoice::kMemory ? "in_memory"
                                                                                  : "streaming");
                         });

// Colour separations leave as one grey file per channel whichever family
// makes the picture, and the two families write the same bytes.
struct SeparationCase {
  const char* name;
  Kind kind;
  bool invert;  // "Invert CMYK Separations": CMYK channels as stored
  // Channel file suffixes in the order the files are written.
  std::vector<std::string> suffixes;
  int checkedChannel;  // its value at column 0 comes from source row y (magenta or green)
  bool checkedInverted;
};
void PrintTo(const SeparationCase& c, std::ostream* os) {
  *os << c.name;
}

class JobDriverSeparations : public JobDriver,
                             public ::testing::WithParamInterface<SeparationCase> {};

// Reads a whole file as bytes. A file that cannot be opened yields an empty string, which the test
// rejects before comparing.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_P(JobDriverSeparations, BothFamiliesWriteTheSameChannelFiles) {
  const SeparationCase& c = GetParam();
  Add(c.kind);
  Add(c.kind);
  settings_.colourSeparations = 1;
  settings_.invertSeparations = c.invert;
  settings_.alignmentMarks = 1;  // margins and marks go through the split too
  settings_.markLeft = 0;
  settings_.markRight = settings_.markTop = settings_.markBottom = 8;
  std::map<EngineChoice, std::vector<std::string>> written;
  for (EngineChoice engine : {EngineChoice::kMemory, EngineChoice::kStream}) {
    const std::string base =
        folder_.File(engine == EngineChoice::kMemory ? "memory.tif" : "stream.tif");
    // The result is reset before each engine, so its files list holds only that run's names.
    result_ = JobResult{};
    // Each run shows its own setup dialog and needs its own answer.
    platform_.Answer(ChoiceAnswer{0});
    JobRequest request{settings_, rows_, selected_, platform_, plugins_, dialogs_, result_};
    request.engine = engine;
    request.outputName = base;
    ASSERT_EQ(Process(request), 0)
        << (platform_.messages().empty() ? "" : platform_.messages()[0].text);
    // Only the in-memory run keeps a picture in the result.
    EXPECT_EQ(static_cast<bool>(result_.picture.block()), engine == EngineChoice::kMemory);
    EXPECT_FALSE(fs::exists(base)) << "no composite file beside the channels";
    std::vector<std::string> expected;
    for (const std::string& suffix : c.suffixes) {
      // Each channel name swaps the base's ".tif" for the suffix plus ".tif": memory.tif becomes
      // memory-r.tif, memory-g.tif and memory-b.tif.
      expected.push_back(base.substr(0, base.size() - 4) + suffix + ".tif");
    }
    EXPECT_EQ(result_.files, expected);
    written[engine] = expected;
  }
  EXPECT_TRUE(platform_.messages().empty());
  for (std::size_t i = 0; i < c.suffixes.size(); ++i) {
    const std::string memory = Bytes(written[EngineChoice::kMemory][i]);
    ASSERT_FALSE(memory.empty()) << c.suffixes[i];
    // Equal strings mean the two engines wrote identical bytes for that channel.
    EXPECT_TRUE(memory == Bytes(written[EngineChoice::kStream][i])) << c.suffixes[i];
  }
  // The 40 × 20 content lies right of a 5-pixel mark margin; column 5 is
  // image 0's source column 0, row y its source row y × 9 ÷ 19.
  RasterImage channel;
  // Read from the streamed run's files; the byte check above makes the in-memory ones the same.
  channel.fileName = written[EngineChoice::kStream][static_cast<std::size_t>(c.checkedChannel)];
  ASSERT_EQ(channel.OpenStream(plugins_), 0);
  // 40 content columns plus the 5-pixel margin give 45; the picture has 20 rows.
  ASSERT_EQ(channel.width, 45);
  ASSERT_EQ(channel.height, 20);
  for (int y = 0; y < 20; y += 7) {
    ASSERT_EQ(channel.AdvanceToRow(y), 0);
    // The rows checked are 0, 7 and 14, which map to source rows 0, 3 and 6.
    const int source = y * 9 / 19;
    // RGB inputs store y × 3 in this channel, InputPixel's second component; the CMYK fixture
    // stores y itself.
    const int stored = c.kind == Kind::kRgbTiff ? source * 3 : source;
    // The channel value is the pixel's low byte; an inverted case expects 255 minus the stored
    // value, so CMYK source row 3 reads 252.
    EXPECT_EQ(static_cast<int>(channel.PixelInRow(5) & 0xFF),
              c.checkedInverted ? 255 - stored : stored)
        << y;
  }
}

// Index 1 is -g for RGB and -m for CMYK. CMYK channels come out inverted unless the option asks
// for them as stored, and RGB channels are never inverted.
INSTANTIATE_TEST_SUITE_P(
    Models, JobDriverSeparations,
    ::testing::Values(
        SeparationCase{"rgb", Kind::kRgbTiff, false, {"-r", "-g", "-b"}, 1, false},
        // The option inverts nothing in RGB pictures.
        SeparationCase{"rgb_option_on", Kind::kRgbTiff, true, {"-r", "-g", "-b"}, 1, false},
        SeparationCase{"cmyk_inverted", Kind::kCmykTiff, false, {"-y", "-m", "-c", "-k"}, 1, true},
        SeparationCase{
            "cmyk_as_stored", Kind::kCmykTiff, true, {"-y", "-m", "-c", "-k"}, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobDriver, AnAbortedSeparationStreamLeavesNoChannelFile) {
  Add(Kind::kCmykTiff);
  Add(Kind::kCmykTiff);
  settings_.colourSeparations = 1;
  const std::set<std::string> before = Files();
  platform_.Answer(ChoiceAnswer{0});
  // The streamed file is asked for before processing starts, and the Yes answers the abort
  // question raised on the third pump.
  platform_.Answer(FileAnswer{{folder_.File("out.tif")}});
  platform_.Answer(Button::kYes);
  platform_.OnPump([this](int pump) {
    if (pump == 3) platform_.RaiseAbort();
  });

  EXPECT_EQ(Run(EngineChoice::kStream), 1);
  ASSERT_FALSE(platform_.messages().empty());
  EXPECT_EQ(platform_.messages().back().caption, "Abort!!!");
  EXPECT_EQ(platform_.fileRequests().size(), 1u);  // the channel names come from one question
  // No channel file, whole or partial, is left in the folder.
  EXPECT_EQ(Files(), before);
  EXPECT_TRUE(result_.files.empty());
}

TEST_F(JobDriver, SeparatorsWithoutEnhancementRunTheSeparatedMember) {
  Add(Kind::kRgbTiff);
  Add(Kind::kRgbTiff);
  settings_.useSeparators = 1;
  settings_.separatorRatio = 2;
  settings_.separatorColourRgb = 0x123456;
  platform_.Answer(ChoiceAnswer{0});

  ASSERT_EQ(Run(), 0);
  // With separators on, the boost becomes 3 for ratio 2 without an enhancement question.
  EXPECT_EQ(ChoiceIds(), std::vector<int>{kProcessSetupDialog});  // no enhancement question
  EXPECT_EQ(settings_.boost, 3);
  // 2 images × 3 strips per lenticule at 20 lenticules: 120 × 60.
  EXPECT_EQ(result_.geometry.contentWidth, 120);
  EXPECT_EQ(result_.geometry.contentHeight, 60);
  ASSERT_TRUE(result_.picture.block());
  result_.picture.Lock();
  ASSERT_EQ(result_.picture.width, 120);
  // Under every lenticule: image 0, image 0, separator, image 1, image 1, separator.
  for (int x = 0; x < 120; ++x) {
    // Columns 2, 5, 8 and so on are separators.
    const bool separator = x % 3 == 2;
    for (int y = 0; y < 60; y += 13) {
      const PackedColour got = result_.picture.PixelAt(x, y);
      if (separator) {
        EXPECT_EQ(got, 0x123456u) << x << "," << y;
      } else {
        EXPECT_NE(got, 0x123456u) << x << "," << y;
        // The third component shows the source image: 40 for image 0 in columns 0 and 1 of each
        // six, 120 for image 1 in columns 3 and 4.
        EXPECT_EQ(got >> 16, 40u + (x % 6 < 3 ? 0u : 80u)) << x << "," << y;
      }
    }
  }
  // Unlocked once all reads are done.
  result_.picture.Unlock();
  EXPECT_EQ(result_.count, 2);
}

TEST_F(JobDriver, ResampleWarningAnsweredNoReopensTheSetup) {
  Add(Kind::kRgbTiff);
  Add(Kind::kRgbTiff);
  settings_.resampleOutput = 1;
  settings_.resamplePpi = 15;  // below N × 10 = 20
  // Setup, No to the warning, setup again, then Yes: four answers in the order they are asked.
  platform_.Answer(ChoiceAnswer{0});
  platform_.Answer(Button::kNo);
  platform_.Answer(ChoiceAnswer{0});
  platform_.Answer(Button::kYes);

  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(ChoiceIds(), (std::vector<int>{kProcessSetupDialog, kProcessSetupDialog}));
  ASSERT_EQ(platform_.messages().size(), 2u);
  for (const platform::Message& warning : platform_.messages()) {
    EXPECT_EQ(warning.caption, "Resample Warning!");
    EXPECT_EQ(warning.flags, platform::kExclamationYesNo);
    EXPECT_NE(warning.text.find("Minimum recommended resample DPI is 20."), std::string::npos);
  }
  // Resampled to 15 pixels per inch: 30 × 15.
  ASSERT_TRUE(result_.picture.block());
  // 2 in × 15 pixels per inch gives 30 columns, and 1 in gives 15 rows.
  EXPECT_EQ(result_.picture.width, 30);
  EXPECT_EQ(result_.picture.height, 15);
  // Every queued answer was used.
  EXPECT_EQ(platform_.pendingAnswers(), 0u);
}

TEST_F(JobDriver, ResampleWarningAnsweredNoThenCancelStops) {
  Add(Kind::kRgbTiff);
  Add(Kind::kRgbTiff);
  settings_.resampleOutput = 1;
  settings_.resamplePpi = 15;
  platform_.Answer(ChoiceAnswer{0});
  platform_.Answer(Button::kNo);
  // The reopened setup is cancelled, so the job ends with 1 after a single warning and no progress
  // window.
  platform_.Answer(ChoiceAnswer{1});

  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(platform_.messages().size(), 1u);
  EXPECT_TRUE(platform_.progress().empty());
  EXPECT_EQ(result_.count, 0);
}

struct MemoryCase {
  const char* name;
  Kind kind;
  int width, height;
  bool vertical, separators, blend;
  bool inMemory;
};
void PrintTo(const MemoryCase& c, std::ostream* os) {
  *os << c.name;
}

class JobDriverMemoryTest : public JobDriver, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(JobDriverMemoryTest, HoldsInMemoryOnlyWhenThatNeedsLess) {
  const MemoryCase& c = GetParam();
  Add(c.kind, c.width, c.height);
  Add(c.kind, c.width, c.height);
  // Headers are read first so HoldInMemory has each input's size and format.
  for (RasterImage& row : rows_) ASSERT_EQ(row.ReadHeader(plugins_), 0);
  settings_.verticalInterlace = c.vertical;
  settings_.useSeparators = c.separators;
  settings_.separatorBlend = c.blend;
  JobGeometry g;
  DeriveGeometry(settings_, 2, 1, g);
  DeriveMargins(settings_, g);
  ASSERT_EQ(g.OutputWidth() * g.OutputHeight(), 800);  // 2400 bytes of output
  // By the rule below, two 40 × 20 BMPs need 2 × 2400 bytes streamed and 2400 + 2400 in memory,
  // which are equal, so the job streams. At 40 × 21, streaming needs 5040 against 4920, so the job
  // stays in memory.
  EXPECT_EQ(HoldInMemory(settings_, g, rows_, plugins_), c.inMemory);
}

// Streamed, a TIFF or a single-scan JPEG needs one row and any other file its
// whole picture (a progressive JPEG's coefficients are held whole); in memory,
// the output plus the largest input. Equal needs stream.
INSTANTIATE_TEST_SUITE_P(
    Needs, JobDriverMemoryTest,
    ::testing::Values(
        MemoryCase{"tiff_streams", Kind::kRgbTiff, 20, 10, true, false, false, false},
        MemoryCase{"small_bmp_job_in_memory", Kind::kRgbBmp, 80, 40, true, false, false, true},
        MemoryCase{"jpeg_streams", Kind::kRgbJpeg, 80, 40, true, false, false, false},
        MemoryCase{"progressive_jpeg_in_memory", Kind::kProgressiveJpeg, 80, 40, true, false, false,
                   true},
        MemoryCase{"equal_needs_stream", Kind::kRgbBmp, 40, 20, true, false, false, false},
        MemoryCase{"one_row_more_in_memory", Kind::kRgbBmp, 40, 21, true, false, false, true},
        MemoryCase{"horizontal_blended_separators", Kind::kRgbTiff, 20, 10, false, true, true,
                   true},
        MemoryCase{"horizontal_fixed_separators", Kind::kRgbTiff, 20, 10, false, true, false,
                   false},
        MemoryCase{"vertical_blended_separators", Kind::kRgbTiff, 20, 10, true, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobDriver, ATiffJobStreamsToTheFileItAsksFor) {
  Add(Kind::kRgbTiff);
  Add(Kind::kRgbTiff);
  const std::string out = folder_.File("streamed.tif");
  platform_.Answer(ChoiceAnswer{0});
  // The streamed file is asked for before the job runs, and the record is written into it.
  platform_.Answer(FileAnswer{{out}});

  ASSERT_EQ(Run(EngineChoice::kAuto), 0);
  EXPECT_EQ(platform_.fileRequests().size(), 1u);
  EXPECT_FALSE(result_.picture.block());
  EXPECT_EQ(result_.fileName, out);
  EXPECT_EQ(result_.count, 2);
  EXPECT_FALSE(result_.saveEnabled);  // the file already is the result
  std::string record;
  ASSERT_EQ(image::ReadRecordText(out, record), 0);
  EXPECT_EQ(record, "FINAL: IMAGES=2 BOOST=1 LPI=10 X=2inch Y=1inch LPI=10 VERT SEP=0");
}

TEST_F(JobDriver, ASmallBmpJobStaysInMemory) {
  Add(Kind::kRgbBmp, 80, 40);
  Add(Kind::kRgbBmp, 80, 40);
  platform_.Answer(ChoiceAnswer{0});
  platform_.Answer(ChoiceAnswer{0});  // "No Boost"

  ASSERT_EQ(Run(EngineChoice::kAuto), 0);
  // A job held in memory asks the enhancement question after the setup.
  EXPECT_EQ(ChoiceIds(), (std::vector<int>{kProcessSetupDialog, kEnhancementDialog}));
  EXPECT_EQ(settings_.boost, 1);
  ASSERT_TRUE(result_.picture.block());
  // 2 × 1 in at 20 pixels per inch across and 20 down gives 40 × 20.
  EXPECT_EQ(result_.picture.width, 40);
  EXPECT_EQ(result_.picture.height, 20);
  EXPECT_TRUE(platform_.fileRequests().empty());  // saving after processing is off
  EXPECT_TRUE(result_.saveEnabled);
  EXPECT_TRUE(result_.fileName.empty());
}

TEST_F(JobDriver, SaveAfterProcessingAsksAndWritesTheRecord) {
  Add(Kind::kRgbTiff);
  Add(Kind::kRgbTiff);
  settings_.saveAfterProcessing = 1;
  const std::string out = folder_.File("result.tif");
  platform_.Answer(ChoiceAnswer{0});
  platform_.Answer(FileAnswer{{out}});

  ASSERT_EQ(Run(), 0);
  ASSERT_EQ(platform_.fileRequests().size(), 1u);
  EXPECT_EQ(result_.fileName, out);
  EXPECT_TRUE(result_.saveEnabled);
  EXPECT_TRUE(result_.printEnabled);
  std::string record;
  ASSERT_EQ(image::ReadRecordText(out, record), 0);
  // Saved after processing, the record carries SEP=2 where the streamed job's carries SEP=0.
  EXPECT_EQ(record, "FINAL: IMAGES=2 BOOST=1 LPI=10 X=2inch Y=1inch LPI=10 VERT SEP=2");

  // The file holds the picture the result keeps.
  RasterImage back;
  back.fileName = out;
  ASSERT_EQ(back.OpenStream(plugins_), 0);
  ASSERT_EQ(back.width, 40);
  ASSERT_EQ(back.height, 20);
  result_.picture.Lock();
  int differing = 0;
  for (int y = 0; y < 20; ++y) {
    ASSERT_EQ(back.AdvanceToRow(y), 0);
    // Every pixel of the saved file is compared with the picture the result still holds.
    for (int x = 0; x < 40; ++x) differing += back.PixelInRow(x) != result_.picture.PixelAt(x, y);
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(JobDriver, ACancelledSaveStillLeavesTheResult) {
  Add(Kind::kRgbTiff);
  Add(Kind::kRgbTiff);
  settings_.saveAfterProcessing = 1;
  const std::set<std::string> before = Files();
  platform_.Answer(ChoiceAnswer{0});
  // The save question is cancelled; the run still returns 0 and keeps its picture with saving
  // still enabled.
  platform_.Answer(Cancelled{});

  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(platform_.fileRequests().size(), 1u);
  EXPECT_TRUE(platform_.messages().empty());
  EXPECT_EQ(result_.count, 2);
  EXPECT_TRUE(result_.fileName.empty());
  EXPECT_TRUE(result_.saveEnabled);
  EXPECT_EQ(Files(), before);
}

struct PrintCase {
  const char* name;
  Kind kind;
  bool colourSeparations;
  bool printAfter;
  bool printEnabled;
  int prints;
};
void PrintTo(const PrintCase& c, std::ostream* os) {
  *os << c.name;
}

class JobDriverPrint : public JobDriver, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(JobDriverPrint, PrintsOnlyRgbResultsWithoutSeparations) {
  const PrintCase& c = GetParam();
  Add(c.kind);
  Add(c.kind);
  settings_.colourSeparations = c.colourSeparations;
  settings_.printAfterProcessing = c.printAfter;
  platform_.Answer(ChoiceAnswer{0});

  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(result_.count, 2);
  EXPECT_EQ(result_.printEnabled, c.printEnabled);
  EXPECT_EQ(prints_, c.prints);
  if (c.prints) {
    EXPECT_EQ(printedCount_, 2);  // the finished result is what prints
  }
}

// Printing stays off for CMYK results and for separations, even when print after processing is on.
INSTANTIATE_TEST_SUITE_P(
    Finish, JobDriverPrint,
    ::testing::Values(PrintCase{"rgb_print_after", Kind::kRgbTiff, false, true, true, 1},
                      PrintCase{"rgb_no_print_after", Kind::kRgbTiff, false, false, true, 0},
                      PrintCase{"cmyk_print_after", Kind::kCmykTiff, false, true, false, 0},
                      PrintCase{"rgb_separations", Kind::kRgbTiff, true, true, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class JobDriverAbort : public JobDriver, public ::testing::WithParamInterface<EngineChoice> {};

TEST_P(JobDriverAbort, AbortAnsweredYesLeavesNoResultAndNoFile) {
  Add(Kind::kRgbTiff);
  Add(Kind::kRgbTiff);
  settings_.saveAfterProcessing = 1;
  result_.count = 7;  // a previous job's result is not brought back
  const std::set<std::string> before = Files();
  platform_.Answer(ChoiceAnswer{0});
  // Only the streamed run asks for its file before processing, so only it needs a file answer; the
  // Yes answers the abort question.
  if (GetParam() == EngineChoice::kStream) platform_.Answer(FileAnswer{{folder_.File("out.tif")}});
  platform_.Answer(Button::kYes);
  platform_.OnPump([this](int pump) {
    // The abort is raised on the third pump, part way through the job.
    if (pump == 3) platform_.RaiseAbort();
  });

  EXPECT_EQ(Run(GetParam()), 1);
  ASSERT_FALSE(platform_.messages().empty());
  EXPECT_EQ(platform_.messages().back().caption, "Abort!!!");
  EXPECT_EQ(result_.count, 0);
  EXPECT_FALSE(result_.picture.block());
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(prints_, 0);
  EXPECT_EQ(platform_.pendingAnswers(), 0u);
  // Every input row has released its pixels after the abort.
  for (const RasterImage& row : rows_) EXPECT_FALSE(row.block());
}

INSTANTIATE_TEST_SUITE_P(Engines, JobDriverAbort,
                         ::testing::Values(EngineChoice::kMemory, EngineChoice::kStream),
                         [](const auto& info) {
                           return std::string(info.param == EngineChoice::kMemory ? "in_memory"
                                                                                  : "streaming");
                         });

}  // namespace
}  // namespace vexa::core
