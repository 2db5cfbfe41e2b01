// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>
#include <functional>

#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "platform/qt/qt_platform.h"

namespace vexa::platform {
namespace {

// The Qt style expected for a message flag value: icon, buttons, and the answer given when the box
// closes without a button.
struct FlagCase {
  unsigned flags;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  Button backOut;  // what closing the box without a button answers
};
void PrintTo(const FlagCase& c, std::ostream* os) {
  *os << "flags " << c.flags;
}

class QtPlatformMessageFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(QtPlatformMessageFlags, GiveIconButtonsAndAnswers) {
  const FlagCase& c = GetParam();
  const MessageBoxStyle style = MessageBoxStyleFor(c.flags);
  EXPECT_EQ(style.icon, c.icon);
  EXPECT_EQ(style.buttons, c.buttons);
  // The default button is always one of the buttons offered.
  EXPECT_TRUE(c.buttons.testFlag(style.defaultButton));

  const std::pair<QMessageBox::StandardButton, Button> all[] = {
      {QMessageBox::Ok, Button::kOk},
      {QMessageBox::Cancel, Button::kCancel},
      {QMessageBox::Retry, Button::kRetry},
      {QMessageBox::Yes, Button::kYes},
      {QMessageBox::No, Button::kNo}};
  for (const auto& [qt, button] : all) {
    // A button the box does not offer cannot have closed it.
    EXPECT_EQ(ButtonFromQt(c.flags, qt), c.buttons.testFlag(qt) ? button : c.backOut) << qt;
  }
  // NoButton, which stands for a box closed without a button, gives the back-out answer too.
  EXPECT_EQ(ButtonFromQt(c.flags, QMessageBox::NoButton), c.backOut);
}

// kExclamationYesNo and 0x24 both back out to No, and the Cancel pairs back out to Cancel. 0 gives
// a plain Ok box.
INSTANTIATE_TEST_SUITE_P(
    UsedFlags, QtPlatformMessageFlags,
    ::testing::Values(FlagCase{kErrorOk, QMessageBox::Critical, QMessageBox::Ok, Button::kOk},
                      FlagCase{kExclamationOk, QMessageBox::Warning, QMessageBox::Ok, Button::kOk},
                      FlagCase{kExclamationYesNo, QMessageBox::Warning,
                               QMessageBox::Yes | QMessageBox::No, Button::kNo},
                      FlagCase{kOkCancel, QMessageBox::NoIcon,
                               QMessageBox::Ok | QMessageBox::Cancel, Button::kCancel},
                      FlagCase{kRetryCancel, QMessageBox::NoIcon,
                               QMessageBox::Retry | QMessageBox::Cancel, Button::kCancel},
                      FlagCase{0, QMessageBox::NoIcon, QMessageBox::Ok, Button::kOk},
                      FlagCase{0x24, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                               Button::kNo}),
    [](const ::testing::TestParamInfo<FlagCase>& info) {
      // Test names use the decimal flag value.
      return "Flags" + std::to_string(info.param.flags);
    });

TEST(QtPlatformMapping, PackedColoursAndMissingFileButtons) {
  // ColourFromPacked reads the low byte as red, the next as green and the next as blue: 0x00123456
  // is red 0x56, green 0x34, blue 0x12.
  const QColor colour = ColourFromPacked(0x00123456u);
  EXPECT_EQ(colour, QColor(0x56, 0x34, 0x12));
  EXPECT_EQ(PackedFromColour(colour), 0x00123456u);
  // PackedFromColour drops alpha, so red at alpha 10 packs to 0xFF.
  EXPECT_EQ(PackedFromColour(QColor(255, 0, 0, 10)), 0x000000FFu);

  // Each of the missing-file dialog's button ids has its own answer; 2 and 0 both give Cancel.
  EXPECT_EQ(MissingFileAnswerFor(1236), MissingFileAnswer::kSpecifyLocation);
  EXPECT_EQ(MissingFileAnswerFor(1066), MissingFileAnswer::kLoadAnyway);
  EXPECT_EQ(MissingFileAnswerFor(1235), MissingFileAnswer::kLoadWithoutChecking);
  EXPECT_EQ(MissingFileAnswerFor(2), MissingFileAnswer::kCancel);
  EXPECT_EQ(MissingFileAnswerFor(0), MissingFileAnswer::kCancel);
}

// Finds a top-level window by the layout id stored in its kLayoutIdProperty. Returning nullptr is
// how the tests see that a window has closed.
QWidget* OpenWindowOfLayout(int layoutId) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->property(kLayoutIdProperty).toInt() == layoutId) return widget;
  }
  return nullptr;
}

