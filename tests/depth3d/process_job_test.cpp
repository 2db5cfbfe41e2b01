// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/process_job.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tiffio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/job_dialogs.h"
#include "depth3d/geometry_3d.h"
#include "depth3d/job_3d.h"
#include "depth3d/prepare_layers.h"
#include "depth3d/view_engine.h"
#include "depth3d/view_files.h"
#include "image/format_plugins.h"
#include "image/process_record.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/depth3d/layer_files.h"

namespace vexa::depth3d {
namespace {

namespace fs = std::filesystem;
using image::PackedColour;
using image::RasterImage;
using testing::TempFolder;

constexpr PackedColour kKey = 0x00FF00;

PackedColour Gradient(int x, int y, PackedColour base) {
  return base | static_cast<PackedColour>((5 * x) & 0xFF) |
         static_cast<PackedColour>((y * 7) & 0xFF) << 8;
}

// An output file as its readers see it.
struct Output {
  int width = 0, height = 0;
  std::vector<PackedColour> pixels;
  std::string record;
  float xResolution = 0, yResolution = 0;
};

Output ReadOutput(image::FormatPlugins& plugins, const std::string& path) {
  Output out;
  RasterImage file;
  file.fileName = path;
  if (file.OpenStream(plugins) != 0) return out;
  out.width = file.width;
  out.height = file.height;
  for (int y = 0; y < file.height; ++y) {
    if (file.AdvanceToRow(y) != 0) return Output{};
    for (int x = 0; x < file.width; ++x) out.pixels.push_back(file.PixelInRow(x));
  }
  image::ReadRecordText(path, out.record);
  if (TIFF* tif = TIFFOpen(path.c_str(), "r")) {
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &out.xResolution);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &out.yResolution);
    TIFFClose(tif);
  }
  return out;
}

// The setup as the person cancels it.
class CancelledSetup : public Dialogs3D {
 public:
  bool ConfirmSetup3D(Setup3D&) override { return false; }
};

