// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_dialogs/process_setup_3d_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <string>

#include "app/options/options_model.h"
#include "app/separators/alignment_mark_options_dialog.h"
#include "app/separators/dialog_frame.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "depth3d/options_3d.h"

namespace vexa::app {
namespace {

// Control ids of layout 134.
constexpr int kLineScreen = 1000, kViews = 1003, kWidth = 1001, kHeight = 1002;
constexpr int kLineScreenLabel = 1039, kWidthLabel = 1037, kHeightLabel = 1038;
constexpr int kPixelWidth = 1006, kPixelHeight = 1107;
constexpr int kResample = 1177, kResamplePpi = 1176, kResampleLabel = 1175;
constexpr int kMarks = 1114, kColourSeparations = 1120;
constexpr int kImageCount = 1008, kInputWidth = 1004, kInputHeight = 1005;
constexpr int kAspect = 1023, kCrop = 1021, kOutputFromInput = 1025, kProcessType = 1050;
constexpr int kForward = 1310, kForwardLabel = 1311, kRear = 1312, kRearLabel = 1313;
constexpr int kViewFiles = 1314, kBaseName = 1315, kBaseNameLabel = 1316, kBrowse = 1317;
constexpr int kTransparency = 1318, kSaveProject = 1042, kPreview = 1319, kMarkOptions = 1295;

// Catalogue texts of this dialog.
constexpr int kBarriersBpcm = 127, kLineScreenLpcm = 128, kWidthCm = 129, kHeightCm = 130;
constexpr int kForwardCm = 131, kRearCm = 132, kBarriersBpi = 133, kLineScreenLpi = 134;
constexpr int kRgb = 135, kCmyk = 136, kResamplePpcm = 143;
constexpr int kGraphicFilesFilter = 150;

QCheckBox* Box(QWidget* root, int id) {
  return Control<QCheckBox>(root, id);
}

QLineEdit* Edit(QWidget* root, int id) {
  return Control<QLineEdit>(root, id);
}

void ShowNumber(QWidget* root, int id, double value) {
  Edit(root, id)->setText(QString::fromStdString(FormatNumber(value)));
}

// The field's number, or nothing when its text is no number: the value in
// force then stays as it was.
std::optional<double> ReadNumber(const QString& text) {
  return ParseNumber(text.toStdString());
}

}  // namespace

ProcessSetup3DDialog::ProcessSetup3DDialog(depth3d::Setup3D& setup, platform::Platform& platform,
                                           QWidget* parent, Hooks hooks)
    : setup_(setup), platform_(platform), hooks_(std::move(hooks)), dialog_(parent) {
  root_ = EmbedLayout(dialog_, kProcessSetup3DLayout);
  // Fill runs before Connect, so setting fields and boxes here calls no handler and leaves setup_
  // untouched.
  Fill();
  Connect();
}

void ProcessSetup3DDialog::Fill() {
  const core::ProcessSettings& s = setup_.settings();
  const bool metric = s.metricUnits != 0;
  // The product mode's barrier bit selects the barrier wording of the line-screen label over the
  // line wording.
  const bool barrier = (s.productMode & core::kModeBarrier) != 0;
  // In inches the layout's own texts stand; only centimetres replace them.
  if (metric) {
    Control<QLabel>(root_, kWidthLabel)->setText(Text(kWidthCm));
    Control<QLabel>(root_, kHeightLabel)->setText(Text(kHeightCm));
    Control<QLabel>(root_, kForwardLabel)->setText(Text(kForwardCm));
    Control<QLabel>(root_, kRearLabel)->setText(Text(kRearCm));
    Control<QLabel>(root_, kResampleLabel)->setText(Text(kResamplePpcm));
  }
  // The per-centimetre wording needs both metric units and a line screen not kept in inches. So
  // metric units with lineScreenInInches set still get the per-inch label.
  const bool perCm = metric && !s.lineScreenInInches;
  const int lineScreenLabel =
      barrier ? (perCm ? kBarriersBpcm : kBarriersBpi) : (perCm ? kLineScreenLpcm : kLineScreenLpi);
  Control<QLabel>(root_, kLineScreenLabel)->setText(Text(lineScreenLabel));

  // busy_ makes the text handlers ignore these writes. This matters whenever Fill runs while the
  // handlers are connected.
  busy_ = true;
  ShowNumber(root_, kLineScreen, setup_.lineScreen());
  Edit(root_, kViews)->setText(QString::number(setup_.views()));
  ShowNumber(root_, kResamplePpi, setup_.resamplePpi());
  ShowNumber(root_, kForward, setup_.forward());
  ShowNumber(root_, kRear, setup_.rear());
  Edit(root_, kBaseName)->setText(QString::fromStdString(setup_.baseName()));
  busy_ = false;
  ShowSize();

  Box(root_, kResample)->setChecked(setup_.resample());
  Box(root_, kMarks)->setChecked(setup_.alignmentMarks());
  Box(root_, kColourSeparations)->setChecked(setup_.colourSeparations());
  Box(root_, kViewFiles)->setChecked(setup_.generateViewFiles());

  Control<QLabel>(root_, kImageCount)->setText(QString::number(setup_.rowCount()));
  Control<QLabel>(root_, kInputWidth)->setText(QString::fromStdString(setup_.InputWidthText()));
  Control<QLabel>(root_, kInputHeight)->setText(QString::fromStdString(setup_.InputHeightText()));
  Control<QLabel>(root_, kProcessType)->setText(Text(setup_.cmyk() ? kCmyk : kRgb));
  // The button is enabled only when setup_ reports that it shows an input size.
  Control<QPushButton>(root_, kOutputFromInput)->setEnabled(setup_.showsInputSize());

  QCheckBox* aspect = Box(root_, kAspect);
  aspect->setChecked(setup_.preserveAspect());
  aspect->setEnabled(setup_.aspectBoxEnabled());
  QCheckBox* crop = Box(root_, kCrop);
  crop->setChecked(setup_.cropInputs());
  crop->setEnabled(setup_.cropBoxEnabled());

  // Each action button also needs the options model. Save, transparency and preview additionally
  // need their hook, and preview also needs setup_ to allow it.
  const bool options = hooks_.options != nullptr;
  Control<QPushButton>(root_, kMarkOptions)->setEnabled(options);
  Control<QPushButton>(root_, kSaveProject)->setEnabled(options && hooks_.saveProject);
  Control<QPushButton>(root_, kTransparency)->setEnabled(options && hooks_.transparency);
  Control<QPushButton>(root_, kPreview)
      ->setEnabled(options && hooks_.preview && setup_.previewEnabled());
  // RefreshEnabling reads the resample box's ticked state, so the boxes must be set before this
  // call.
  RefreshEnabling();
  ShowPixels();
}

void ProcessSetup3DDialog::Connect() {
  // Every field change is skipped while busy_ is set. Otherwise it is applied to setup_ and the
  // pixel labels are recomputed, even when the text was not a number.
  auto onText = [this](int id, auto apply) {
    QObject::connect(Edit(root_, id), &QLineEdit::textChanged, &dialog_,
                     [this, apply](const QString& text) {
                       if (busy_) return;
                       apply(text);
                       ShowPixels();
                     });
  };
  // The returned handler calls apply only for text that parses as a number. Other text leaves the
  // value in setup_ as it was.
  auto number = [](auto apply) {
    return [apply](const QString& text) {
      if (const std::optional<double> value = ReadNumber(text)) apply(*value);
    };
  };
  onText(kLineScreen, number([this](double v) { setup_.SetLineScreen(v); }));
  // Only whole numbers change the view count. Text such as "2.5" or "" leaves it as it was.
  onText(kViews, [this](const QString& text) {
    if (const std::optional<std::int32_t> views = depth3d::ParseWholeNumber(text.toStdString()))
      setup_.SetViews(*views);
  });
  // A length edit rewrites only the other length, never the field being typed in.
  onText(kWidth, number([this](double v) {
           // With aspect kept, setup_ recomputes the height, and the new value is written under
           // busy_. Otherwise the height field's handler would call EditHeight and rewrite the
           // width the person is typing.
           setup_.EditWidth(v);
           if (!setup_.preserveAspect()) return;
           busy_ = true;
           ShowNumber(root_, kHeight, setup_.height());
           busy_ = false;
         }));
  onText(kHeight, number([this](double v) {
           setup_.EditHeight(v);
           if (!setup_.preserveAspect()) return;
           busy_ = true;
           ShowNumber(root_, kWidth, setup_.width());
           busy_ = false;
         }));
  // The resolution changes, but the resample setting keeps its current on/off state.
  onText(kResamplePpi, number([this](double v) { setup_.SetResample(setup_.resample(), v); }));
  onText(kForward, number([this](double v) { setup_.SetForward(v); }));
  onText(kRear, number([this](double v) { setup_.SetRear(v); }));
  onText(kBaseName, [this](const QString& text) { setup_.SetBaseName(text.toStdString()); });

  auto onBox = [this](int id, auto apply) {
    // toggled also fires when code calls setChecked and the state changes. Every box change stores
    // the value, refreshes enabling and recomputes the pixel labels.
    QObject::connect(Box(root_, id), &QCheckBox::toggled, &dialog_, [this, apply](bool on) {
      apply(on);
      RefreshEnabling();
      ShowPixels();
    });
  };
  onBox(kResample, [this](bool on) { setup_.SetResample(on, setup_.resamplePpi()); });
  onBox(kMarks, [this](bool on) { setup_.SetAlignmentMarks(on); });
  onBox(kColourSeparations, [this](bool on) { setup_.SetColourSeparations(on); });
  onBox(kViewFiles, [this](bool on) { setup_.SetGenerateViewFiles(on); });
  onBox(kCrop, [this](bool on) { setup_.SetCropInputs(on); });
  onBox(kAspect, [this](bool on) {
    setup_.SetPreserveAspect(on);
    // ShowSize rewrites both length fields from setup_ under busy_, so those writes feed no edits
    // back.
    ShowSize();
  });

  auto onClick = [this](int id, auto act) {
    QObject::connect(Control<QPushButton>(root_, id), &QPushButton::clicked, &dialog_, act);
  };
  onClick(kOutputFromInput, [this] {
    // The lengths come from setup_ here, so they are shown under busy_ and the pixel labels are
    // then recomputed.
    setup_.OutputFromInputSize();
    ShowSize();
    ShowPixels();
  });
  onClick(kBrowse, [this] {
    platform::FileRequest request;
    request.filterId = kGraphicFilesFilter;
    request.selectedFilter = 1;  // "Graphic Files"
    const auto names = platform_.AskOpenFileNames(platform::Owner{&dialog_}, request);
    // Nothing changes if the chooser is cancelled or returns no names. Otherwise only the first
    // name chosen is used.
    if (!names || names->empty()) return;
    setup_.Browse(names->front());
    // The field shows what the model kept; its change signal then stores it again unchanged.
    Edit(root_, kBaseName)->setText(QString::fromStdString(setup_.baseName()));
  });
  onClick(kMarkOptions, [this] { EditMarks(); });
  onClick(kSaveProject, [this] { StoreAndCall(hooks_.saveProject); });
  onClick(kTransparency, [this] { StoreAndCall(hooks_.transparency); });
  onClick(kPreview, [this] { Preview(); });
  onClick(kOkId, [this] {
    // OK closes the dialog only after the check passes. Otherwise the check has focused the
    // offending field and the dialog stays open.
    if (Checked()) dialog_.accept();
  });
  onClick(kCancelId, [this] { dialog_.reject(); });
}

// The handlers write into setup_ as fields change, so setup_ holds the edits however the dialog
// closes. The result only reports whether it was accepted.
bool ProcessSetup3DDialog::Run() {
  return dialog_.exec() == QDialog::Accepted;
}

void ProcessSetup3DDialog::ShowSize() {
  busy_ = true;
  ShowNumber(root_, kWidth, setup_.width());
  ShowNumber(root_, kHeight, setup_.height());
  busy_ = false;
}

void ProcessSetup3DDialog::ShowPixels() {
  Control<QLabel>(root_, kPixelWidth)->setText(QString::number(setup_.PixelWidth()));
  Control<QLabel>(root_, kPixelHeight)->setText(QString::number(setup_.PixelHeight()));
}

void ProcessSetup3DDialog::RefreshEnabling() {
  // Enabling follows the box's ticked state, while the base-name controls follow
  // setup_.baseNameEnabled.
  const bool resample = Box(root_, kResample)->isChecked();
  Edit(root_, kResamplePpi)->setEnabled(resample);
  Control<QLabel>(root_, kResampleLabel)->setEnabled(resample);
  const bool viewFiles = setup_.baseNameEnabled();
  Edit(root_, kBaseName)->setEnabled(viewFiles);
  Control<QLabel>(root_, kBaseNameLabel)->setEnabled(viewFiles);
  Control<QPushButton>(root_, kBrowse)->setEnabled(viewFiles);
}

void ProcessSetup3DDialog::EditMarks() {
  if (!hooks_.options) return;
  // The mark dialog works on the working settings: it starts from the box as
  // ticked here and the box shows what it left.
  core::ProcessSettings& working = hooks_.options->working;
  // The mark dialog starts from the box as it is ticked here, not from an earlier stored value.
  working.alignmentMarks = Box(root_, kMarks)->isChecked() ? 1 : 0;
  AlignmentMarkOptionsDialog marks(*hooks_.options, &dialog_);
  marks.Run();
  // setChecked fires the box's handler only when the state changes. The next line stores the value
  // when it did not change.
  Box(root_, kMarks)->setChecked(working.alignmentMarks != 0);
  setup_.SetAlignmentMarks(working.alignmentMarks != 0);
}

void ProcessSetup3DDialog::StoreAndCall(const WorkingHook& hook) {
  // Without the options model or without a hook, the click does nothing.
  if (!hooks_.options || !hook) return;
  // The crop and distortion choices belong to the job, which takes them when
  // the window closes with "&Process"; only the settings are stored here.
  core::JobGeometry unused;
  // The settings are written into the working record before the hook sees it. The geometry result
  // is deliberately discarded.
  setup_.Store(hooks_.options->working, unused);
  hook(hooks_.options->working);
}

void ProcessSetup3DDialog::Preview() {
  if (Checked()) StoreAndCall(hooks_.preview);
}

bool ProcessSetup3DDialog::Checked() {
  int focus = 0;
  // Check is given the platform and this dialog as owner. It reports either no problem or the one
  // field the person must correct.
  switch (setup_.Check(platform_, platform::Owner{&dialog_})) {
    case depth3d::Setup3DField::kNone:
      return true;
    case depth3d::Setup3DField::kForward:
      focus = kForward;
      break;
    case depth3d::Setup3DField::kRear:
      focus = kRear;
      break;
    case depth3d::Setup3DField::kViews:
      focus = kViews;
      break;
  }
  // The offending field gets the focus with its whole text selected, so the person can type a new
  // value straight away.
  QLineEdit* field = Edit(root_, focus);
  field->setFocus(Qt::OtherFocusReason);
  field->selectAll();
  return false;
}

}  // namespace vexa::app