TEST(QtPlatformProgress, LayoutWindowShowsBarsAndTextAndCancelOnlyRaisesTheFlag) {
  QtPlatform platform(&app::LoadLayout);
  {
    // The window lives as long as the returned object; after the block the lookup finds none.
    std::unique_ptr<ProgressWindow> progress = platform.OpenProgress(Owner{}, app::kProgressLayout);
    QWidget* window = OpenWindowOfLayout(app::kProgressLayout);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    progress->SetRange(app::kTotalBarId, 0, 4);
    progress->SetPosition(app::kTotalBarId, 3);
    progress->SetRange(app::kInputBarId, 0, 100);
    progress->SetPosition(app::kInputBarId, 42);
    progress->SetText(app::kProgressTextId, "Saving...");
    EXPECT_EQ(FindControl<QProgressBar>(window, app::kTotalBarId)->value(), 3);
    EXPECT_EQ(FindControl<QProgressBar>(window, app::kTotalBarId)->maximum(), 4);
    EXPECT_EQ(FindControl<QProgressBar>(window, app::kInputBarId)->value(), 42);
    EXPECT_EQ(FindControl<QLabel>(window, app::kProgressTextId)->text(), "Saving...");

    // Pumping events alone does not raise the abort flag.
    platform.Pump();
    EXPECT_FALSE(platform.AbortRequested());
    // Cancel asks nothing (a message box here would never return): the
    // engine asks when it next tests the flag.
    FindControl<QAbstractButton>(window, app::kCancelId)->click();
    EXPECT_TRUE(platform.AbortRequested());
    // The flag is lowered so that the close event is tested on its own.
    platform.ClearAbort();

    // Closing the window is a Cancel too, and the window stays.
    QCloseEvent close;
    QApplication::sendEvent(window, &close);
    EXPECT_TRUE(platform.AbortRequested());
    EXPECT_TRUE(window->isVisible());
  }
  EXPECT_EQ(OpenWindowOfLayout(app::kProgressLayout), nullptr);
}

TEST(QtPlatformProgress, LayoutlessWindowGrowsTheControlsAskedFor) {
  QtPlatform platform(&app::LoadLayout);
  constexpr int kNoSuchLayout = 999;
  // For a layout id with no layout, the window adds each control the first time its id is used.
  std::unique_ptr<ProgressWindow> progress = platform.OpenProgress(Owner{}, kNoSuchLayout);
  QWidget* window = OpenWindowOfLayout(kNoSuchLayout);
  ASSERT_NE(window, nullptr);
  progress->SetText(1000, "Saving picture.tif");
  progress->SetRange(1151, 0, 10);
  progress->SetPosition(1151, 7);
  // The second SetPosition moves the same bar, so the window still has a single bar.
  progress->SetPosition(1151, 8);
  EXPECT_EQ(FindControl<QLabel>(window, 1000)->text(), "Saving picture.tif");
  EXPECT_EQ(FindControl<QProgressBar>(window, 1151)->value(), 8);
  EXPECT_EQ(window->findChildren<QProgressBar*>().size(), 1);
  FindControl<QAbstractButton>(window, app::kCancelId)->click();
  EXPECT_TRUE(platform.AbortRequested());
}