// Whole Process commands in a 3D mode against a scripted person. The scene:
// two 3D images of 4 views at 20 lpi, 1 × 0.5 in: 160 ppi, 160 × 80 pixels.
class ProcessJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = core::ZeroSettings();
    core::ApplyDefaults(base_);
    base_.productMode = core::kModeLenticular | core::kMode3D;
    base_.lineScreen = base_.lineScreenY = 20;
    base_.viewCount = 4;
    base_.outputWidth = 1;
    base_.outputHeight = 0.5;
    base_.forwardSeparation = 0.1;
    base_.rearSeparation = 0.05;
    base_.saveAfterProcessing = 0;
    base_.printAfterProcessing = 0;
    base_.generateViewFiles = 0;
    base_.colourSeparations = 0;
    base_.resampleOutput = 0;
    base_.alignmentMarks = 0;
    base_.useSeparators = 0;
    base_.metricUnits = 0;
    settings_ = base_;

    testing::WriteRgbTiff(folder_.File("back.tif"), 60, 30,
                          [](int x, int y) { return Gradient(x, y, 0x200000); });
    testing::WriteRgbTiff(folder_.File("holes.tif"), 36, 18, [](int x, int y) {
      return (x / 3 + y / 2) % 3 == 0 ? kKey : Gradient(x, y, 0x900000);
    });
    testing::WriteRgbTiff(folder_.File("mapped.tif"), 40, 20, [](int x, int y) {
      return (x + y) % 7 == 0 ? kKey : Gradient(x, y, 0x500000);
    });
    testing::WriteGreyTiff(folder_.File("mapped-depth.tif"), 40, 20,
                           [](int x, int y) { return (255 * x) / 39 ^ (y * 8); });
    testing::WriteRgbTiff(folder_.File("masked.tif"), 30, 15,
                          [](int x, int y) { return Gradient(x, y, 0xD00000); });
    testing::WriteGreyTiff(folder_.File("masked-mask.tif"), 30, 15,
                           [](int x, int y) { return (x / 2 + y) % 2 ? 255 : 0; });
    for (int f = 0; f < 3; ++f) {
      testing::WriteRgbTiff(folder_.File("frame" + std::to_string(f) + ".tif"), 40, 20,
                            [f](int x, int y) {
                              return (x + f) % 5 == 0 ? kKey : Gradient(x, y, (0x30u + f) << 16);
                            });
    }
  }

  RasterImage Layer(const std::string& name, std::uint32_t transparency, std::uint32_t depthMode,
                    int depth) {
    RasterImage row;
    row.fileName = folder_.File(name);
    row.transparencyMode = transparency;
    row.keyColour = kKey;
    row.depthMode = depthMode;
    row.depth = depth;
    row.depthEdited = 1;
    return row;
  }

  // Back to front: a picture, one with holes, a depth-mapped layer; then
  // an animation object of three frames over a masked layer.
  std::vector<RasterImage> Scene() {
    std::vector<RasterImage> rows;
    rows.push_back(Layer("back.tif", 3, 1, 0));
    rows.push_back(Layer("holes.tif", 3, 1, 400));
    rows.push_back(Layer("mapped.tif", 3, 2, 600));
    RasterImage separator;
    separator.fileName = "*** New 3D Image ***";
    rows.push_back(std::move(separator));
    rows.push_back(Layer("masked.tif", 1, 1, 200));
    RasterImage object;
    object.fileName = "/// 3D Animation Object";
    for (int f = 0; f < 3; ++f)
      object.children.push_back(Layer("frame" + std::to_string(f) + ".tif", 3, 1, 700));
    rows.push_back(std::move(object));
    return rows;
  }

  int Run(std::vector<RasterImage>& rows, core::EngineChoice engine, const std::string& out,
          Dialogs3D* dialogs3D = nullptr) {
    core::PlatformJobDialogs dialogs(platform_, {}, false);
    PlatformDialogs3D confirm(platform_, {});
    core::JobRequest request{settings_, rows, -1, platform_, plugins_, dialogs, result_};
    request.engine = engine;
    request.outputName = out;
    return ProcessJob(request, dialogs3D ? *dialogs3D : confirm);
  }

  std::vector<std::string> Names(const std::vector<RasterImage>& rows) {
    std::vector<std::string> names;
    for (const RasterImage& row : rows) {
      names.push_back(row.fileName);
      for (const RasterImage& frame : row.children) names.push_back(" " + frame.fileName);
    }
    return names;
  }

  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path()))
      names.insert(entry.path().filename().string());
    return names;
  }

  std::string Messages() const {
    std::string all;
    for (const platform::Message& m : platform_.messages()) all += m.caption + ": " + m.text + "\n";
    return all;
  }

  TempFolder folder_;
  platform::ScriptedPlatform platform_;
  image::FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
  core::ProcessSettings base_{}, settings_{};
  core::JobResult result_;
};

