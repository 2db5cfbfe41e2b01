// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_dialogs/process_setup_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <optional>

#include "app/options/options_model.h"
#include "app/separators/alignment_mark_options_dialog.h"
#include "app/separators/dialog_frame.h"
#include "app/separators/separator_options_dialog.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "platform/messages.h"

namespace vexa::app {
namespace {

// Control ids of layout 132.
constexpr int kLineScreen = 1000, kWidth = 1001, kHeight = 1002;
// Control ids in layout 132; each id is looked up by the Control helpers whenever it is needed, so
// the dialog keeps no widget pointers besides root_.
constexpr int kLineScreenLabel = 1039, kWidthLabel = 1037, kHeightLabel = 1038;
constexpr int kPreviewWidth = 1006, kPreviewHeight = 1107;
constexpr int kResample = 1177, kResamplePpi = 1176, kResampleLabel = 1175;
constexpr int kMarks = 1114, kColourSeparations = 1120;
constexpr int kImageCount = 1008, kInputWidth = 1004, kInputHeight = 1005;
constexpr int kDirectionGroup = 1101, kHorizontal = 1009, kVertical = 1010;
constexpr int kProcessType = 1050, kOutputFromInput = 1025;
constexpr int kAspect = 1023, kCrop = 1021, kUseSeparators = 1178, kSeparatorSettings = 1179;
constexpr int kMarkOptions = 1295, kSaveProject = 1042;

// Catalogue texts of this dialog.
constexpr int kWidthCm = 9, kHeightCm = 10, kBarriersBpcm = 11, kBarriersBpi = 12;
constexpr int kLineScreenLpcm = 13, kLineScreenLpi = 14, kRgb = 15, kCmyk = 16;
constexpr int kBarrierDirection = 17, kInterlaceDirection = 18, kResamplePpcm = 19;
constexpr int kNotApplicable = 20;
// Text ids of the warning that Validate shows when resampling may be too coarse, and of its
// caption.
constexpr int kResampleWarning = 210, kResampleWarningCaption = 209;

// Writes through FormatNumber, which is the counterpart of the ParseNumber used by ReadNumber.
// setText fires textChanged, so callers that write a computed value set busy_ first.
void ShowNumber(QWidget* root, int id, double value) {
  Control<QLineEdit>(root, id)->setText(QString::fromStdString(FormatNumber(value)));
}

// The field's number, or nothing when its text is no number: the value in
// force then stays as it was.
std::optional<double> ReadNumber(const QString& text) {
  return ParseNumber(text.toStdString());
}

QCheckBox* Box(QWidget* root, int id) {
  return Control<QCheckBox>(root, id);
}

}  // namespace

// palette_ starts as a copy of the job's custom colours and is used by EditSeparators only when
// options_ is null.
ProcessSetupDialog::ProcessSetupDialog(core::ProcessSetup& setup, platform::Platform& platform,
                                       QWidget* parent, core::OptionsState* options,
                                       SaveProjectHook saveProject)
    : setup_(setup),
      platform_(platform),
      options_(options),
      saveProject_(std::move(saveProject)),
      palette_(setup.values().customColours),
      dialog_(parent) {
  root_ = EmbedLayout(dialog_, kProcessSetupLayout);
  // Fill runs before Connect, so writing the starting values into the controls fires no handler
  // that would write them back into setup_.
  Fill();
  Connect();
}

void ProcessSetupDialog::Fill() {
  core::ProcessSettings& s = setup_.values();
  const bool metric = s.metricUnits != 0;
  const bool barrier = (s.productMode & core::kModeBarrier) != 0;
  // In inches the layout's own texts stand; only centimetres replace them.
  if (metric) {
    Control<QLabel>(root_, kWidthLabel)->setText(Text(kWidthCm));
    Control<QLabel>(root_, kHeightLabel)->setText(Text(kHeightCm));
    Control<QLabel>(root_, kResampleLabel)->setText(Text(kResamplePpcm));
  }
  // The line screen may stay per inch while sizes are in centimetres. In barrier mode, metric
  // without lineScreenInInches gives kBarriersBpcm; metric with it, or inches, gives kBarriersBpi.
  const bool perCm = metric && !s.lineScreenInInches;
  const int lineScreenLabel =
      barrier ? (perCm ? kBarriersBpcm : kBarriersBpi) : (perCm ? kLineScreenLpcm : kLineScreenLpi);
  Control<QLabel>(root_, kLineScreenLabel)->setText(Text(lineScreenLabel));
  Control<QGroupBox>(root_, kDirectionGroup)
      ->setTitle(Text(barrier ? kBarrierDirection : kInterlaceDirection));

  ShowNumber(root_, kLineScreen, setup_.lineScreen());
  ShowSize();
  ShowNumber(root_, kResamplePpi, s.resamplePpi);

  // Colour separations exclude resampling, as the box rule below says.
  if (s.colourSeparations) s.resampleOutput = 0;
  // The box is set only after the rule above, so it never starts ticked together with colour
  // separations. RefreshEnabling at the end then greys it out.
  Box(root_, kResample)->setChecked(s.resampleOutput != 0);
  Box(root_, kMarks)->setChecked(s.alignmentMarks != 0);
  Box(root_, kColourSeparations)->setChecked(s.colourSeparations != 0);
  Box(root_, kUseSeparators)->setChecked(s.useSeparators != 0);
  // Ticking one of the two buttons unticks the other through the auto-exclusivity of radio buttons
  // that share a parent.
  Control<QRadioButton>(root_, s.verticalInterlace ? kVertical : kHorizontal)->setChecked(true);

  Control<QLabel>(root_, kImageCount)->setText(QString::number(setup_.imageCount()));
  // Without input sizes, both fields show the not-applicable text, and "output from input" is
  // disabled because it has no size to copy.
  const bool input = setup_.showsInputSize();
  Control<QLabel>(root_, kInputWidth)
      ->setText(input ? QString::number(setup_.inputWidth()) : Text(kNotApplicable));
  Control<QLabel>(root_, kInputHeight)
      ->setText(input ? QString::number(setup_.inputHeight()) : Text(kNotApplicable));
  Control<QLabel>(root_, kProcessType)->setText(Text(setup_.cmyk() ? kCmyk : kRgb));
  Control<QPushButton>(root_, kOutputFromInput)->setEnabled(input);

  // The model decides both the tick and whether each of these two boxes may be changed.
  QCheckBox* aspect = Box(root_, kAspect);
  aspect->setChecked(setup_.preserveAspect());
  aspect->setEnabled(setup_.aspectBoxEnabled());
  QCheckBox* crop = Box(root_, kCrop);
  crop->setChecked(setup_.cropInputs());
  crop->setEnabled(setup_.cropBoxEnabled());

  Control<QPushButton>(root_, kMarkOptions)->setEnabled(options_ != nullptr);
  // Save Project needs the options, since it stores into their working settings, and also a hook
  // to write the project.
  Control<QPushButton>(root_, kSaveProject)->setEnabled(options_ != nullptr && saveProject_);
  // RefreshEnabling reads the ticks set above, so it must come after them.
  RefreshEnabling();
  ShowPreview();
}

void ProcessSetupDialog::Connect() {
  // Each change sets the model through apply and refreshes the preview. Text that is not a number
  // leaves the model as it was, but the preview is still refreshed. Changes made while busy_ is
  // set are the dialog's own writes and are dropped.
  auto onText = [this](int id, auto apply) {
    QObject::connect(Control<QLineEdit>(root_, id), &QLineEdit::textChanged, &dialog_,
                     [this, apply](const QString& text) {
                       if (busy_) return;
                       if (const std::optional<double> value = ReadNumber(text)) apply(*value);
                       ShowPreview();
                     });
  };
  onText(kLineScreen, [this](double v) { setup_.SetLineScreen(v); });
  // A size edit rewrites only the other size, never the field being typed in.
  onText(kWidth, [this](double v) {
    setup_.EditWidth(v);
    if (setup_.preserveAspect()) {
      // Without busy_, writing the height would run the height handler, which calls EditHeight and
      // then writes back into the width being typed. With the aspect kept, typing a width shows
      // the model's new height and nothing more.
      busy_ = true;
      ShowNumber(root_, kHeight, setup_.height());
      busy_ = false;
    }
  });
  onText(kHeight, [this](double v) {
    setup_.EditHeight(v);
    if (setup_.preserveAspect()) {
      busy_ = true;
      ShowNumber(root_, kWidth, setup_.width());
      busy_ = false;
    }
  });
  // The resample resolution goes straight into the settings; the model does no check on it here.
  onText(kResamplePpi, [this](double v) { setup_.values().resamplePpi = v; });

  // Boxes enable other controls, so every toggle reruns RefreshEnabling and refreshes the preview.
  auto onBox = [this](int id, auto apply) {
    QObject::connect(Box(root_, id), &QCheckBox::toggled, &dialog_, [this, apply](bool on) {
      apply(on);
      RefreshEnabling();
      ShowPreview();
    });
  };
  onBox(kResample, [this](bool on) { setup_.values().resampleOutput = on ? 1 : 0; });
  onBox(kUseSeparators, [this](bool on) { setup_.values().useSeparators = on ? 1 : 0; });
  onBox(kMarks, [this](bool on) { setup_.values().alignmentMarks = on ? 1 : 0; });
  onBox(kColourSeparations, [this](bool on) {
    setup_.values().colourSeparations = on ? 1 : 0;
    // This setChecked fires the resample box's own handler, which stores resampleOutput = 0.
    // RefreshEnabling then disables that box, because colour separations is already ticked.
    if (on) Box(root_, kResample)->setChecked(false);
  });
  onBox(kCrop, [this](bool on) { setup_.SetCropInputs(on); });
  onBox(kAspect, [this](bool on) {
    setup_.SetPreserveAspect(on);
    // ShowSize shows the sizes the model holds after the change and writes both fields under
    // busy_.
    ShowSize();
  });
  // Only the vertical button is connected. Choosing horizontal unticks vertical, and its
  // toggled(false) stores 0.
  QObject::connect(Control<QRadioButton>(root_, kVertical), &QRadioButton::toggled, &dialog_,
                   [this](bool on) { setup_.values().verticalInterlace = on ? 1 : 0; });

  auto onClick = [this](int id, auto act) {
    QObject::connect(Control<QPushButton>(root_, id), &QPushButton::clicked, &dialog_, act);
  };
  onClick(kOutputFromInput, [this] {
    setup_.OutputFromInputSize();
    // The sizes are written under busy_, so no field handler refreshes the preview; it is
    // refreshed explicitly.
    ShowSize();
    ShowPreview();
  });
  onClick(kSeparatorSettings, [this] { EditSeparators(); });
  onClick(kMarkOptions, [this] { EditMarks(); });
  onClick(kSaveProject, [this] { SaveProject(); });
  // "&Process" goes through Accept, so that No to the resample warning keeps the window open;
  // Cancel rejects at once.
  onClick(kOkId, [this] { Accept(); });
  onClick(kCancelId, [this] { dialog_.reject(); });
}

bool ProcessSetupDialog::Run() {
  // Accepted results from dialog_.accept() in Accept. Cancel, Escape or closing the window give
  // Rejected.
  return dialog_.exec() == QDialog::Accepted;
}

void ProcessSetupDialog::ShowSize() {
  busy_ = true;
  ShowNumber(root_, kWidth, setup_.width());
  ShowNumber(root_, kHeight, setup_.height());
  busy_ = false;
}

// The model computes the preview size from the current settings, so every handler that changes
// them calls this afterwards.
void ProcessSetupDialog::ShowPreview() {
  Control<QLabel>(root_, kPreviewWidth)->setText(QString::number(setup_.PreviewWidth()));
  Control<QLabel>(root_, kPreviewHeight)->setText(QString::number(setup_.PreviewHeight()));
}

// Enabling follows the ticks on screen, not the settings. The resolution field and label are
// enabled only while resample is ticked, the resample box only while colour separations is
// unticked, and separator settings only while use separators is ticked.
void ProcessSetupDialog::RefreshEnabling() {
  const bool resample = Box(root_, kResample)->isChecked();
  Control<QLineEdit>(root_, kResamplePpi)->setEnabled(resample);
  Control<QLabel>(root_, kResampleLabel)->setEnabled(resample);
  Box(root_, kResample)->setEnabled(!Box(root_, kColourSeparations)->isChecked());
  Control<QPushButton>(root_, kSeparatorSettings)
      ->setEnabled(Box(root_, kUseSeparators)->isChecked());
}

void ProcessSetupDialog::EditSeparators() {
  core::ProcessSettings& s = setup_.values();
  const SeparatorValues current{s.separatorRatio, s.separatorBlend, s.separatorColourRgb,
                                s.separatorColourCmyk};
  // With options, the chooser edits the saved palette itself; without them, it edits palette_,
  // which lives as long as this dialog.
  std::array<std::uint32_t, 16>& palette = options_ ? options_->saved.customColours : palette_;
  SeparatorOptionsDialog separators(current, palette, platform_, &dialog_);
  const std::optional<SeparatorValues> edited = separators.Run();
  // The chooser's palette is one for the whole program, whichever copy holds it.
  if (options_) options_->working.customColours = options_->saved.customColours;
  // Cancel leaves the settings untouched; an edited result is copied in field by field.
  if (!edited) return;
  s.separatorRatio = edited->ratio;
  s.separatorBlend = edited->blend;
  s.separatorColourRgb = edited->colourRgb;
  s.separatorColourCmyk = edited->colourCmyk;
  ShowPreview();
}

void ProcessSetupDialog::EditMarks() {
  if (!options_) return;
  // The mark dialog works on the working settings: it starts from the box as
  // ticked here and the box shows what it left.
  options_->working.alignmentMarks = Box(root_, kMarks)->isChecked() ? 1 : 0;
  // What Run returns is not used: the box then shows whatever the mark dialog left in the working
  // settings, however it was closed.
  AlignmentMarkOptionsDialog marks(*options_, &dialog_);
  marks.Run();
  Box(root_, kMarks)->setChecked(options_->working.alignmentMarks != 0);
  // setChecked emits no toggled when the tick is unchanged, so this line keeps setup_ in step in
  // that case as well.
  setup_.values().alignmentMarks = options_->working.alignmentMarks;
}

bool ProcessSetupDialog::Validate() {
  // The model gives a minimum only when the resample settings call for a warning; without one, the
  // check passes silently. Otherwise the message is shown with that minimum, and only Yes lets the
  // caller go on.
  const std::optional<double> minimum = setup_.ResampleWarningMinimum();
  if (!minimum) return true;
  return platform::ShowMessage(platform_, platform::Owner{&dialog_}, kResampleWarning,
                               kResampleWarningCaption, platform::kExclamationYesNo,
                               *minimum) == platform::Button::kYes;
}

void ProcessSetupDialog::SaveProject() {
  // No to the warning saves nothing, and the window stays open.
  if (!options_ || !saveProject_ || !Validate()) return;
  // As "&Process" would: the working settings take the dialog's values, and
  // the project is written from them.
  core::JobGeometry unused;
  // Store also fills a JobGeometry, which is not needed here. The hook then writes the project
  // from the working settings just filled.
  setup_.Store(options_->working, unused);
  saveProject_(options_->working);
}

void ProcessSetupDialog::Accept() {
  // If the answer is No, the window stays open for another change.
  if (Validate()) dialog_.accept();
}

}  // namespace vexa::app