// Acts on the modal dialog as soon as its own event loop runs.
void WhenModal(std::function<void(QWidget*)> act, int triesLeft = 50) {
  // The single shot fires from whatever event loop is running, including a modal dialog's exec().
  // It retries every 10 ms, up to 50 more times, until a modal widget is active, and gives up
  // without acting if none appears.
  QTimer::singleShot(10, [act, triesLeft] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      act(modal);
    } else if (triesLeft > 0) {
      WhenModal(act, triesLeft - 1);
    }
  });
}

struct MissingFileCase {
  int buttonId;
  MissingFileAnswer answer;
};
void PrintTo(const MissingFileCase& c, std::ostream* os) {
  *os << "button " << c.buttonId;
}

class QtPlatformMissingFile : public ::testing::TestWithParam<MissingFileCase> {};

TEST_P(QtPlatformMissingFile, ShippedDialogShowsThePathAndAnswersPerButton) {
  QtPlatform platform(&app::LoadLayout);
  QString shownPath;
  WhenModal([&shownPath](QWidget* dialog) {
    shownPath = FindControl<QLabel>(dialog, 1011)->text();
    // The lambda runs inside the same test, so GetParam still gives this case's button.
    FindControl<QAbstractButton>(dialog, GetParam().buttonId)->click();
  });
  EXPECT_EQ(platform.AskMissingFile(Owner{}, "/photos/gone/left eye.tif"), GetParam().answer);
  EXPECT_EQ(shownPath, QStringLiteral("/photos/gone/left eye.tif"));
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, QtPlatformMissingFile,
    ::testing::Values(MissingFileCase{1236, MissingFileAnswer::kSpecifyLocation},
                      MissingFileCase{1066, MissingFileAnswer::kLoadAnyway},
                      MissingFileCase{1235, MissingFileAnswer::kLoadWithoutChecking},
                      MissingFileCase{2, MissingFileAnswer::kCancel}),
    [](const ::testing::TestParamInfo<MissingFileCase>& info) {
      return "Button" + std::to_string(info.param.buttonId);
    });

TEST(QtPlatformChoose, ReturnsTheChosenRowAndRefusesDisabledOnes) {
  QtPlatform platform;
  ChoiceRequest request;
  request.title = "Files Have Different Aspect Ratios!";
  request.options = {"Quick", "Distort", "Selected", "Same"};
  // Row 2 is disabled, so accepting it gives nullopt, as cancelling does.
  request.enabled = {true, true, false, true};
  // The initial row is preselected and is returned when the dialog is accepted as it opened.
  request.initial = 1;
  auto pick = [&](int row, bool accept) {
    WhenModal([row, accept](QWidget* modal) {
      auto* dialog = qobject_cast<QDialog*>(modal);
      // A row of -1 leaves the selection as it is.
      if (row >= 0) dialog->findChild<QListWidget*>()->setCurrentRow(row);
      accept ? dialog->accept() : dialog->reject();
    });
    return platform.Choose(Owner{}, request);
  };
  EXPECT_EQ(pick(-1, true), std::optional<int>(1));  // the preselected option
  EXPECT_EQ(pick(3, true), std::optional<int>(3));
  EXPECT_EQ(pick(2, true), std::nullopt);
  EXPECT_EQ(pick(0, false), std::nullopt);
}

TEST(QtPlatformRows, SelectListRowGoesToTheMainWindowsSelector) {
  QtPlatform platform;
  platform.SelectListRow(3);  // no selector yet: nothing happens
  std::vector<int> rows;
  // The selector stores each row it is given, in order.
  platform.SetListRowSelector([&rows](int row) { rows.push_back(row); });
  platform.SelectListRow(5);
  platform.SelectListRow(0);
  EXPECT_EQ(rows, (std::vector<int>{5, 0}));
}

}  // namespace
}  // namespace vexa::platform