// Both engine families make the same file: the output held in memory and
// saved, or composed row by row into the file; whatever the boost, the
// optical focus, resampling or mark margins.
TEST_F(ProcessJobTest, BothFamiliesWriteTheSameFile) {
  struct Case {
    const char* what;
    void (*adjust)(core::ProcessSettings&);
    int enhancement;  // the level chosen when it is offered
    double ppi;       // the file's resolution: b × ppu
    const char* record;
  };
  const Case cases[] = {
      {"b = 1", [](core::ProcessSettings&) {}, 1, 160,
       "FINAL: IMAGES=4 BOOST=1 LPI=20 X=1inch Y=0.5inch LPI=20 VERT SEP=0"},
      {"b = 2, inverted focus", [](core::ProcessSettings& s) { s.invertOpticalFocus = 1; }, 2, 320,
       "FINAL: IMAGES=4 BOOST=2 LPI=20 X=1inch Y=0.5inch LPI=20 VERT SEP=0"},
      {"resampled at 150, b = 2",
       [](core::ProcessSettings& s) {
         s.resampleOutput = 1;
         s.resamplePpi = 150;
       },
       2, 300, "FINAL: IMAGES=4 BOOST=2 LPI=20 X=1inch Y=0.5inch LPI=20 VERT SEP=0 RESAMPLE=150"},
      {"mark margins",
       [](core::ProcessSettings& s) {
         s.alignmentMarks = 1;
         s.markLeft = s.markTop = 0;  // 0.25 in
         s.markRight = s.markBottom = 8;
       },
       1, 160, "FINAL: IMAGES=4 BOOST=1 LPI=20 X=1inch Y=0.5inch LPI=20 VERT SEP=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Output> outputs;
    for (core::EngineChoice engine : {core::EngineChoice::kMemory, core::EngineChoice::kStream}) {
      settings_ = base_;
      c.adjust(settings_);
      std::vector<RasterImage> rows = Scene();
      platform_.Answer(platform::ChoiceAnswer{c.enhancement - 1});
      const std::string out =
          folder_.File(engine == core::EngineChoice::kMemory ? "memory.tif" : "stream.tif");
      ASSERT_EQ(Run(rows, engine, out), 0) << Messages();
      EXPECT_EQ(settings_.boost, c.enhancement);
      EXPECT_EQ(result_.count, 4);
      EXPECT_EQ(result_.fileName, out);
      outputs.push_back(ReadOutput(plugins_, out));
    }
    const Output& memory = outputs[0];
    const Output& stream = outputs[1];
    ASSERT_GT(memory.width, 0);
    EXPECT_EQ(memory.width, stream.width);
    EXPECT_EQ(memory.height, stream.height);
    EXPECT_TRUE(memory.pixels == stream.pixels);
    EXPECT_EQ(std::set<PackedColour>(memory.pixels.begin(), memory.pixels.end()).size() > 50, true)
        << "a scene this busy has many colours";
    EXPECT_EQ(memory.record, c.record);
    EXPECT_EQ(stream.record, c.record);
    EXPECT_FLOAT_EQ(memory.xResolution, static_cast<float>(c.ppi));
    EXPECT_FLOAT_EQ(stream.xResolution, static_cast<float>(c.ppi));
    EXPECT_FLOAT_EQ(stream.yResolution, static_cast<float>(c.ppi));
  }
  EXPECT_EQ(Messages(), "");
}

// The views written to files and interlaced as a 2D job give the picture
// the direct path composes. The rows come back, and every setting.
TEST_F(ProcessJobTest, ViewFilesThenThe2DInterlaceEqualTheDirectPath) {
  for (int boost : {1, 2}) {
    SCOPED_TRACE(boost);
    if (boost == 2) {
      // Mark margins too: the 2D marks and the 3D ones follow one lenticule.
      base_.alignmentMarks = 1;
      base_.markLeft = base_.markTop = 0;  // 0.25 in
      base_.markRight = 1;                 // 0.5 in
      base_.markBottom = 8;                // none
    }
    settings_ = base_;
    std::vector<RasterImage> rows = Scene();
    platform_.Answer(platform::ChoiceAnswer{boost - 1});
    ASSERT_EQ(Run(rows, core::EngineChoice::kMemory, folder_.File("direct.tif")), 0) << Messages();

    settings_ = base_;
    settings_.generateViewFiles = 1;
    settings_.useSeparators = 1;  // off during the job, back after it
    rows = Scene();
    const std::vector<std::string> before = Names(rows);
    platform_.Answer(platform::ChoiceAnswer{boost - 1});
    ASSERT_EQ(Run(rows, core::EngineChoice::kMemory, folder_.File("views.tif")), 0) << Messages();
    EXPECT_EQ(Names(rows), before);
    EXPECT_EQ(settings_.useSeparators, 1);
    EXPECT_EQ(settings_.generateViewFiles, 1);
    EXPECT_EQ(result_.count, 8);

    const Output direct = ReadOutput(plugins_, folder_.File("direct.tif"));
    const Output views = ReadOutput(plugins_, folder_.File("views.tif"));
    ASSERT_GT(direct.width, 0);
    EXPECT_EQ(views.width, direct.width);
    EXPECT_EQ(views.height, direct.height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < direct.pixels.size() && i < views.pixels.size(); ++i)
      differing += direct.pixels[i] != views.pixels[i];
    EXPECT_EQ(differing, 0u);

    if (boost == 2) {
      EXPECT_EQ(direct.width, 2 * (160 + 40 + 80));
    }
    const Output view = ReadOutput(plugins_, folder_.File("output004.tif"));
    EXPECT_EQ(view.width, boost * 160);
    EXPECT_EQ(view.height, boost * 80);
    EXPECT_EQ(view.record,
              "VIEW: IMAGES=6 BOOST=" + std::to_string(boost) + " LPI=20 X=1inch Y=0.5inch LPI=20");
    EXPECT_FLOAT_EQ(view.xResolution, static_cast<float>(boost * 160));
  }
}

// The view files come out the same from either family: one input at a
// time beside a view held in memory, or every input open and the view
// written row by row.
TEST_F(ProcessJobTest, BothFamiliesWriteTheSameViewFiles) {
  std::vector<std::vector<Output>> families;
  for (core::EngineChoice engine : {core::EngineChoice::kMemory, core::EngineChoice::kStream}) {
    settings_ = base_;
    settings_.generateViewFiles = 1;
    std::vector<RasterImage> rows = Scene();
    ASSERT_EQ(Run(rows, engine, folder_.File("views.tif")), 0) << Messages();
    std::vector<Output>& files = families.emplace_back();
    for (int number = 0; number < 8; ++number) {
      char name[32];
      std::snprintf(name, sizeof name, "output%03d.tif", number);
      files.push_back(ReadOutput(plugins_, folder_.File(name)));
      fs::remove(folder_.File(name));
    }
  }
  for (std::size_t v = 0; v < 8; ++v) {
    SCOPED_TRACE(v);
    const Output& memory = families[0][v];
    const Output& stream = families[1][v];
    ASSERT_EQ(memory.pixels.size(), 160u * 80u);
    EXPECT_TRUE(memory.pixels == stream.pixels);
    EXPECT_EQ(memory.record, stream.record);
    EXPECT_EQ(memory.xResolution, stream.xResolution);
  }
  // Neighbouring views differ: the layers moved between them.
  EXPECT_FALSE(families[0][0].pixels == families[0][1].pixels);
}

// Cancel while the views are being made, with every input open or with
// every view held in memory: no file of this run is seen (each stays
// unnamed until all are complete), a file of an earlier run keeps its name
// and contents, and the list comes back.
TEST_F(ProcessJobTest, AnAbortedViewFileIsNeverLeftHalfWritten) {
  struct Case {
    const char* what;
    core::EngineChoice engine;
    int abortAtPump;  // halfway through the work
  };
  // 80 content rows: one pump per row with every input open; in memory one
  // per row of every view of every layer (the 120th is in the first
  // layer's second view).
  const Case cases[] = {{"every input open", core::EngineChoice::kStream, 40},
                        {"every view held", core::EngineChoice::kMemory, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings_ = base_;
    settings_.generateViewFiles = 1;
    testing::WriteText(folder_.File("output000.tif"), "an earlier run");
    std::vector<RasterImage> rows = Scene();
    const std::vector<std::string> before = Names(rows);
    const std::set<std::string> filesBefore = Files();
    platform_.OnPump([this, &c](int pumps) {
      if (pumps == c.abortAtPump) platform_.RaiseAbort();
    });
    platform_.Answer(platform::ChoiceAnswer{0});  // no enhancement
    platform_.Answer(platform::Button::kYes);     // yes, abort
    EXPECT_EQ(Run(rows, c.engine, folder_.File("views.tif")), 1);
    ASSERT_FALSE(platform_.messages().empty());
    EXPECT_EQ(platform_.messages().back().caption, "Abort!!!");
    EXPECT_EQ(Names(rows), before);
    EXPECT_EQ(Files(), filesBefore);
    std::ifstream earlier(folder_.File("output000.tif"));
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(earlier), {}) == "an earlier run");
    platform_.OnPump(nullptr);
  }
}

