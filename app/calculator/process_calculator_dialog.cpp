// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/calculator/process_calculator_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "app/options/options_model.h"
#include "app/separators/dialog_frame.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "image/raster_image.h"

namespace vexa::app {
namespace {

// Control ids of layouts 133 and 142.
constexpr int kLineScreen = 1000, kWidth = 1001, kHeight = 1002, kImageCount = 1008;
constexpr int kPixelWidth = 1004, kPixelHeight = 1005;
constexpr int kLineScreenLabel = 1039, kWidthLabel = 1037, kHeightLabel = 1038;
constexpr int kBlack = 1059, kClear = 1007, kClearStrips = 1057, kClearPercent = 1100;
constexpr int kBlackClearDrive = 1063, kBlackLabel = 1060, kClearLabel = 1061;

// Catalogue texts of the calculator.
constexpr int kBarriersBpcm = 84, kLineScreenLpcm = 85, kWidthCm = 86, kHeightCm = 87;
constexpr int kBlackCm = 88, kClearCm = 89, kBarriersBpi = 90, kLineScreenLpi = 91;

// Shorthand for the calculator's line-edit fields, found by control id.
QLineEdit* Edit(QWidget* root, int id) {
  return Control<QLineEdit>(root, id);
}

// Both readers hand the field text to the model's parsers. nullopt means the text was not accepted
// as a number.
std::optional<double> ReadNumber(const QString& text) {
  return ParseNumber(text.toStdString());
}
std::optional<std::int32_t> ReadWhole(const QString& text) {
  return ParseWholeNumber(text.toStdString());
}

}  // namespace

ProcessCalculatorDialog::ProcessCalculatorDialog(core::ProcessSettings& settings,
                                                 std::int32_t imageCount, bool barrier,
                                                 QWidget* parent)
    : model_(settings, imageCount, barrier), dialog_(parent) {
  // With barrier the layout is 142, which has the black and clear fields; otherwise it is 133. The
  // fields are filled before Connect, so that first fill starts no rule.
  root_ = EmbedLayout(dialog_, barrier ? kBarrierCalculatorLayout : kProcessCalculatorLayout);
  SetLabels(settings);
  ShowFields(0);
  RefreshEnabling();
  Connect();
}

void ProcessCalculatorDialog::SetLabels(const core::ProcessSettings& s) {
  const bool metric = s.metricUnits != 0;
  // Centimetres per unit are named only when metric units are shown and the line screen is not
  // kept in inches. Metric with inches keeps the lpi or bpi label.
  const bool perCm = metric && !s.lineScreenInInches;
  // Picks one of four line-screen labels: barriers or lines, each per cm or per inch.
  const int lineScreen = model_.barrier() ? (perCm ? kBarriersBpcm : kBarriersBpi)
                                          : (perCm ? kLineScreenLpcm : kLineScreenLpi);
  Control<QLabel>(root_, kLineScreenLabel)->setText(Text(lineScreen));
  // In inches the layout's own texts stand.
  if (!metric) return;
  Control<QLabel>(root_, kWidthLabel)->setText(Text(kWidthCm));
  Control<QLabel>(root_, kHeightLabel)->setText(Text(kHeightCm));
  if (model_.barrier()) {
    Control<QLabel>(root_, kBlackLabel)->setText(Text(kBlackCm));
    Control<QLabel>(root_, kClearLabel)->setText(Text(kClearCm));
  }
}

void ProcessCalculatorDialog::Connect() {
  // Each edit runs its model rule and then rewrites every other field. ShowFields(id) skips the
  // field being typed in, so partial text and the cursor stay. busy_ ignores the textChanged
  // signals that ShowFields' own setText calls fire.
  auto onText = [this](int id, auto apply) {
    QObject::connect(Edit(root_, id), &QLineEdit::textChanged, &dialog_,
                     [this, id, apply](const QString& text) {
                       if (busy_) return;
                       apply(text);
                       ShowFields(id);
                     });
  };
  // Text that is no number leaves the value in force as it was, except for
  // the barrier counts, where it counts as 0.
  onText(kLineScreen, [this](const QString& t) {
    if (auto v = ReadNumber(t)) model_.EditLineScreen(*v);
  });
  onText(kWidth, [this](const QString& t) {
    if (auto v = ReadNumber(t)) model_.EditWidth(*v);
  });
  onText(kHeight, [this](const QString& t) {
    if (auto v = ReadNumber(t)) model_.EditHeight(*v);
  });
  onText(kImageCount, [this](const QString& t) {
    if (auto v = ReadWhole(t)) model_.EditImageCount(*v);
  });
  onText(kPixelWidth, [this](const QString& t) {
    if (auto v = ReadWhole(t)) model_.EditPixelWidth(*v);
  });
  onText(kPixelHeight, [this](const QString& t) {
    if (auto v = ReadWhole(t)) model_.EditPixelHeight(*v);
  });
  if (model_.barrier()) {
    onText(kBlack, [this](const QString& t) {
      if (auto v = ReadNumber(t)) model_.EditBlack(*v);
    });
    onText(kClear, [this](const QString& t) {
      if (auto v = ReadNumber(t)) model_.EditClear(*v);
    });
    // Strips and percent pass the optional through, so the model turns text that is no number into
    // 0 rather than ignoring it.
    onText(kClearStrips, [this](const QString& t) { model_.EditClearStrips(ReadNumber(t)); });
    onText(kClearPercent, [this](const QString& t) { model_.EditClearPercent(ReadNumber(t)); });
    // A clamped count is written back once the person leaves the field, not
    // while typing in it.
    for (int id : {kClearStrips, kClearPercent}) {
      QObject::connect(Edit(root_, id), &QLineEdit::editingFinished, &dialog_,
                       [this] { ShowFields(0); });
    }
    // The checkbox picks which pair drives. RefreshEnabling then enables that pair and disables
    // the other.
    QObject::connect(Control<QCheckBox>(root_, kBlackClearDrive), &QCheckBox::toggled, &dialog_,
                     [this](bool on) {
                       model_.SetBlackClearDrive(on);
                       RefreshEnabling();
                     });
  }
  QObject::connect(Control<QPushButton>(root_, kOkId), &QPushButton::clicked, &dialog_, [this] {
    // The line screen and size are stored once more before the dialog closes.
    model_.Done();
    dialog_.accept();
  });
}

void ProcessCalculatorDialog::OpenForInput() {
  // Each Open runs its model rule first. ShowFields(0) matches no control id, so every field is
  // rewritten.
  model_.OpenForInput();
  ShowFields(0);
}

void ProcessCalculatorDialog::OpenForOutput(std::int32_t pixelWidth, std::int32_t pixelHeight) {
  model_.OpenForOutput(pixelWidth, pixelHeight);
  ShowFields(0);
}

void ProcessCalculatorDialog::Run() {
  dialog_.exec();
}

void ProcessCalculatorDialog::ShowFields(int editedId) {
  // Stays set across all the setText calls below, so none of them feeds back into the model.
  busy_ = true;
  auto number = [this, editedId](int id, double value) {
    // The field being edited keeps its typed text, for example "6." while it is still being typed.
    if (id != editedId) Edit(root_, id)->setText(QString::fromStdString(FormatNumber(value)));
  };
  auto whole = [this, editedId](int id, std::int32_t value) {
    if (id != editedId) Edit(root_, id)->setText(QString::number(value));
  };
  number(kLineScreen, model_.lineScreen());
  number(kWidth, model_.width());
  number(kHeight, model_.height());
  whole(kImageCount, model_.imageCount());
  whole(kPixelWidth, model_.pixelWidth());
  whole(kPixelHeight, model_.pixelHeight());
  if (model_.barrier()) {
    number(kBlack, model_.black());
    number(kClear, model_.clear());
    number(kClearStrips, model_.clearStrips());
    number(kClearPercent, model_.clearPercent());
  }
  busy_ = false;
}

// Only the barrier layout has the drive checkbox and width fields.
void ProcessCalculatorDialog::RefreshEnabling() {
  if (!model_.barrier()) return;
  const bool widths = model_.blackClearDrive();
  // Puts the checkbox in line with the model. In the constructor this runs before Connect, so no
  // toggled handler fires.
  Control<QCheckBox>(root_, kBlackClearDrive)->setChecked(widths);
  // Black and clear are editable only while the widths drive; the strips and percent only while
  // they do not.
  for (int id : {kBlack, kClear}) Edit(root_, id)->setEnabled(widths);
  for (int id : {kClearStrips, kClearPercent}) Edit(root_, id)->setEnabled(!widths);
}

void RunProcessCalculatorInput(core::ProcessSettings& settings, std::int32_t rowCount, bool barrier,
                               QWidget* parent) {
  ProcessCalculatorDialog calculator(settings, rowCount, barrier, parent);
  calculator.OpenForInput();
  calculator.Run();
}

bool RunProcessCalculatorOutput(core::ProcessSettings& settings, std::int32_t rowCount,
                                image::FormatPlugins& plugins, const std::string& fileName,
                                bool barrier, QWidget* parent) {
  image::RasterImage facts;
  facts.fileName = fileName;
  // The header counts as read only when ReadHeader returns 0, the image is not marked failed, and
  // both sides are positive. Otherwise no size is derived from a pixel count that was never read.
  const bool read =
      facts.ReadHeader(plugins) == 0 && !facts.failed && facts.width > 0 && facts.height > 0;
  ProcessCalculatorDialog calculator(settings, rowCount, barrier, parent);
  if (read) {
    calculator.OpenForOutput(facts.width, facts.height);
  } else {
    calculator.OpenForInput();
  }
  calculator.Run();
  return read;
}

}  // namespace vexa::app
