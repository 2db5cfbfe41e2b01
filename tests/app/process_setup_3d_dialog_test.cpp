// SPDX-License-Identifier: GPL-3.0-or-later
// The 3D Process Setup and 3D Options windows driven by control id on the
// real Qt platform: what they show, their live figures and links, the checks
// of "&Process" with the focus they leave, what they store, and the buttons
// that open other windows. The arithmetic itself is depth3d's.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/job_dialogs/process_setup_3d_dialog.h"
#include "app/job_dialogs/qt_dialogs_3d.h"
#include "app/options/options_3d_dialog.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "core/options_file.h"
#include "platform/qt/qt_platform.h"
#include "tests/app/modal_window.h"

namespace vexa::app {
namespace {

using test_windows::TextOf;
using test_windows::WhenModal;

// Setup controls.
constexpr int kLineScreen = 1000, kViews = 1003, kWidth = 1001, kHeight = 1002;
constexpr int kPixelWidth = 1006, kPixelHeight = 1107;
constexpr int kResample = 1177, kResamplePpi = 1176, kMarks = 1114, kColourSeparations = 1120;
constexpr int kAspect = 1023, kCrop = 1021, kOutputFromInput = 1025, kProcessType = 1050;
constexpr int kForward = 1310, kRear = 1312, kViewFiles = 1314, kBaseName = 1315;
constexpr int kBrowse = 1317, kTransparency = 1318, kSaveProject = 1042, kPreview = 1319;
constexpr int kMarkOptions = 1295;
// 3D Options controls.
constexpr int kFromWorkingSeparations = 1320, kFromWorkingViews = 1321, kAllowAnywhere = 1322;
constexpr int kOutputOptions = 1323;

// Box, Push and Type look a control up under the root by its id, so each test step reads as an id
// plus an action; Type goes through setText, which emits textChanged, and the tests expect the
// window's figures to follow that signal as if the text were typed.
QCheckBox* Box(QWidget* root, int id) {
  return Control<QCheckBox>(root, id);
}
QPushButton* Push(QWidget* root, int id) {
  return Control<QPushButton>(root, id);
}
void Type(QWidget* root, int id, const QString& text) {
  Control<QLineEdit>(root, id)->setText(text);
}

// Only the file name is set; every other field of the row keeps its default.
image::RasterImage Row(const std::string& name) {
  image::RasterImage row;
  row.fileName = name;
  return row;
}

// Two 3D images (a separator between), 20 lpi, 5 views, 2 x 1 in, forward
// 0.5 in and rear 0.25 in: 2 × 5 × 20 = 200 pixels per inch.
core::ProcessSettings Settings() {
  // Starting from zero settings and then applying the defaults leaves every field defined before
  // the tests' own figures go on top: inches, resampling off and the aspect link off, so width and
  // height edits move independently unless a test turns the link on.
  core::ProcessSettings s = core::ZeroSettings();
  core::ApplyDefaults(s);
  s.productMode = core::kModeLenticular | core::kMode3D;
  s.lineScreen = s.lineScreenY = 20;
  s.viewCount = 5;
  s.outputWidth = 2;
  s.outputHeight = 1;
  s.forwardSeparation = 0.5;
  s.rearSeparation = 0.25;
  s.resampleOutput = 0;
  s.resamplePpi = 300;
  s.metricUnits = 0;
  s.ignoreAspect = 1;
  return s;
}

// The middle row's name marks the split between the two 3D images, which gives the factor 2 in
// every pixel figure; the setup window is expected to open with the base name /scene/output, in
// the folder these files share.
std::vector<image::RasterImage> TwoImages() {
  std::vector<image::RasterImage> rows;
  rows.push_back(Row("/scene/back.tif"));
  rows.push_back(Row("*** New 3D Image ***"));
  rows.push_back(Row("/scene/front.tif"));
  return rows;
}

// The list check's analysis with a common input size of 400 × 200.
core::JobGeometry Inputs(bool sizesDiffer = false, bool cmyk = false) {
  // Exactly one of the two colour rows is set. The CMYK form makes the window show "CMYK" and
  // disable Preview, and sizesDiffer makes it show -NA- for the input size and disable "Output
  // from input".
  core::JobGeometry g;
  g.commonWidth = 400;
  g.commonHeight = 200;
  g.sizesDiffer = sizesDiffer;
  g.firstRgbRow = cmyk ? 0 : 1;
  g.firstCmykRow = cmyk ? 1 : 0;
  return g;
}

// Joining both readouts lets one expectation check width and height together.
QString Pixels(QWidget* root) {
  return TextOf(root, kPixelWidth) + " x " + TextOf(root, kPixelHeight);
}

// Each test gets a Qt platform that builds its windows from LoadLayout, and its own copy of the
// two-image rows.
class Setup3DWindow : public ::testing::Test {
 protected:
  platform::QtPlatform platform_{&LoadLayout};
  std::vector<image::RasterImage> rows_ = TwoImages();
};

TEST_F(Setup3DWindow, PixelFiguresFollowEveryEditOfTheirInputs) {
  // At opening, 2 images × 5 views × 20 lpi give 200 pixels per inch, so the 2 × 1 in output reads
  // 400 × 200.
  depth3d::Setup3D setup(Settings(), rows_, Inputs());
  ProcessSetup3DDialog dialog(setup, platform_, nullptr);
  QWidget* root = dialog.layout();
  EXPECT_EQ(dialog.dialog()->windowTitle(), "3D Process Setup Dialog");
  EXPECT_EQ(Pixels(root), "400 x 200");
  // Each row edits one field and leaves it for the next.
  struct Step {
    int field;
    const char* text;
    const char* pixels;
  };
  // The steps run in order, and each builds on the values the earlier steps left: by the width row
  // the line screen is 10 and the views are 4, so 2 × 4 × 10 = 80 pixels per inch, and every later
  // height is multiplied by 80.
  const Step steps[] = {
      {kLineScreen, "10", "200 x 100"},        // 2 × 5 × 10 = 100 per inch
      {kViews, "3", "120 x 60"},               // 2 × 3 × 10 = 60
      {kViews, "1", "80 x 40"},                // below 2 counts as 2: 40
      {kViews, "4", "160 x 80"},               // 80
      {kWidth, "2.5", "200 x 80"},             // 80 × 2.5
      {kHeight, "0.33", "200 x 26"},           // floor(26.4 + 0.4999)
      {kHeight, "0.3312", "200 x 26"},         // 26.496 + 0.4999 stays below 27
      {kHeight, "0.3313", "200 x 27"},         // 26.504 + 0.4999 reaches 27
      {kLineScreen, "no number", "200 x 27"},  // text that is no number changes nothing
      {kViews, "99999999999", "200 x 27"},     // nor a view count past any whole number
  };
  // On a failure the message names the control id and the text typed into it.
  for (const Step& s : steps) {
    Type(root, s.field, s.text);
    EXPECT_EQ(Pixels(root), s.pixels) << s.field << " = " << s.text;
  }
  // Resampling: the resample value is the pixels per inch.
  Type(root, kResamplePpi, "150");
  // With the box unticked, the typed 150 is kept in the field but the figures still use the
  // computed 80 per inch.
  EXPECT_EQ(Pixels(root), "200 x 27") << "the value counts only with the box ticked";
  // Ticking the box both enables the ppi field and makes its value replace the computed per-inch
  // figure.
  Box(root, kResample)->setChecked(true);
  EXPECT_TRUE(Control<QLineEdit>(root, kResamplePpi)->isEnabled());
  EXPECT_EQ(Pixels(root), "375 x 50");  // 150 × 2.5, floor(49.695 + 0.4999)
  // 100 × 2.5 = 250 and 100 × 0.3313 = 33.13, which becomes 33 after adding 0.4999 and flooring.
  Type(root, kResamplePpi, "100");
  EXPECT_EQ(Pixels(root), "250 x 33");
  // Unticking disables the field again and brings back the 80-per-inch figures while the typed 100
  // stays in the field.
  Box(root, kResample)->setChecked(false);
  EXPECT_FALSE(Control<QLineEdit>(root, kResamplePpi)->isEnabled());
  EXPECT_EQ(Pixels(root), "200 x 27");
}

TEST_F(Setup3DWindow, OpensWithTheJobsFiguresAndLabelsInItsUnits) {
  struct Case {
    const char* what;
    bool metric, barrier, sizesDiffer, cmyk;
    const char* lineScreenLabel;
    const char* widthLabel;
    const char* forwardLabel;
    const char* rearLabel;
    const char* resampleLabel;
    const char* inputWidth;
    const char* processType;
  };
  // The unit suffix follows metricUnits, and barrier mode renames the line screen label. In
  // centimetres the resample label's mnemonic moves to the first letter, and the input width reads
  // -NA- when the sizes differ.
  const Case cases[] = {
      {"inches", false, false, false, false, "&Line Screen (lpi):", "&Width (inches):",
       "&Forward (inches):", "&Rear (inches):", "R&esample ppi:", "400", "RGB"},
      {"centimetres, sizes differ", true, false, true, false, "&Line Screen (lpcm):",
       "&Width (cm):", "&Forward (cm):", "&Rear (cm):", "&Resample ppcm:", "-NA-", "RGB"},
      {"barrier in centimetres, CMYK", true, true, false, true, "&Barriers (bpcm):", "&Width (cm):",
       "&Forward (cm):", "&Rear (cm):", "&Resample ppcm:", "400", "CMYK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core::ProcessSettings s = Settings();
    s.metricUnits = c.metric;
    if (c.barrier) s.productMode = core::kModeBarrier | core::kMode3D;
    // With view files off, the window is expected to open with the base name field and Browse
    // disabled.
    s.generateViewFiles = 0;
    core::OptionsState options;
    ProcessSetup3DDialog::Hooks hooks;
    hooks.options = &options;
    // Preview is hooked with a function that does nothing, so its enabled state depends only on
    // the colour kind: the CMYK case expects it disabled.
    hooks.preview = [](core::ProcessSettings&) {};
    depth3d::Setup3D setup(s, rows_, Inputs(c.sizesDiffer, c.cmyk));
    ProcessSetup3DDialog dialog(setup, platform_, nullptr, hooks);
    QWidget* root = dialog.layout();
    EXPECT_EQ(TextOf(root, 1039), c.lineScreenLabel);
    EXPECT_EQ(TextOf(root, 1037), c.widthLabel);
    EXPECT_EQ(TextOf(root, 1038), c.metric ? "&Height (cm):" : "&Height (inches):");
    EXPECT_EQ(TextOf(root, 1311), c.forwardLabel);
    EXPECT_EQ(TextOf(root, 1313), c.rearLabel);
    EXPECT_EQ(TextOf(root, 1175), c.resampleLabel);
    EXPECT_EQ(TextOf(root, 1008), "3");
    EXPECT_EQ(TextOf(root, 1004), c.inputWidth);
    EXPECT_EQ(TextOf(root, 1005), c.sizesDiffer ? "-NA-" : "200");
    // "Output from input" needs one common input size, so it is expected to be disabled whenever
    // the sizes differ.
    EXPECT_EQ(Push(root, kOutputFromInput)->isEnabled(), !c.sizesDiffer);
    EXPECT_EQ(TextOf(root, kProcessType), c.processType);
    EXPECT_EQ(Push(root, kPreview)->isEnabled(), !c.cmyk);
    EXPECT_EQ(TextOf(root, kLineScreen), "20");
    EXPECT_EQ(TextOf(root, kViews), "5");
    EXPECT_EQ(TextOf(root, kForward), "0.5");
    EXPECT_EQ(TextOf(root, kRear), "0.25");
    EXPECT_EQ(TextOf(root, kBaseName), "/scene/output");
    EXPECT_FALSE(Control<QLineEdit>(root, kBaseName)->isEnabled());
    EXPECT_FALSE(Push(root, kBrowse)->isEnabled());
  }
}

TEST_F(Setup3DWindow, AspectLinkAndOutputFromInputKeepTheShiftMargin) {
  core::ProcessSettings s = Settings();
  s.ignoreAspect = 0;
  depth3d::Setup3D setup(s, rows_, Inputs());
  ProcessSetup3DDialog dialog(setup, platform_, nullptr);
  QWidget* root = dialog.layout();
  // With ignoreAspect at 0, the link box opens ticked.
  ASSERT_TRUE(Box(root, kAspect)->isChecked());
  // Margin: max(0.5, 0.25) × 200 = 100 px = 0.5 in; input 400 × 200.
  Type(root, kWidth, "3");
  EXPECT_EQ(TextOf(root, kHeight), "1.75");  // (3 + 0.5) × 200 ÷ 400
  Type(root, kHeight, "2");
  EXPECT_EQ(TextOf(root, kWidth), "3.5");  // 2 × 400 ÷ 200 − 0.5
  // 3.5 in and 2 in at 200 pixels per inch.
  EXPECT_EQ(Pixels(root), "700 x 400");
  Box(root, kAspect)->setChecked(false);
  // With the link off, the height keeps the 2 typed earlier.
  Type(root, kWidth, "1");
  EXPECT_EQ(TextOf(root, kHeight), "2") << "no link without the box";
  // The shift margin of 100 px is taken off the width only, so the output covers the input less
  // that margin across and the whole input down.
  Push(root, kOutputFromInput)->click();
  EXPECT_EQ(TextOf(root, kWidth), "1.5");  // (400 − 100) ÷ 200
  EXPECT_EQ(TextOf(root, kHeight), "1");   // 200 ÷ 200
  EXPECT_EQ(Pixels(root), "300 x 200");
}

TEST_F(Setup3DWindow, ViewFilesEnableTheBaseNameAndBrowseCutsTheExtension) {
  // Without native dialogs, the open dialog is a QFileDialog widget that the modal handler can
  // cast to and drive; a native dialog would not be reachable that way.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  depth3d::Setup3D setup(Settings(), rows_, Inputs());
  ProcessSetup3DDialog dialog(setup, platform_, nullptr);
  QWidget* root = dialog.layout();
  // Ticking view files enables the base name field and Browse together.
  Box(root, kViewFiles)->setChecked(true);
  EXPECT_TRUE(Control<QLineEdit>(root, kBaseName)->isEnabled());
  ASSERT_TRUE(Push(root, kBrowse)->isEnabled());
  // The open dialog takes existing files only; a dot in the folder's name
  // stays, the file's last extension goes.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(QDir(folder.path()).mkdir("views.d"));
  const QString chosen = folder.filePath("views.d/left.eye.tif");
  // An empty file is created so the open dialog will accept it; the temporary QFile closes as the
  // statement ends.
  QFile(chosen).open(QIODevice::WriteOnly);
  // Only the trailing .tif is expected to go: ".d" in the folder and ".eye" in the file name stay.
  const std::string expected = folder.filePath("views.d/left.eye").toStdString();
  bool asked = false;
  // The handler runs on the next modal window. Any window other than a file dialog is recorded as
  // a failure and closed, so the blocking click on Browse still returns.
  WhenModal([&asked, chosen](QWidget* modal) {
    auto* files = qobject_cast<QFileDialog*>(modal);
    if (!files) {
      ADD_FAILURE() << "no file dialog: " << modal->windowTitle().toStdString();
      modal->close();
      return;
    }
    asked = true;
    files->selectFile(chosen);
    // accept is invoked by name, as a slot, so the dialog finishes as if confirmed.
    QMetaObject::invokeMethod(files, "accept");
  });
  Push(root, kBrowse)->click();
  // asked proves the file dialog really opened, so the base name checks that follow are not empty
  // passes.
  ASSERT_TRUE(asked);
  EXPECT_EQ(TextOf(root, kBaseName).toStdString(), expected);
  // The chosen name is expected both in the field and in the setup object.
  EXPECT_EQ(setup.baseName(), expected);
  // Typing a base name also writes it straight through to the setup, with no Browse involved.
  Type(root, kBaseName, "/typed/base");
  EXPECT_EQ(setup.baseName(), "/typed/base");
  // Unticking view files disables both controls again.
  Box(root, kViewFiles)->setChecked(false);
  EXPECT_FALSE(Control<QLineEdit>(root, kBaseName)->isEnabled());
  EXPECT_FALSE(Push(root, kBrowse)->isEnabled());
}

// ---- "&Process": the checks in order, the question and the focus --------------

struct CheckCase {
  const char* name;
  const char* forward;
  const char* rear;
  const char* views;
  // The messages in order, and the button pressed on each.
  std::vector<std::pair<const char*, QMessageBox::StandardButton>> messages;
  bool accepted;
  int focus;  // the field that has the focus when the window stays open
};
// gtest finds this overload in the same namespace and prints a case by its name instead of its raw
// bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class Setup3DChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Setup3DChecks, RunInOrderAndLeaveTheFocusOnTheField) {
  const CheckCase& c = GetParam();
  // This suite is parameterised rather than built on the fixture, so it makes its own platform and
  // rows.
  platform::QtPlatform platform(&LoadLayout);
  std::vector<image::RasterImage> rows = TwoImages();
  depth3d::Setup3D setup(Settings(), rows, Inputs());
  ProcessSetup3DDialog dialog(setup, platform, nullptr);
  QWidget* root = dialog.layout();
  // The values are typed before Run, so the checks behind "&Process" see them.
  Type(root, kForward, c.forward);
  Type(root, kRear, c.rear);
  Type(root, kViews, c.views);

  // A person at the window: presses "&Process" once, answers each message
  // as the case says, and closes the window if it stays open, noting first
  // where the focus was left.
  QStringList seen;
  // next counts the messages answered so far; pressed and checked record the single press of
  // "&Process" and its return.
  std::size_t next = 0;
  bool pressed = false, checked = false;
  int focus = 0;
  // The timer polls every 5 ms while Run's modal loop is running and acts on whichever modal
  // window is on top.
  QTimer person;
  QObject::connect(&person, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      // The timer fires again while a message box is still up and before the deferred click lands;
      // the property makes sure each box is answered and recorded only once.
      if (box->property("answered").toBool()) return;
      box->setProperty("answered", true);
      seen << box->windowTitle() + ": " + box->text();
      const QMessageBox::StandardButton press =
          next < c.messages.size() ? c.messages[next].second : QMessageBox::Ok;
      ++next;
      // The click is posted to the event loop instead of being made inside this timer handler.
      QTimer::singleShot(0, box->button(press), &QAbstractButton::click);
      return;
    }
    // Ticks are ignored while any window other than the setup window is on top.
    if (modal != dialog.dialog()) return;
    if (!pressed) {
      pressed = true;
      // The press is deferred because click() blocks in the message boxes' loops until they are
      // answered, and the timer must keep running meanwhile to answer them.
      QTimer::singleShot(0, [&] {
        Push(root, kOkId)->click();  // returns once its messages are answered
        // checked turns true only after every message has been answered. If the window was
        // accepted, Run has already returned and this handler never reaches the close below.
        checked = true;
      });
      return;
    }
    if (!checked) return;
    // Everything after the object name's first character is read as the control id, which is then
    // compared with the case's focus field.
    if (QWidget* f = dialog.dialog()->focusWidget()) focus = f->objectName().mid(1).toInt();
    // Rejecting ends Run with false, so a case that should stay open still finishes.
    dialog.dialog()->reject();
  });
  person.start(5);
  const bool accepted = dialog.Run();
  EXPECT_EQ(accepted, c.accepted);
  QStringList expected;
  for (const auto& [text, button] : c.messages) expected << text;
  EXPECT_EQ(seen, expected);
  // Focus is compared only when the window stayed open; accepted cases leave it at 0.
  if (!c.accepted) {
    EXPECT_EQ(focus, c.focus);
  }
}