// A view file that cannot be made (its name is taken by a folder) is
// reported, and where every view is made at once no other file of the run
// is left either: none is named before all are complete.
TEST_F(ProcessJobTest, AViewFileThatCannotBeMadeLeavesNoFileOfTheRun) {
  fs::create_directory(folder_.File("output003.tif"));
  for (core::EngineChoice engine : {core::EngineChoice::kStream, core::EngineChoice::kMemory}) {
    SCOPED_TRACE(engine == core::EngineChoice::kStream ? "every input open" : "every view held");
    settings_ = base_;
    settings_.generateViewFiles = 1;
    std::vector<RasterImage> rows = Scene();
    const std::set<std::string> filesBefore = Files();
    platform_.Answer(platform::ChoiceAnswer{0});  // no enhancement
    EXPECT_EQ(Run(rows, engine, folder_.File("views.tif")), 1);
    ASSERT_FALSE(platform_.messages().empty());
    EXPECT_EQ(platform_.messages().back().textId, 154);
    EXPECT_NE(platform_.messages().back().text.find("output003.tif"), std::string::npos);
    EXPECT_EQ(Files(), filesBefore);
    EXPECT_TRUE(fs::is_directory(folder_.File("output003.tif")));
  }
}

// Made at once, the files and the open inputs all hold descriptors: a soft
// limit just above what the process holds now is raised for the run
// rather than failing it.
TEST_F(ProcessJobTest, ViewFilesMadeAtOnceFitUnderALowSoftLimitOfOpenFiles) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  std::size_t open = 0;
  for ([[maybe_unused]] const auto& fd : fs::directory_iterator("/proc/self/fd")) ++open;
  // 8 files and 9 inputs do not fit in 10 more.
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(open + 10);
  ASSERT_LT(low.rlim_cur, saved.rlim_max);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  settings_ = base_;
  settings_.generateViewFiles = 1;
  std::vector<RasterImage> rows = Scene();
  platform_.Answer(platform::ChoiceAnswer{0});  // no enhancement
  const int result = Run(rows, core::EngineChoice::kStream, folder_.File("views.tif"));
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(result, 0) << Messages();
  EXPECT_EQ(ReadOutput(plugins_, folder_.File("output007.tif")).pixels.size(), 160u * 80u);
}

