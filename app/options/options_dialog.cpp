// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/options/options_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/options/options_model.h"
#include "app/separators/separator_options_dialog.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "platform/messages.h"

namespace vexa::app {
namespace {

// Control ids of the Options layouts.
constexpr int kWidth = 1015, kHeight = 1013, kWidthLabel = 1037, kHeightLabel = 1038;
constexpr int kSizeFromWorking = 1034, kInches = 1030, kCm = 1031, kAlwaysLpi = 1173;
constexpr int kLineScreen = 1035, kLineScreenLabel = 1039, kLineScreenFromWorking = 1036;
constexpr int kCompression = 1049, kMarks = 1114, kResample = 1177, kResamplePpi = 1176;
constexpr int kResampleLabel = 1175, kHorizontal = 1009, kVertical = 1010;
constexpr int kAutoPrint = 1041, kAutoSave = 1042, kUseSeparators = 1178;
constexpr int kSeparatorSettings = 1179, kSeparatorsFromWorking = 1186;
constexpr int kInvertSeparations = 1294, kInvertFocus = 1298;
constexpr int kPrintBarrier = 1054, kClearStripsAuto = 1096, kBarrierSettingAuto = 1097;
constexpr int kBarrierOption = 1053, kClearStrips = 1057, kBarrierSetting = 1055;

// Catalogue ids of the questions.
constexpr int kUnitsCaption = 61;        // "Change of units"
constexpr int kUnitsQuestion = 62;       // "Changing units from inches to cm.  Adjust parameters?"
constexpr int kBarrierLpiQuestion = 67;  // "Changing barrier spacing from cm to inches. ..."
constexpr int kLpiQuestion = 68;         // "Changing line spacing from cm to inches. ..."

QString ToQ(const std::string& text) {
  return QString::fromStdString(text);
}

// Shows `value` through FormatNumber, so 12.3456789 appears as "12.3457".
void ShowNumber(QWidget* root, int id, double value) {
  Control<QLineEdit>(root, id)->setText(ToQ(FormatNumber(value)));
}

// Reads an edit into `field`; text that does not parse leaves the field alone.
void ReadNumber(QWidget* root, int id, double& field) {
  // ParseNumber stops at the first character that is not part of a number, so "8.5 in" stores 8.5.
  if (auto value = ParseNumber(Control<QLineEdit>(root, id)->text().toStdString())) field = *value;
}

// Rewrites the edit's own text; with factor 2.54, "10" becomes "25.4", and text that does not
// parse is left as typed.
void ScaleEdit(QWidget* root, int id, double factor) {
  QLineEdit* edit = Control<QLineEdit>(root, id);
  edit->setText(ToQ(ScaleText(edit->text().toStdString(), factor)));
}

void SetCheck(QWidget* root, int id, bool on) {
  Control<QCheckBox>(root, id)->setChecked(on);
}
bool Checked(QWidget* root, int id) {
  return Control<QCheckBox>(root, id)->isChecked();
}

// Runs Separator Options on `values`; true, with `values` replaced, after its OK.
bool EditSeparators(SeparatorValues& values, core::OptionsState& options,
                    platform::Platform& platform, QDialog& owner) {
  // The chooser is handed the saved palette by reference; the separator values themselves travel
  // in `values`.
  SeparatorOptionsDialog separators(values, options.saved.customColours, platform, &owner);
  const std::optional<SeparatorValues> edited = separators.Run();
  // The chooser's palette is one for the whole program, whichever copy holds it.
  options.working.customColours = options.saved.customColours;
  // The palette copy above runs before this test, so it happens on Cancel too.
  if (!edited) return false;
  values = *edited;
  return true;
}

}  // namespace

OptionsDialog::OptionsDialog(core::OptionsState& options, platform::Platform& platform,
                             QWidget* parent, bool barrier)
    : options_(options), platform_(platform), barrier_(barrier), dialog_(parent) {
  // `barrier` picks the layout with the barrier controls; barrier_ guards every use of those
  // controls below.
  const int layoutId = barrier ? kBarrierOptionsLayout : kOptionsLayout;
  root_ = LoadLayoutOrStandIn(layoutId, &dialog_).release();  // the dialog owns it from here
  // The vertical box places root_ inside dialog_, and the dialog takes its title from the layout.
  auto* box = new QVBoxLayout(&dialog_);
  box->addWidget(root_);
  dialog_.setWindowTitle(root_->windowTitle());

  // Fill runs before any connection is made, so the checks and radios it sets start no handler.
  Fill();

  // clicked, not toggled, so only a click starts a unit change; Fill's setChecked does not.
  QObject::connect(Control<QRadioButton>(root_, kInches), &QRadioButton::clicked, &dialog_,
                   [this] { ChangeUnits(false); });
  QObject::connect(Control<QRadioButton>(root_, kCm), &QRadioButton::clicked, &dialog_,
                   [this] { ChangeUnits(true); });
  // clicked passes the box's new state, which becomes the new "always lpi" value.
  QObject::connect(Control<QCheckBox>(root_, kAlwaysLpi), &QCheckBox::clicked, &dialog_,
                   [this](bool checked) { ToggleLineScreenInInches(checked); });
  QObject::connect(Control<QCheckBox>(root_, kResample), &QCheckBox::toggled, &dialog_,
                   [this] { RefreshEnabling(); });
  QObject::connect(Control<QCheckBox>(root_, kUseSeparators), &QCheckBox::toggled, &dialog_,
                   [this] { RefreshEnabling(); });
  QObject::connect(Control<QPushButton>(root_, kSizeFromWorking), &QPushButton::clicked, &dialog_,
                   [this] { FromWorkingSize(); });
  QObject::connect(Control<QPushButton>(root_, kLineScreenFromWorking), &QPushButton::clicked,
                   &dialog_, [this] { FromWorkingLineScreen(); });
  QObject::connect(Control<QPushButton>(root_, kSeparatorsFromWorking), &QPushButton::clicked,
                   &dialog_, [this] { FromWorkingSeparators(); });
  QObject::connect(Control<QPushButton>(root_, kSeparatorSettings), &QPushButton::clicked, &dialog_,
                   [this] {
                     // Separator Settings works on a copy of the dialog's separator members; they
                     // change only after the separator dialog's OK, and options_.saved only after
                     // this dialog's OK.
                     SeparatorValues copy{separatorRatio_, separatorBlend_, separatorColourRgb_,
                                          separatorColourCmyk_};
                     if (!EditSeparators(copy, options_, platform_, dialog_)) return;
                     separatorRatio_ = copy.ratio;
                     separatorBlend_ = copy.blend;
                     separatorColourRgb_ = copy.colourRgb;
                     separatorColourCmyk_ = copy.colourCmyk;
                   });
  QObject::connect(Control<QPushButton>(root_, kOkId), &QPushButton::clicked, &dialog_,
                   [this] { Accept(); });
  // Cancel closes at once; apart from the palette that EditSeparators writes, nothing in options_
  // has been touched by then.
  QObject::connect(Control<QPushButton>(root_, kCancelId), &QPushButton::clicked, &dialog_,
                   &QDialog::reject);
  // The two auto boxes exist only in the barrier layout, so they are connected only in barrier
  // mode.
  if (barrier_) {
    QObject::connect(Control<QCheckBox>(root_, kClearStripsAuto), &QCheckBox::toggled, &dialog_,
                     [this] { RefreshEnabling(); });
    QObject::connect(Control<QCheckBox>(root_, kBarrierSettingAuto), &QCheckBox::toggled, &dialog_,
                     [this] { RefreshEnabling(); });
  }
}

OptionsDialog::~OptionsDialog() = default;

bool OptionsDialog::Run() {
  return dialog_.exec() == QDialog::Accepted;
}

void OptionsDialog::Fill() {
  const core::ProcessSettings& s = options_.saved;
  // metric_ and lineScreenInInches_ hold the state of the unit controls; ChangeUnits and
  // ToggleLineScreenInInches compare against them.
  metric_ = s.metricUnits != 0;
  lineScreenInInches_ = s.lineScreenInInches != 0;
  ShowNumber(root_, kWidth, s.outputWidth);
  ShowNumber(root_, kHeight, s.outputHeight);
  Control<QRadioButton>(root_, metric_ ? kCm : kInches)->setChecked(true);
  SetCheck(root_, kAlwaysLpi, lineScreenInInches_);
  // With cm units and "always lpi" set, a stored 20 lines per cm shows as 20 × 2.54 = 50.8.
  ShowNumber(root_, kLineScreen, LineScreenShown(s.lineScreen, metric_, lineScreenInInches_));
  // The box means compression on, so it shows the inverse of noCompression.
  SetCheck(root_, kCompression, s.noCompression == 0);
  SetCheck(root_, kMarks, s.alignmentMarks != 0);
  SetCheck(root_, kResample, s.resampleOutput != 0);
  ShowNumber(root_, kResamplePpi, s.resamplePpi);
  // The direction is a property of the job at hand, so it comes from the
  // working settings while everything else shows the saved defaults.
  Control<QRadioButton>(root_, options_.working.verticalInterlace ? kVertical : kHorizontal)
      ->setChecked(true);
  SetCheck(root_, kAutoPrint, s.printAfterProcessing != 0);
  SetCheck(root_, kAutoSave, s.saveAfterProcessing != 0);
  SetCheck(root_, kUseSeparators, s.useSeparators != 0);
  // The separator values live in members rather than controls, since only the separator dialog
  // shows them.
  separatorRatio_ = s.separatorRatio;
  separatorBlend_ = s.separatorBlend;
  separatorColourRgb_ = s.separatorColourRgb;
  separatorColourCmyk_ = s.separatorColourCmyk;
  SetCheck(root_, kInvertSeparations, s.invertSeparations != 0);
  SetCheck(root_, kInvertFocus, s.invertOpticalFocus != 0);
  if (barrier_) {
    SetCheck(root_, kPrintBarrier, s.printBarrierAfterProcessing != 0);
    SetCheck(root_, kClearStripsAuto, s.clearStripsAuto != 0);
    SetCheck(root_, kBarrierSettingAuto, s.barrierSettingAuto != 0);
    SetCheck(root_, kBarrierOption, s.barrierOption != 0);
    ShowNumber(root_, kClearStrips, s.clearStrips);
    ShowNumber(root_, kBarrierSetting, s.barrierSetting);
  }
  // Labels and enabling are derived from the unit state and boxes set just above, so they run
  // last.
  RefreshLabels();
  RefreshEnabling();
}

// A yes/no question under the "Change of units" caption; any answer but Yes counts as no.
bool OptionsDialog::Ask(int textId) {
  return platform::ShowMessage(platform_, platform::Owner{&dialog_}, textId, kUnitsCaption,
                               platform::kExclamationYesNo) == platform::Button::kYes;
}

void OptionsDialog::ChangeUnits(bool toMetric) {
  // Clicking the radio that is already selected does nothing.
  if (toMetric == metric_) return;
  // A No keeps the numbers as typed, but the units, labels and enabling still switch below.
  if (Ask(kUnitsQuestion)) {
    // To cm with "always lpi" clear: width 10 becomes 25.4, resample 300 becomes 118.11, and the
    // line screen is scaled by 0.3937 too; with the box set, the line screen factor is 1.
    const UnitSwitchFactors f = FactorsForSwitch(toMetric, Checked(root_, kAlwaysLpi));
    ScaleEdit(root_, kWidth, f.length);
    ScaleEdit(root_, kHeight, f.length);
    ScaleEdit(root_, kResamplePpi, f.resample);
    ScaleEdit(root_, kLineScreen, f.lineScreen);
  }
  metric_ = toMetric;
  RefreshLabels();
  RefreshEnabling();
}

void OptionsDialog::ToggleLineScreenInInches(bool checked) {
  // Only in cm does the box change what the line screen means; in inches the box is disabled and
  // nothing is asked. Checking it with 20 shown turns the edit into 50.8.
  if (metric_ && Ask(barrier_ ? kBarrierLpiQuestion : kLpiQuestion)) {
    ScaleEdit(root_, kLineScreen, checked ? kCmPerInch : kInchesPerCm);
  }
  lineScreenInInches_ = checked;
  RefreshLabels();
}

void OptionsDialog::RefreshLabels() {
  // In cm the line-screen label follows the "always lpi" box; barrier layouts name it as barriers.
  const UnitLabelIds ids = LabelIdsFor(metric_, lineScreenInInches_, barrier_);
  Control<QLabel>(root_, kWidthLabel)->setText(Text(ids.width));
  Control<QLabel>(root_, kHeightLabel)->setText(Text(ids.height));
  Control<QLabel>(root_, kResampleLabel)->setText(Text(ids.resample));
  Control<QLabel>(root_, kLineScreenLabel)->setText(Text(ids.lineScreen));
}

void OptionsDialog::RefreshEnabling() {
  // "Always lpi" only matters in cm, so it is disabled in inches while keeping its checked state.
  Control<QCheckBox>(root_, kAlwaysLpi)->setEnabled(metric_);
  Control<QLineEdit>(root_, kResamplePpi)->setEnabled(Checked(root_, kResample));
  Control<QPushButton>(root_, kSeparatorSettings)->setEnabled(Checked(root_, kUseSeparators));
  if (barrier_) {
    // Each auto box disables the number edit it stands for.
    Control<QLineEdit>(root_, kClearStrips)->setEnabled(!Checked(root_, kClearStripsAuto));
    Control<QLineEdit>(root_, kBarrierSetting)->setEnabled(!Checked(root_, kBarrierSettingAuto));
  }
}

void OptionsDialog::FromWorkingSize() {
  // The working size is shown as stored, with no unit scaling.
  ShowNumber(root_, kWidth, options_.working.outputWidth);
  ShowNumber(root_, kHeight, options_.working.outputHeight);
}

void OptionsDialog::FromWorkingLineScreen() {
  // Uses the same conversion as Fill, so the value matches the units the dialog shows now.
  ShowNumber(root_, kLineScreen,
             LineScreenShown(options_.working.lineScreen, metric_, lineScreenInInches_));
}

void OptionsDialog::FromWorkingSeparators() {
  const core::ProcessSettings& w = options_.working;
  separatorRatio_ = w.separatorRatio;
  separatorBlend_ = w.separatorBlend;
  separatorColourRgb_ = w.separatorColourRgb;
  separatorColourCmyk_ = w.separatorColourCmyk;
  // Setting the box emits toggled, which refreshes whether Separator Settings is enabled.
  SetCheck(root_, kUseSeparators, w.useSeparators != 0);
}

void OptionsDialog::ReadControls() {
  core::ProcessSettings& s = options_.saved;
  s.metricUnits = metric_ ? 1 : 0;
  // The "always lpi" box is stored first, because the line-screen conversion below reads it back.
  s.lineScreenInInches = Checked(root_, kAlwaysLpi) ? 1 : 0;
  ReadNumber(root_, kWidth, s.outputWidth);
  ReadNumber(root_, kHeight, s.outputHeight);
  // Example: 50.8 shown in cm with "always lpi" stores 50.8 × 0.3937 = 20; lineScreen and
  // lineScreenY get the same value, and text that does not parse leaves both alone.
  if (auto shown = ParseNumber(Control<QLineEdit>(root_, kLineScreen)->text().toStdString())) {
    s.lineScreen = LineScreenStored(*shown, metric_, s.lineScreenInInches != 0);
    s.lineScreenY = s.lineScreen;
  }
  s.noCompression = Checked(root_, kCompression) ? 0 : 1;
  s.alignmentMarks = Checked(root_, kMarks) ? 1 : 0;
  s.resampleOutput = Checked(root_, kResample) ? 1 : 0;
  ReadNumber(root_, kResamplePpi, s.resamplePpi);
  // The direction came from the working settings, but OK stores it in the saved copy, so it
  // becomes the default as well.
  s.verticalInterlace = Control<QRadioButton>(root_, kVertical)->isChecked() ? 1 : 0;
  s.printAfterProcessing = Checked(root_, kAutoPrint) ? 1 : 0;
  s.saveAfterProcessing = Checked(root_, kAutoSave) ? 1 : 0;
  s.invertSeparations = Checked(root_, kInvertSeparations) ? 1 : 0;
  s.invertOpticalFocus = Checked(root_, kInvertFocus) ? 1 : 0;
  if (barrier_) {
    s.printBarrierAfterProcessing = Checked(root_, kPrintBarrier) ? 1 : 0;
    s.clearStripsAuto = Checked(root_, kClearStripsAuto) ? 1 : 0;
    s.barrierSettingAuto = Checked(root_, kBarrierSettingAuto) ? 1 : 0;
    s.barrierOption = Checked(root_, kBarrierOption) ? 1 : 0;
    ReadNumber(root_, kClearStrips, s.clearStrips);
    ReadNumber(root_, kBarrierSetting, s.barrierSetting);
  }
  // The separator members are stored whether or not "use separators" is checked.
  s.separatorRatio = separatorRatio_;
  s.separatorBlend = separatorBlend_;
  s.separatorColourRgb = separatorColourRgb_;
  s.separatorColourCmyk = separatorColourCmyk_;
  s.useSeparators = Checked(root_, kUseSeparators) ? 1 : 0;
}

void OptionsDialog::Accept() {
  // The controls must be read into saved before saved is copied over working.
  ReadControls();
  // Every change a job dialog made since the last copy gives way to the
  // options just confirmed.
  options_.working = options_.saved;
  dialog_.accept();
}

}  // namespace vexa::app