// Each expected entry is the box's title, a colon and a space, then its text, in the same form as
// the person records them.
const char* const kNegative = "Separtation Value: Negative separation values do not make sense!";
const char* const kBothZero =
    "Are you sure?: Both separtation values are zero, this will not be a 3D image!\n"
    "Are you sure you want to continue?";
const char* const kFewViews =
    "Views Error!: It does not make sense to generate less than two views!";

// The cases pin down the order of the checks. Negative values come first and put the focus on the
// first negative field, even when the view count is also wrong. Two zeros ask a question: No keeps
// the window open with the focus on Forward, while Yes goes on to the view check. A single zero
// asks nothing, as OneView shows. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Process, Setup3DChecks,
    ::testing::Values(
        CheckCase{"Fine", "0.5", "0.25", "5", {}, true, 0},
        CheckCase{"NegativeForwardFirst",
                  "-1",
                  "-1",
                  "1",
                  {{kNegative, QMessageBox::Ok}},
                  false,
                  kForward},
        CheckCase{"NegativeRear", "1", "-0.1", "1", {{kNegative, QMessageBox::Ok}}, false, kRear},
        CheckCase{"BothZeroNo", "0", "0", "1", {{kBothZero, QMessageBox::No}}, false, kForward},
        CheckCase{"BothZeroYesThenViews",
                  "0",
                  "0",
                  "1",
                  {{kBothZero, QMessageBox::Yes}, {kFewViews, QMessageBox::Ok}},
                  false,
                  kViews},
        CheckCase{"BothZeroYes", "0", "0", "2", {{kBothZero, QMessageBox::Yes}}, true, 0},
        CheckCase{"OneView", "0.5", "0", "1", {{kFewViews, QMessageBox::Ok}}, false, kViews}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// ---- Storing and the buttons that open other windows ---------------------------

TEST_F(Setup3DWindow, ButtonsStoreTheWindowIntoTheWorkingSettingsBeforeTheirHook) {
  core::OptionsState options;
  options.working = Settings();
  options.saved = options.working;
  // saves and seen record how many times the hook ran and the settings it was given.
  int saves = 0;
  core::ProcessSettings seen{};
  ProcessSetup3DDialog::Hooks hooks;
  hooks.options = &options;
  hooks.saveProject = [&](core::ProcessSettings& working) {
    ++saves;
    seen = working;
  };
  depth3d::Setup3D setup(options.working, rows_, Inputs());
  ProcessSetup3DDialog dialog(setup, platform_, nullptr, hooks);
  QWidget* root = dialog.layout();
  // Unhooked windows are never offered.
  EXPECT_TRUE(Push(root, kSaveProject)->isEnabled());
  EXPECT_FALSE(Push(root, kTransparency)->isEnabled());
  EXPECT_FALSE(Push(root, kPreview)->isEnabled());

  Type(root, kLineScreen, "30");
  Type(root, kViews, "7");
  Type(root, kWidth, "4");
  Type(root, kHeight, "3");
  Type(root, kForward, "0.75");
  Type(root, kRear, "-2");  // no checks when storing
  Box(root, kResample)->setChecked(true);
  Type(root, kResamplePpi, "600");
  Box(root, kColourSeparations)->setChecked(true);
  Box(root, kViewFiles)->setChecked(true);
  Type(root, kBaseName, "/out/view");
  // The click is expected to store the window's values into options.working first and then call
  // the hook exactly once with them.
  Push(root, kSaveProject)->click();
  ASSERT_EQ(saves, 1);
  EXPECT_DOUBLE_EQ(seen.lineScreen, 30);
  EXPECT_EQ(seen.viewCount, 7);
  EXPECT_DOUBLE_EQ(seen.outputWidth, 4);
  EXPECT_DOUBLE_EQ(seen.outputHeight, 3);
  EXPECT_DOUBLE_EQ(seen.forwardSeparation, 0.75);
  EXPECT_DOUBLE_EQ(seen.rearSeparation, -2);
  EXPECT_EQ(seen.resampleOutput, 1);
  EXPECT_DOUBLE_EQ(seen.resamplePpi, 600);
  EXPECT_EQ(seen.colourSeparations, 1);
  EXPECT_EQ(seen.generateViewFiles, 1);
  EXPECT_DOUBLE_EQ(options.working.lineScreen, 30) << "stored into the working settings";
  // Storing touches only the working record, so the saved line screen keeps its 20.
  EXPECT_DOUBLE_EQ(options.saved.lineScreen, 20) << "the saved options stay";

  // The job's own store on "&Process" takes the same values and the base name.
  core::ProcessSettings job = Settings();
  core::JobGeometry geometry;
  // The job starts from Settings() with 5 views, so reading 7 afterwards proves Store took the
  // typed value.
  setup.Store(job, geometry);
  EXPECT_EQ(job.viewCount, 7);
  EXPECT_EQ(setup.baseName(), "/out/view");
}

TEST_F(Setup3DWindow, HookedWindowsOpenAfterTheStoreAndPreviewOnlyAfterTheChecks) {
  core::OptionsState options;
  options.working = Settings();
  QStringList calls;
  ProcessSetup3DDialog::Hooks hooks;
  hooks.options = &options;
  // Both hooks record the view count they receive, which shows what was stored before each call.
  hooks.transparency = [&](core::ProcessSettings& w) {
    calls << QString("transparency %1").arg(w.viewCount);
  };
  hooks.preview = [&](core::ProcessSettings& w) {
    calls << QString("preview %1").arg(w.viewCount);
  };
  depth3d::Setup3D setup(options.working, rows_, Inputs());
  ProcessSetup3DDialog dialog(setup, platform_, nullptr, hooks);
  QWidget* root = dialog.layout();
  ASSERT_TRUE(Push(root, kTransparency)->isEnabled());
  ASSERT_TRUE(Push(root, kPreview)->isEnabled());
  Type(root, kViews, "1");
  // Transparency runs no checks, so it opens with the 1 view as stored.
  Push(root, kTransparency)->click();
  // One view fails the checks: the preview is refused with the message.
  QString message;
  // The handler records the title of the window that opens and, for a message box, presses OK so
  // the click on Preview returns.
  WhenModal([&](QWidget* modal) {
    message = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) box->button(QMessageBox::Ok)->click();
  });
  Push(root, kPreview)->click();
  EXPECT_EQ(message, "Views Error!");
  // Six views pass the checks, so Preview now stores them and calls its hook.
  Type(root, kViews, "6");
  Push(root, kPreview)->click();
  // The refused preview left no entry, and the order of the entries shows Transparency ran first.
  EXPECT_EQ(calls, (QStringList{"transparency 1", "preview 6"}));
}