// The three ways of writing the view files give the same files, and the
// first two read each input, mask, depth map and animation frame once for
// all the files: each file is removed right after the first row drawn from
// it, so a second reading would fail the job. View by view, the way memory
// too small for every view falls back to, reads them again for every view:
// the same removal stops it.
TEST_F(ProcessJobTest, EachInputIsReadOnceForAllTheViewFiles) {
  enum class Way { kAllOpen, kViewsHeld, kViewByView };
  // The scene's files: every input with its companions, every frame.
  const std::vector<std::string> inputs = {"back.tif",         "holes.tif",  "mapped.tif",
                                           "mapped-depth.tif", "masked.tif", "masked-mask.tif",
                                           "frame0.tif",       "frame1.tif", "frame2.tif"};
  // Writes the scene's view files one way, after `base` (8 files of
  // 160 × 80); with `removeWhenRead`, each file is removed once it is read.
  auto write = [&](Way way, const std::string& base, bool removeWhenRead) {
    for (const std::string& name : inputs)
      fs::copy_file(folder_.File("kept-" + name), folder_.File(name),
                    fs::copy_options::overwrite_existing);
    settings_ = base_;
    settings_.generateViewFiles = 1;
    std::vector<RasterImage> rows = Scene();
    EXPECT_EQ(PrepareLayers(platform_, {}, plugins_, rows, false), 0);
    Geometry3D geometry;
    EXPECT_EQ(Derive3DGeometry(settings_, 2, 1, geometry), Fit3D::kFits);
    ReleaseUnusedCompanions(rows);
    EXPECT_EQ(geometry.images * geometry.views, 8);
    EXPECT_TRUE(rows[2].depthImage && rows[4].maskImage) << "the scene's companions are used";
    const std::size_t firstEvent = platform_.progress().size();
    platform_.OnPump([&, way, firstEvent](int) {
      if (!removeWhenRead) return;
      // Every input is open and has given a row by the first pump of the
      // single pass; held in memory, the input being drawn is the last one
      // named in the window, and it (with its companions) is loaded by then.
      std::string drawn;
      const std::vector<platform::ProgressEvent>& events = platform_.progress();
      for (std::size_t e = events.size(); way != Way::kAllOpen && e-- > firstEvent;) {
        if (events[e].kind == platform::ProgressEvent::Kind::kText &&
            events[e].layoutId == kViewProgressLayout && events[e].controlId == kInputText) {
          drawn = events[e].text;
          break;
        }
      }
      for (const std::string& name : inputs) {
        const std::string stem = fs::path(name).stem().string();
        const std::string layer = folder_.File(stem.substr(0, stem.find('-')) + ".tif");
        if (way == Way::kAllOpen || drawn == layer) fs::remove(folder_.File(name));
      }
    });
    const ViewFilesJob job{.platform = platform_,
                           .plugins = plugins_,
                           .rows = rows,
                           .geometry = geometry,
                           .settings = settings_,
                           .baseName = folder_.File(base),
                           .memoryBudget = way == Way::kViewByView ? 0 : 1u << 30};
    const int result = WriteViewFiles(job, way == Way::kAllOpen);
    platform_.OnPump(nullptr);
    return result;
  };
  for (const std::string& name : inputs)
    fs::copy_file(folder_.File(name), folder_.File("kept-" + name));

  ASSERT_EQ(write(Way::kViewByView, "today", false), 0) << Messages();
  ASSERT_EQ(write(Way::kAllOpen, "open", true), 0) << Messages();
  ASSERT_EQ(write(Way::kViewsHeld, "held", true), 0) << Messages();
  for (int number = 0; number < 8; ++number) {
    SCOPED_TRACE(number);
    const Output today = ReadOutput(plugins_, ViewFileName(folder_.File("today"), number));
    ASSERT_EQ(today.pixels.size(), 160u * 80u);
    for (const char* base : {"open", "held"}) {
      const Output other = ReadOutput(plugins_, ViewFileName(folder_.File(base), number));
      EXPECT_TRUE(other.pixels == today.pixels) << base;
      EXPECT_EQ(other.record, today.record) << base;
      EXPECT_EQ(other.xResolution, today.xResolution) << base;
    }
  }
  EXPECT_EQ(Messages(), "");

  EXPECT_EQ(write(Way::kViewByView, "again", true), 1);
  EXPECT_NE(Messages().find("Error processing file: "), std::string::npos) << Messages();
}

