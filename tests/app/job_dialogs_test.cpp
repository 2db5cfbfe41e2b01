// SPDX-License-Identifier: GPL-3.0-or-later
// The job's aspect and enhancement windows, driven by control id once they
// run modally.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "app/job_dialogs/ratio_choice_dialog.h"
#include "app/job_dialogs/enhancement_dialog.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"

namespace vexa::app {
namespace {

// Runs `act` on the dialog's layout once its exec() loop turns, so the
// clicks happen while Run() waits.
void WhileRunning(QDialog* dialog, QWidget* root, std::function<void(QWidget*)> act) {
  // A zero-delay singleShot fires only once an event loop turns, here the dialog's exec() inside
  // Run(). The act therefore happens while Run() blocks.
  QTimer::singleShot(0, [dialog, root, act] {
    // If another window is modal, the clicks would go elsewhere. The failure is recorded and the
    // dialog rejected, so Run() returns instead of waiting forever.
    if (QApplication::activeModalWidget() != dialog) {
      ADD_FAILURE() << "the dialog is not the open modal window";
      dialog->reject();
      return;
    }
    act(root);
  });
}

// Looks up the QPushButton with the given control id under root.
QPushButton* Button(QWidget* root, int id) {
  return Control<QPushButton>(root, id);
}

// ---- "Files Have Different Aspect Ratios!" ---------------------------------------

struct AspectCase {
  // The control id to click and the AspectMode Run() must return for it.
  int buttonId;
  core::AspectMode mode;
};
// Names each parameter by its button id in test output.
void PrintTo(const AspectCase& c, std::ostream* os) {
  *os << "button " << c.buttonId;
}
class AspectChoiceButtons : public ::testing::TestWithParam<AspectCase> {};
TEST_P(AspectChoiceButtons, EachButtonGivesItsMode) {
  // A default AspectOffer leaves every button enabled, as TextsAndQuickCropAsTheDefault checks, so
  // each id here can choose.
  AspectChoiceDialog dialog(core::AspectOffer{}, nullptr);
  const int id = GetParam().buttonId;
  WhileRunning(dialog.dialog(), dialog.layout(),
               [id](QWidget* root) { Button(root, id)->click(); });
  // Run() yields the chosen mode, or no value when the window ends without a choice.
  const std::optional<core::AspectMode> mode = dialog.Run();
  ASSERT_TRUE(mode.has_value());
  EXPECT_EQ(*mode, GetParam().mode);
}
INSTANTIATE_TEST_SUITE_P(
    All, AspectChoiceButtons,
    ::testing::Values(
        AspectCase{AspectChoiceDialog::kQuickCropId, core::AspectMode::kQuickCrop},
        AspectCase{AspectChoiceDialog::kDistortImagesId, core::AspectMode::kDistortImages},
        AspectCase{AspectChoiceDialog::kDistortToSelectedId, core::AspectMode::kDistortToSelected},
        AspectCase{AspectChoiceDialog::kCropToCommonId, core::AspectMode::kCropToCommon}));

// One dialog object runs three times, so each Run() must start from an empty answer.
TEST(AspectChoiceDialog, CancelAndClosingStopTheJob) {
  AspectChoiceDialog dialog(core::AspectOffer{}, nullptr);
  WhileRunning(dialog.dialog(), dialog.layout(),
               [](QWidget* root) { Button(root, kCancelId)->click(); });
  EXPECT_FALSE(dialog.Run().has_value());
  // A second run after a choice must not remember it when the window is closed.
  WhileRunning(dialog.dialog(), dialog.layout(),
               [](QWidget* root) { Button(root, AspectChoiceDialog::kCropToCommonId)->click(); });
  EXPECT_EQ(dialog.Run(), core::AspectMode::kCropToCommon);
  // Closing the window, rather than pressing a button, counts as no choice, even straight after a
  // run that chose.
  WhileRunning(dialog.dialog(), dialog.layout(), [&dialog](QWidget*) { dialog.dialog()->close(); });
  EXPECT_FALSE(dialog.Run().has_value());
}

TEST(AspectChoiceDialog, TextsAndQuickCropAsTheDefault) {
  AspectChoiceDialog dialog(core::AspectOffer{}, nullptr);
  QWidget* root = dialog.layout();
  EXPECT_EQ(dialog.dialog()->windowTitle(), "Files Have Different Aspect Ratios!");
  EXPECT_EQ(Button(root, AspectChoiceDialog::kQuickCropId)->text(),
            "&Quick Crop (Crop Images to Ouptut size)");
  EXPECT_EQ(Button(root, AspectChoiceDialog::kDistortImagesId)->text(),
            "&Distort Images to Output Size");
  EXPECT_EQ(Button(root, AspectChoiceDialog::kDistortToSelectedId)->text(),
            "Distort to &Aspect Ratio of Selected Image ");
  EXPECT_EQ(Button(root, AspectChoiceDialog::kCropToCommonId)->text(), "&Crop Images to Same Size");
  EXPECT_EQ(Button(root, kCancelId)->text(), "Cancel");
  // Quick Crop is the default button, the one Enter presses.
  EXPECT_TRUE(Button(root, AspectChoiceDialog::kQuickCropId)->isDefault());
  EXPECT_FALSE(Button(root, AspectChoiceDialog::kDistortImagesId)->isDefault());
  for (int id :
       {AspectChoiceDialog::kQuickCropId, AspectChoiceDialog::kDistortImagesId,
        AspectChoiceDialog::kDistortToSelectedId, AspectChoiceDialog::kCropToCommonId, kCancelId}) {
    EXPECT_TRUE(Button(root, id)->isEnabled()) << id;
  }
}

struct EnablingCase {
  bool quickCrop;
  bool toSelected;
};
void PrintTo(const EnablingCase& c, std::ostream* os) {
  *os << "quickCrop " << c.quickCrop << " toSelected " << c.toSelected;
}
class AspectChoiceEnabling : public ::testing::TestWithParam<EnablingCase> {};
TEST_P(AspectChoiceEnabling, FollowsTheOfferAndTheOthersStayOn) {
  const EnablingCase c = GetParam();
  // The two offer flags, in order: whether Quick Crop and Distort to Selected are offered.
  AspectChoiceDialog dialog(core::AspectOffer{c.quickCrop, c.toSelected}, nullptr);
  QWidget* root = dialog.layout();
  EXPECT_EQ(Button(root, AspectChoiceDialog::kQuickCropId)->isEnabled(), c.quickCrop);
  EXPECT_EQ(Button(root, AspectChoiceDialog::kDistortToSelectedId)->isEnabled(), c.toSelected);
  EXPECT_TRUE(Button(root, AspectChoiceDialog::kDistortImagesId)->isEnabled());
  EXPECT_TRUE(Button(root, AspectChoiceDialog::kCropToCommonId)->isEnabled());
  EXPECT_TRUE(Button(root, kCancelId)->isEnabled());
  // Enter never lands on a disabled button.
  EXPECT_EQ(Button(root, AspectChoiceDialog::kQuickCropId)->isDefault(), c.quickCrop);
  // With Quick Crop off, Distort Images becomes the default instead.
  EXPECT_EQ(Button(root, AspectChoiceDialog::kDistortImagesId)->isDefault(), !c.quickCrop);
  // A disabled button cannot choose: clicking it leaves the window open.
  WhileRunning(dialog.dialog(), root, [c](QWidget* r) {
    // Clicking a disabled QPushButton emits nothing, so these clicks leave Run() waiting until
    // Cancel.
    if (!c.quickCrop) Button(r, AspectChoiceDialog::kQuickCropId)->click();
    if (!c.toSelected) Button(r, AspectChoiceDialog::kDistortToSelectedId)->click();
    Button(r, kCancelId)->click();
  });
  // Only Cancel ended the run, so there is no mode.
  EXPECT_FALSE(dialog.Run().has_value());
}
INSTANTIATE_TEST_SUITE_P(All, AspectChoiceEnabling,
                         ::testing::Values(EnablingCase{true, true}, EnablingCase{false, true},
                                           EnablingCase{true, false}, EnablingCase{false, false}));

// ---- "Resolution Enhancement" ----------------------------------------------------

core::EnhancementOffer ThreeLevels(bool invert) {
  // Three entry texts and the invert flag as offered; the texts are listed as given.
  return {{"No Boost", "Enhance=2*  (4 times the size w=40 h=20)",
           "Enhance=3   (9 times the size w=60 h=30)"},
          invert};
}

QListWidget* Levels(QWidget* root) {
  return Control<QListWidget>(root, EnhancementDialog::kLevelListId);
}
QCheckBox* InvertBox(QWidget* root) {
  return Control<QCheckBox>(root, EnhancementDialog::kInvertFocusId);
}

TEST(EnhancementDialog, ListsTheOfferWithLevelTwoSelectedAndTheBoxAsOffered) {
  for (bool invert : {false, true}) {
    // A fresh dialog for each invert value, so the box state cannot carry over.
    EnhancementDialog dialog(ThreeLevels(invert), nullptr);
    QWidget* root = dialog.layout();
    EXPECT_EQ(dialog.dialog()->windowTitle(), "Resolution Enhancement");
    ASSERT_EQ(Levels(root)->count(), 3);
    EXPECT_EQ(Levels(root)->item(0)->text(), "No Boost");
    EXPECT_EQ(Levels(root)->item(2)->text(), "Enhance=3   (9 times the size w=60 h=30)");
    // Row 1, level 2, is preselected when the list has at least two entries.
    EXPECT_EQ(Levels(root)->currentRow(), 1);
    EXPECT_TRUE(Levels(root)->item(1)->isSelected());
    EXPECT_EQ(InvertBox(root)->isChecked(), invert);
    EXPECT_EQ(InvertBox(root)->text(), "&Invert Optical Focus");
    EXPECT_EQ(Button(root, kOkId)->text(), "OK Enhance!");
    EXPECT_EQ(Button(root, kCancelId)->text(), "No Enhance!");
    EXPECT_TRUE(Button(root, kOkId)->isDefault());
  }
}

struct OkCase {
  int row;       ///< the entry selected before OK; -1 leaves level 2 as preselected
  bool offered;  ///< the box as offered
  bool ticked;   ///< the box at OK
  // The level Run() must report.
  int expectedLevel;
};
void PrintTo(const OkCase& c, std::ostream* os) {
  *os << "row " << c.row << " offered " << c.offered << " ticked " << c.ticked;
}
class EnhancementOk : public ::testing::TestWithParam<OkCase> {};
TEST_P(EnhancementOk, TakesTheSelectedLevelAndTheBox) {
  const OkCase c = GetParam();
  EnhancementDialog dialog(ThreeLevels(c.offered), nullptr);
  WhileRunning(dialog.dialog(), dialog.layout(), [c](QWidget* root) {
    if (c.row >= 0) Levels(root)->setCurrentRow(c.row);
    InvertBox(root)->setChecked(c.ticked);
    Button(root, kOkId)->click();
  });
  const core::EnhancementAnswer a = dialog.Run();
  // The level is the row plus one: row 0 gives 1, row 2 gives 3, and the untouched preselected row
  // 1 gives 2.
  EXPECT_EQ(a.level, c.expectedLevel);
  // On OK the box's state at the click counts, not the state offered.
  EXPECT_EQ(a.invertOpticalFocus, c.ticked);
}
INSTANTIATE_TEST_SUITE_P(All, EnhancementOk,
                         ::testing::Values(OkCase{-1, false, false, 2}, OkCase{0, false, true, 1},
                                           OkCase{2, true, false, 3}, OkCase{2, true, true, 3}));

TEST(EnhancementDialog, NoEnhanceAndClosingGiveLevelOneAndKeepTheBoxAsOffered) {
  for (bool offered : {false, true}) {
    EnhancementDialog dialog(ThreeLevels(offered), nullptr);
    WhileRunning(dialog.dialog(), dialog.layout(), [offered](QWidget* root) {
      Levels(root)->setCurrentRow(2);
      InvertBox(root)->setChecked(!offered);  // changed, then not confirmed
      Button(root, kCancelId)->click();
    });
    core::EnhancementAnswer a = dialog.Run();
    // No Enhance! answers level 1 whatever row was picked, and the box reverts to its offered
    // state.
    EXPECT_EQ(a.level, 1);
    EXPECT_EQ(a.invertOpticalFocus, offered);

    // A fresh dialog for the close path, so nothing from the first run carries over.
    EnhancementDialog closed(ThreeLevels(offered), nullptr);
    WhileRunning(closed.dialog(), closed.layout(), [&closed, offered](QWidget* root) {
      InvertBox(root)->setChecked(!offered);
      // Closing the window is answered like No Enhance!.
      closed.dialog()->close();
    });
    a = closed.Run();
    EXPECT_EQ(a.level, 1);
    EXPECT_EQ(a.invertOpticalFocus, offered);
  }
}

TEST(EnhancementDialog, ShortOrEmptyListsStillAnswer) {
  EnhancementDialog one({{"No Boost"}, false}, nullptr);
  // With a single entry the preselection falls back to row 0.
  EXPECT_EQ(Levels(one.layout())->currentRow(), 0);
  WhileRunning(one.dialog(), one.layout(), [](QWidget* root) { Button(root, kOkId)->click(); });
  EXPECT_EQ(one.Run().level, 1);

  EnhancementDialog none({{}, true}, nullptr);
  // An empty offer builds an empty list with no current row.
  EXPECT_EQ(Levels(none.layout())->count(), 0);
  WhileRunning(none.dialog(), none.layout(), [](QWidget* root) { Button(root, kOkId)->click(); });
  const core::EnhancementAnswer a = none.Run();
  EXPECT_EQ(a.level, 1) << "no entry selected is no enhancement";
  // The offered invert flag passes through even with nothing listed.
  EXPECT_TRUE(a.invertOpticalFocus);
}

}  // namespace
}  // namespace vexa::app