TEST_F(Setup3DWindow, AlignmentMarkOptionsRunOnTheBoxAndTheBoxShowsWhatTheyLeft) {
  core::OptionsState options;
  options.working = Settings();
  // Marks start off in the working settings, while the window's box is ticked below without
  // anything being stored yet.
  options.working.alignmentMarks = 0;
  ProcessSetup3DDialog::Hooks hooks;
  hooks.options = &options;
  depth3d::Setup3D setup(options.working, rows_, Inputs());
  ProcessSetup3DDialog dialog(setup, platform_, nullptr, hooks);
  QWidget* root = dialog.layout();
  Box(root, kMarks)->setChecked(true);
  bool opened = false;
  // Inside the mark window, the handler checks that the ticked box was already stored into
  // options.working, then changes that value as the mark window itself might and cancels.
  WhenModal([&](QWidget* modal) {
    opened = modal->windowTitle() == "Alignment Mark Options";
    EXPECT_EQ(options.working.alignmentMarks, 1) << "the mark dialog starts from the box";
    options.working.alignmentMarks = 0;  // as its own box would leave it on OK
    Control<QAbstractButton>(modal, kCancelId)->click();
  });
  Push(root, kMarkOptions)->click();
  ASSERT_TRUE(opened);
  // After the mark window closes, the box is read back from options.working, so it shows the 0
  // left there even though Cancel was pressed, and the setup follows it.
  EXPECT_FALSE(Box(root, kMarks)->isChecked());
  EXPECT_FALSE(setup.alignmentMarks());
}