// Two 3D images of 4 views: files 000 to 007, the second image's first view
// is 004. Each image here is one opaque colour, so each file says whose
// view it is.
TEST_F(ProcessJobTest, ViewFilesAreNumberedImageByImage) {
  testing::WriteRgbTiff(folder_.File("red.tif"), 20, 10, [](int, int) { return 0x0000C0u; });
  testing::WriteRgbTiff(folder_.File("blue.tif"), 20, 10, [](int, int) { return 0xC00000u; });
  std::vector<RasterImage> rows;
  rows.push_back(Layer("red.tif", 0, 1, 500));
  RasterImage separator;
  separator.fileName = "*** New 3D Image ***";
  rows.push_back(std::move(separator));
  rows.push_back(Layer("blue.tif", 0, 1, 500));
  settings_.generateViewFiles = 1;
  settings_.colourSeparations = 1;  // the views are then interlaced directly
  ASSERT_EQ(Run(rows, core::EngineChoice::kStream, folder_.File("direct.tif")), 0) << Messages();
  for (int number = 0; number < 8; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "output%03d.tif", number);
    const Output view = ReadOutput(plugins_, folder_.File(name));
    ASSERT_EQ(view.pixels.size(), 160u * 80u) << name;
    const PackedColour expected = number < 4 ? 0x0000C0u : 0xC00000u;
    EXPECT_EQ(std::set<PackedColour>(view.pixels.begin(), view.pixels.end()),
              std::set<PackedColour>{expected})
        << name;
  }
  EXPECT_FALSE(fs::exists(folder_.File("output008.tif")));
  // Written with every input open: their own window, one step per file.
  std::vector<std::string> shown;
  for (const platform::ProgressEvent& e : platform_.progress()) {
    if (e.layoutId == kViewFilesProgressLayout && e.kind == platform::ProgressEvent::Kind::kText)
      shown.push_back(e.text);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"VIEW 0", "VIEW 1", "VIEW 2", "VIEW 3", "VIEW 0",
                                             "VIEW 1", "VIEW 2", "VIEW 3"}));
  // That window is the only one while the files are made: the rows are
  // composed without a window of their own inside it.
  std::vector<int> openedWithin;
  int open = 0;
  for (const platform::ProgressEvent& e : platform_.progress()) {
    if (e.layoutId == kViewFilesProgressLayout) {
      if (e.kind == platform::ProgressEvent::Kind::kOpen) ++open;
      if (e.kind == platform::ProgressEvent::Kind::kClose) --open;
    } else if (open > 0 && e.kind == platform::ProgressEvent::Kind::kOpen) {
      openedWithin.push_back(e.layoutId);
    }
  }
  EXPECT_EQ(openedWithin, std::vector<int>{});
  // With separations the second run interlaced the views into channel files.
  EXPECT_TRUE(fs::exists(folder_.File("direct-r.tif")));
  EXPECT_EQ(settings_.generateViewFiles, 1);
}

