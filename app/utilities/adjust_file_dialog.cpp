// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/utilities/adjust_file_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/separators/dialog_frame.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"

namespace vexa::app {
namespace {

// Row labels of the metric and per-centimetre variants; the inch labels are
// the layout's own.
constexpr int kWidthCm = 94, kHeightCm = 95, kBarriersPerCm = 96, kLinesPerCm = 97;
constexpr int kBarriersPerInch = 98, kLinesPerInch = 99;

// Formats through image::ShownNumber, so the From File column, the Adjust-to column and the edit
// all show a number the same way.
QString Shown(double value) {
  return QString::fromStdString(image::ShownNumber(value));
}

}  // namespace

AdjustFileDialog::AdjustFileDialog(const image::AdjustSource& source,
                                   const image::AdjustUnits& units, bool barrierMode,
                                   platform::Platform& platform, QWidget* parent)
    : source_(source), platform_(platform), dialog_(parent) {
  // root_ must be set first, because the label lambda and every Control lookup below read it.
  root_ = EmbedLayout(dialog_, kAdjustFileLayout);
  auto label = [this](int id) { return Control<QLabel>(root_, id); };
  // Only metric units replace the width and height labels; otherwise the layout's own texts stay.
  if (units.metricUnits) {
    label(kWidthLabelId)->setText(Text(kWidthCm));
    label(kHeightLabelId)->setText(Text(kHeightCm));
  }
  // A per-centimetre label is used only when the units are metric and the line screen is not kept
  // in inches. For example, metric units with lineScreenInInches false in barrier mode give
  // kBarriersPerCm. Without metric units the label is per inch whatever lineScreenInInches holds.
  const bool perCm = units.metricUnits && !units.lineScreenInInches;
  const int lineScreenText = barrierMode ? (perCm ? kBarriersPerCm : kBarriersPerInch)
                                         : (perCm ? kLinesPerCm : kLinesPerInch);
  label(kLineScreenLabelId)->setText(Text(lineScreenText));

  label(kFromWidthId)->setText(Shown(source_.width));
  label(kFromHeightId)->setText(Shown(source_.height));
  label(kFromLineScreenId)->setText(Shown(source_.lineScreen));
  // The Adjust-to column starts equal to From File because the edit starts at the source's own
  // line screen.
  label(kToWidthId)->setText(Shown(source_.width));
  label(kToHeightId)->setText(Shown(source_.height));

  QLineEdit* edit = Control<QLineEdit>(root_, kLineScreenEditId);
  // The edit is filled before the connect, so this first text does not run LineScreenEdited.
  edit->setText(Shown(source_.lineScreen));
  QObject::connect(edit, &QLineEdit::textChanged, &dialog_, [this] { LineScreenEdited(); });
  // OK does not close the dialog itself; Accept closes it only after a successful rewrite.
  QObject::connect(Control<QPushButton>(root_, kOkId), &QPushButton::clicked, &dialog_,
                   [this] { Accept(); });
  QObject::connect(Control<QPushButton>(root_, kCancelId), &QPushButton::clicked, &dialog_,
                   &QDialog::reject);
}

bool AdjustFileDialog::Run() {
  return dialog_.exec() == QDialog::Accepted;
}

double AdjustFileDialog::TypedLineScreen() const {
  bool ok = false;
  const double value =
      QLocale::c().toDouble(Control<QLineEdit>(root_, kLineScreenEditId)->text().trimmed(), &ok);
  // Anything unparsed, infinite, zero or negative collapses to 0, the one value the callers test
  // against.
  return ok && std::isfinite(value) && value > 0 ? value : 0;
}

void AdjustFileDialog::LineScreenEdited() {
  const double lineScreen = TypedLineScreen();
  // Nothing to show for a line screen that is no number yet (an empty edit
  // while typing): a division by it would show "inf".
  QString width, height;
  if (lineScreen > 0) {
    const image::AdjustedSize size = image::AdjustedSizeFor(source_, lineScreen);
    width = Shown(size.width);
    height = Shown(size.height);
  }
  // Both labels are set in every case, so an unusable entry blanks the previous sizes instead of
  // leaving them stale.
  Control<QLabel>(root_, kToWidthId)->setText(width);
  Control<QLabel>(root_, kToHeightId)->setText(height);
}

void AdjustFileDialog::Accept() {
  // Any outcome other than kAdjusted leaves the dialog open for another try.
  if (image::AdjustFile(platform_, platform::Owner{&dialog_}, source_, TypedLineScreen()) ==
      image::AdjustOutcome::kAdjusted) {
    dialog_.accept();
  }
}

bool RunAdjustFileCommand(platform::Platform& platform, const core::ProcessSettings& settings,
                          QWidget* parent) {
  const platform::Owner owner{parent};
  platform::FileRequest request;
  request.filterId = image::kAdjustFilterId;
  request.selectedFilter = 1;  // "TIFF Files  (*.tif)"
  const std::optional<std::vector<std::string>> names = platform.AskOpenFileNames(owner, request);
  // No selection (nullopt) or an empty list ends the command; only the first chosen name is used.
  if (!names || names->empty()) return false;

  image::AdjustUnits units;
  units.metricUnits = settings.metricUnits != 0;
  units.lineScreenInInches = settings.lineScreenInInches != 0;
  image::AdjustSource source;
  // A nonzero result from LoadAdjustSource ends the command before any dialog appears.
  if (image::LoadAdjustSource(platform, owner, names->front(), units, source) != 0) return false;
  const bool barrier = (settings.productMode & core::kModeBarrier) != 0;
  AdjustFileDialog dialog(source, units, barrier, platform, parent);
  return dialog.Run();
}

}  // namespace vexa::app