TEST_F(Setup3DWindow, QtDialogs3DConfirmsThroughTheWindow) {
  depth3d::Setup3D setup(Settings(), rows_, Inputs());
  QtDialogs3D dialogs(platform_, platform::Owner{});
  // The same window is confirmed twice on one setup, first with Cancel and then with OK;
  // ConfirmSetup3D is expected to return true only for OK.
  for (const int button : {kCancelId, kOkId}) {
    QString title;
    WhenModal([&](QWidget* modal) {
      title = modal->windowTitle();
      Type(modal, kViews, "9");
      Push(modal, button)->click();
    });
    EXPECT_EQ(dialogs.ConfirmSetup3D(setup), button == kOkId);
    EXPECT_EQ(title, "3D Process Setup Dialog");
    // The 9 typed into the window reaches the setup on either button, Cancel included.
    EXPECT_EQ(setup.views(), 9);
  }
}

// ---- 3D Options ----------------------------------------------------------------

class Options3DWindow : public ::testing::Test {
 protected:
  // The saved and working records differ in separations, views and output width, so each test can
  // tell which record the window shows and which one it copies.
  void SetUp() override {
    core::ApplyDefaults(options_.saved);
    options_.saved.productMode = core::kModeLenticular | core::kMode3D;
    options_.saved.forwardSeparation = 1;
    options_.saved.rearSeparation = 2;
    options_.saved.viewCount = 5;
    options_.working = options_.saved;
    options_.working.forwardSeparation = 0.125;
    options_.working.rearSeparation = 0.375;
    options_.working.viewCount = 12;
    options_.working.outputWidth = 9.5;  // typed in a job's setup
  }
  platform::QtPlatform platform_{&LoadLayout};
  core::OptionsState options_;
};