TEST_F(ProcessJobTest, AnAnimationFrameThatCannotBeReadStopsTheListCheck) {
  std::vector<RasterImage> rows = Scene();
  rows.back().children[1].fileName = folder_.File("missing.tif");
  ASSERT_EQ(Run(rows, core::EngineChoice::kAuto, folder_.File("out.tif")), 1);
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].textId, 157);
  EXPECT_NE(platform_.messages()[0].text.find(folder_.File("missing.tif")), std::string::npos);
  EXPECT_EQ(platform_.selectedRows(), std::vector<int>{5});
  EXPECT_FALSE(fs::exists(folder_.File("out.tif")));

  // Frames count for the colour model: a CMYK frame among RGB layers.
  rows = Scene();
  testing::WriteCmykTiff(folder_.File("cmyk.tif"), 40, 20,
                         [](int x, int) { return static_cast<std::uint32_t>(x); });
  rows.back().children[2].fileName = folder_.File("cmyk.tif");
  ASSERT_EQ(Run(rows, core::EngineChoice::kAuto, folder_.File("out.tif")), 1);
  EXPECT_EQ(platform_.messages().back().textId, 158);
  EXPECT_EQ(platform_.selectedRows().back(), 5);
}

// Sizes that cannot be made are refused before any input is read, with the
// messages 2D jobs give.
TEST_F(ProcessJobTest, SizesThatDoNotFitAreRefused) {
  struct Case {
    const char* what;
    void (*adjust)(core::ProcessSettings&);
    int message;
  };
  const Case cases[] = {
      {"no line screen", [](core::ProcessSettings& s) { s.lineScreen = s.lineScreenY = 0; }, 265},
      {"no width", [](core::ProcessSettings& s) { s.outputWidth = 0; }, 266},
      {"below one lenticule", [](core::ProcessSettings& s) { s.outputWidth = 0.02; }, 267},
      {"too large", [](core::ProcessSettings& s) { s.outputWidth = 1e8; }, 268},
      {"no resample resolution",
       [](core::ProcessSettings& s) {
         s.resampleOutput = 1;
         s.resamplePpi = 0;
       },
       269},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings_ = base_;
    c.adjust(settings_);
    std::vector<RasterImage> rows = Scene();
    EXPECT_EQ(Run(rows, core::EngineChoice::kAuto, folder_.File("out.tif")), 1);
    ASSERT_FALSE(platform_.messages().empty());
    EXPECT_EQ(platform_.messages().back().textId, c.message) << Messages();
    EXPECT_FALSE(fs::exists(folder_.File("out.tif")));
  }
}

