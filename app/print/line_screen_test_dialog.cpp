// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/print/line_screen_test_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>

#include "app/separators/dialog_frame.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "print/print_test_page.h"

namespace vexa::app {
namespace {

// The width shown at first, and also the width used when the width text does not read as a number.
constexpr double kInitialWidth = 7.5;
// Indexes match the combo's items in order; FileOptionsFromControls maps the chosen index back
// through this table.
constexpr int kResolutions[] = {300, 600, 1200, 2400};
constexpr int kInitialResolution = 1;  // "600"
// An index into kAccuracyIds, not a divisor.
constexpr int kInitialAccuracy = 2;    // "0.01 LPI"

// Numbers as the dialog shows them: printf's "%g".
QString FormatG(double value) {
  // "%g" keeps at most six significant digits, which fits easily in 64 characters.
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return QString::fromLatin1(text);
}

}  // namespace

LineScreenTestDialog::LineScreenTestDialog(const core::ProcessSettings& working,
                                           platform::Platform& platform, QWidget* parent)
    : working_(working), platform_(platform), dialog_(parent) {
  root_ = EmbedLayout(dialog_, kPitchTestLayout);
  // Shown at first and kept as the fallback TestFromControls uses for text that is no number.
  startLineScreen_ = print::InitialStartLineScreen(working_);
  Control<QLineEdit>(root_, kStartId)->setText(FormatG(startLineScreen_));
  // Per-centimetre line screens swap the start label and the four accuracy labels for catalogue
  // texts 31 to 34, in the order of kAccuracyIds.
  if (print::PerCentimetre(working_)) {
    Control<QLabel>(root_, kStartLabelId)->setText(Text(kStartPerCmTextId));
    for (int i = 0; i < 4; ++i) {
      Control<QRadioButton>(root_, kAccuracyIds[i])->setText(Text(kAccuracyPerCmTextId + i));
    }
  }
  Control<QRadioButton>(root_, kAccuracyIds[kInitialAccuracy])->setChecked(true);
  // Only the width label follows metric units; the line screen labels follow PerCentimetre.
  if (working_.metricUnits) Control<QLabel>(root_, kWidthLabelId)->setText(Text(kWidthCmTextId));
  Control<QLineEdit>(root_, kWidthId)->setText(FormatG(kInitialWidth));
  auto* resolution = Control<QComboBox>(root_, kResolutionId);
  resolution->clear();
  for (int dpi : kResolutions) resolution->addItem(QString::number(dpi));
  resolution->setCurrentIndex(kInitialResolution);
  auto* heights = Control<QComboBox>(root_, kStripHeightId);
  heights->clear();
  // These four items are read back by index and cast to print::StripHeight, so their order must
  // follow that enum.
  heights->addItems(
      {QStringLiteral("0.5"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")});
  heights->setCurrentIndex(0);
  Control<QCheckBox>(root_, kToFileId)->setChecked(false);
  Control<QCheckBox>(root_, kTwentyFourBitId)->setChecked(false);
  Control<QRadioButton>(root_, kBothId)->setChecked(true);

  QObject::connect(Control<QCheckBox>(root_, kToFileId), &QCheckBox::toggled, &dialog_,
                   [this] { UpdateEnabled(); });
  // All three radios are connected because toggled fires on the radio turned off as well as the
  // one turned on.
  for (int id : {kBothId, kDoubletId, kTripletId}) {
    QObject::connect(Control<QRadioButton>(root_, id), &QRadioButton::toggled, &dialog_,
                     [this] { UpdateEnabled(); });
  }
  QObject::connect(Control<QPushButton>(root_, kOkId), &QPushButton::clicked, &dialog_,
                   [this] { Print(); });
  QObject::connect(Control<QPushButton>(root_, kCancelId), &QPushButton::clicked, &dialog_,
                   &QDialog::reject);
  // Applies the opening state: with "to file" off, width, resolution and 24-bit are disabled; with
  // Both, the white box is enabled.
  UpdateEnabled();
}

void LineScreenTestDialog::UpdateEnabled() {
  const bool toFile = Control<QCheckBox>(root_, kToFileId)->isChecked();
  Control<QLineEdit>(root_, kWidthId)->setEnabled(toFile);
  Control<QComboBox>(root_, kResolutionId)->setEnabled(toFile);
  Control<QCheckBox>(root_, kTwentyFourBitId)->setEnabled(toFile);
  // True for Both as well as Triplet: only Doublet disables the white box.
  const bool triplet = !Control<QRadioButton>(root_, kDoubletId)->isChecked();
  Control<QCheckBox>(root_, kWhiteId)->setEnabled(triplet);
}

bool LineScreenTestDialog::Run() {
  return dialog_.exec() == QDialog::Accepted;
}

print::LineScreenTest LineScreenTestDialog::TestFromControls() const {
  print::LineScreenTest test;
  // If no accuracy radio is checked, accuracyDivisor keeps the value LineScreenTest starts with.
  for (int i = 0; i < 4; ++i) {
    if (Control<QRadioButton>(root_, kAccuracyIds[i])->isChecked()) {
      test.accuracyDivisor = print::AccuracyDivisor(static_cast<print::Accuracy>(i));
    }
  }
  test.startLineScreen = print::ReadNumber(
      Control<QLineEdit>(root_, kStartId)->text().toStdString(), startLineScreen_);
  test.perCentimetre = print::PerCentimetre(working_);
  test.stripHeight = static_cast<print::StripHeight>(
      std::max(0, Control<QComboBox>(root_, kStripHeightId)->currentIndex()));
  if (Control<QRadioButton>(root_, kDoubletId)->isChecked()) {
    test.bands = print::TestBands::kDoublet;
  } else if (Control<QRadioButton>(root_, kTripletId)->isChecked()) {
    test.bands = print::TestBands::kTriplet;
  } else {
    test.bands = print::TestBands::kBoth;
  }
  auto* white = Control<QCheckBox>(root_, kWhiteId);
  // A box left checked and then disabled by choosing Doublet does not count.
  test.whiteInsteadOfRed = white->isEnabled() && white->isChecked();
  return test;
}

print::TestFileOptions LineScreenTestDialog::FileOptionsFromControls() const {
  print::TestFileOptions options;
  options.width =
      print::ReadNumber(Control<QLineEdit>(root_, kWidthId)->text().toStdString(), kInitialWidth);
  const int index = Control<QComboBox>(root_, kResolutionId)->currentIndex();
  // An index outside the four entries, -1 included, falls back to 600 dpi.
  options.resolution = kResolutions[index >= 0 && index < 4 ? index : kInitialResolution];
  options.twentyFourBit = Control<QCheckBox>(root_, kTwentyFourBitId)->isChecked();
  return options;
}

void LineScreenTestDialog::Print() {
  print::LineScreenTest test = TestFromControls();
  // Keeps the start that was used, so it becomes the fallback if the dialog runs again.
  startLineScreen_ = test.startLineScreen;
  // The file and printer dialogs open over this dialog.
  const platform::Owner owner{&dialog_};
  if (Control<QCheckBox>(root_, kToFileId)->isChecked()) {
    lastFileResult_ =
        print::WriteTestFile(platform_, owner, test, FileOptionsFromControls(), working_, {});
  } else {
    const bool barrier = (working_.productMode & core::kModeBarrier) != 0;
    lastPageOutcome_ = print::PrintTestPage(platform_, owner, test, barrier);
  }
  // The dialog closes whatever the outcome, so Run is true whenever Print ran; the outcome is kept
  // in lastFileResult_ or lastPageOutcome_.
  dialog_.accept();
}

}  // namespace vexa::app