TEST_F(Options3DWindow, FromWorkingButtonsAndOkMakeTheSavedOptionsWorking) {
  Options3DDialog dialog(options_, platform_, nullptr);
  QWidget* root = dialog.layout();
  EXPECT_EQ(dialog.dialog()->windowTitle(), "3D Options");
  // The window opens on the saved record, not the working one.
  EXPECT_EQ(TextOf(root, kForward), "1");
  EXPECT_EQ(TextOf(root, kRear), "2");
  EXPECT_EQ(TextOf(root, kViews), "5");
  Push(root, kFromWorkingSeparations)->click();
  EXPECT_EQ(TextOf(root, kForward), "0.125");
  EXPECT_EQ(TextOf(root, kRear), "0.375");
  EXPECT_EQ(TextOf(root, kViews), "5") << "views have their own button";
  Push(root, kFromWorkingViews)->click();
  EXPECT_EQ(TextOf(root, kViews), "12");
  Type(root, kRear, "0.5");
  // The allow-anywhere box is expected to be stored as freeDepthOrder.
  Box(root, kAllowAnywhere)->setChecked(true);
  Box(root, kViewFiles)->setChecked(true);
  // OK is expected to write the window into options_.saved and then copy the whole saved record
  // into options_.working.
  Push(root, kOkId)->click();
  EXPECT_EQ(dialog.dialog()->result(), QDialog::Accepted);
  for (const core::ProcessSettings* s : {&options_.saved, &options_.working}) {
    EXPECT_DOUBLE_EQ(s->forwardSeparation, 0.125);
    EXPECT_DOUBLE_EQ(s->rearSeparation, 0.5);
    EXPECT_EQ(s->viewCount, 12);
    EXPECT_EQ(s->freeDepthOrder, 1);
    EXPECT_EQ(s->generateViewFiles, 1);
  }
  // The working record's typed 9.5 is replaced by the saved record's width.
  EXPECT_DOUBLE_EQ(options_.working.outputWidth, options_.saved.outputWidth)
      << "the whole saved record becomes the working settings";
}