// Only the companions the layer's modes read stay: a mask with mask
// transparency, a depth map with depth-map depth; frames alike.
TEST(ReleaseUnusedCompanions, KeepsWhatTheModesRead) {
  auto layer = [](std::uint32_t transparency, std::uint32_t depthMode) {
    RasterImage row;
    row.fileName = "/l.tif";
    row.transparencyMode = transparency;
    row.depthMode = depthMode;
    row.maskImage = std::make_unique<RasterImage>();
    row.depthImage = std::make_unique<RasterImage>();
    return row;
  };
  std::vector<RasterImage> rows;
  rows.push_back(layer(1, 2));  // mask, depth map: both stay
  rows.push_back(layer(2, 1));  // alpha, fixed depth: both go
  RasterImage object;
  object.fileName = "/// 3D Animation Object";
  object.children.push_back(layer(1, 1));
  object.children.push_back(layer(3, 2));
  rows.push_back(std::move(object));
  ReleaseUnusedCompanions(rows);
  EXPECT_TRUE(rows[0].maskImage && rows[0].depthImage);
  EXPECT_FALSE(rows[1].maskImage || rows[1].depthImage);
  EXPECT_TRUE(rows[2].children[0].maskImage);
  EXPECT_FALSE(rows[2].children[0].depthImage);
  EXPECT_FALSE(rows[2].children[1].maskImage);
  EXPECT_TRUE(rows[2].children[1].depthImage);
}

// A job that stops leaves the list and the settings as they were, and no
// file behind.
TEST_F(ProcessJobTest, FailuresLeaveTheListAndTheSettingsAsTheyWere) {
  struct Case {
    const char* what;
    bool cancelSetup;
    bool truncateLayer;
    bool viewFilesIntoMissingFolder;
    int message;  // 0: none
  };
  const Case cases[] = {
      {"cancelled setup", true, false, false, 0},
      {"a layer whose pixels cannot be decoded", false, true, false, 153},
      {"view files interlaced into a folder that does not exist", false, false, true, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings_ = base_;
    settings_.useSeparators = 1;
    settings_.generateViewFiles = c.viewFilesIntoMissingFolder;
    std::vector<RasterImage> rows = Scene();
    if (c.truncateLayer) {
      // Its header reads, its pixels end inside the last chunk.
      fs::copy_file(std::string(VEXA_SAMPLES_DIR) + "/png/bad/truncated_end_chunk.png",
                    folder_.File("broken.png"), fs::copy_options::overwrite_existing);
      rows[1] = Layer("broken.png", 0, 1, 400);
      platform_.Answer(platform::ChoiceAnswer{1});  // its aspect differs: distort
    }
    const std::vector<std::string> before = Names(rows);
    const core::ProcessSettings settingsBefore = settings_;
    const std::set<std::string> filesBefore = Files();
    const std::string out =
        c.viewFilesIntoMissingFolder ? folder_.File("nowhere/out.tif") : folder_.File("out.tif");
    CancelledSetup cancel;
    const std::size_t messagesBefore = platform_.messages().size();
    EXPECT_EQ(Run(rows, core::EngineChoice::kMemory, out, c.cancelSetup ? &cancel : nullptr), 1);
    EXPECT_EQ(Names(rows), before);
    EXPECT_TRUE(core::EncodeSettings(settings_) == core::EncodeSettings(settingsBefore))
        << "useSeparators " << int(settings_.useSeparators) << " boost " << settings_.boost;
    if (c.message == 0) {
      EXPECT_EQ(platform_.messages().size(), messagesBefore);
    } else {
      ASSERT_GT(platform_.messages().size(), messagesBefore);
      EXPECT_EQ(platform_.messages().back().textId, c.message) << Messages();
    }
    std::set<std::string> written = Files();
    if (c.viewFilesIntoMissingFolder) {
      // The view files themselves were the job's first step and stay.
      for (int v = 0; v < 8; ++v) {
        char name[32];
        std::snprintf(name, sizeof name, "output%03d.tif", v);
        written.erase(name);
      }
    }
    for (const std::string& name : filesBefore) written.erase(name);
    written.erase("broken.png");
    EXPECT_TRUE(written.empty()) << *written.begin();
  }
}

}  // namespace
}  // namespace vexa::depth3d