TEST_F(Options3DWindow, CancelChangesNothing) {
  // The whole options state is copied first so the checks below can compare against it.
  const core::OptionsState before = options_;
  Options3DDialog dialog(options_, platform_, nullptr);
  QWidget* root = dialog.layout();
  Type(root, kForward, "7");
  Box(root, kViewFiles)->setChecked(true);
  // Once Run shows the window, the handler presses the window's own Cancel through the layout
  // root.
  WhenModal([root](QWidget*) { Push(root, kCancelId)->click(); });
  EXPECT_FALSE(dialog.Run());
  EXPECT_DOUBLE_EQ(options_.saved.forwardSeparation, before.saved.forwardSeparation);
  EXPECT_EQ(options_.saved.generateViewFiles, before.saved.generateViewFiles);
  // The working record keeps its typed width, so Cancel copied nothing.
  EXPECT_DOUBLE_EQ(options_.working.outputWidth, 9.5);
}

TEST_F(Options3DWindow, OutputOptionsOpenTheOptionsWindowOfTheModeAndKeepTheWorkingSettings) {
  struct Case {
    std::uint16_t mode;
    bool metric;
    const char* button;
    const char* forwardLabel;
  };
  const Case cases[] = {
      {core::kModeLenticular | core::kMode3D, false, "Vexa &Options", "&Forward (inches):"},
      {core::kModeBarrier | core::kMode3D, true, "Barrier &Options", "&Forward (cm):"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Each case changes the saved record and builds a new window, because the button label and the
    // unit labels are read when the window is made.
    options_.saved.productMode = c.mode;
    options_.saved.metricUnits = c.metric;
    Options3DDialog dialog(options_, platform_, nullptr);
    QWidget* root = dialog.layout();
    // The button's label follows the product mode, and the separation labels follow the units.
    EXPECT_EQ(Push(root, kOutputOptions)->text(), c.button);
    EXPECT_EQ(TextOf(root, 1311), c.forwardLabel);
    EXPECT_EQ(TextOf(root, 1313), c.metric ? "&Rear (cm):" : "&Rear (inches):");
    QString opened;
    // The nested window opened by the button is confirmed with its OK so the click returns.
    WhenModal([&](QWidget* modal) {
      opened = modal->windowTitle();
      Control<QAbstractButton>(modal, kOkId)->click();  // the Options window's OK
    });
    Push(root, kOutputOptions)->click();
    EXPECT_EQ(opened, "Options");
    // Confirming the nested Options window leaves the working record's typed width in place.
    EXPECT_DOUBLE_EQ(options_.working.outputWidth, 9.5) << "the working settings as before";
  }
}

}  // namespace
}  // namespace vexa::app
