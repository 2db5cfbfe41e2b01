// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/options/options_3d_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/options/options_dialog.h"
#include "app/separators/dialog_frame.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"

namespace vexa::app {
namespace {

// Control ids of layout 135.
constexpr int kForward = 1310, kForwardLabel = 1311, kRear = 1312, kRearLabel = 1313;
constexpr int kViews = 1003, kFromWorkingSeparations = 1320, kFromWorkingViews = 1321;
constexpr int kAllowAnywhere = 1322, kViewFiles = 1314, kOutputOptions = 1323;

// The line edit with control id `id` in the loaded layout.
QLineEdit* Edit(QWidget* root, int id) {
  return Control<QLineEdit>(root, id);
}

}  // namespace

// The model is built from the same OptionsState; the dialog edits its saved 3D defaults through
// that model.
Options3DDialog::Options3DDialog(core::OptionsState& options, platform::Platform& platform,
                                 QWidget* parent)
    : options_(options), platform_(platform), model_(options), dialog_(parent) {
  root_ = EmbedLayout(dialog_, kOptions3DLayout);
  // The layout's own label texts are read before ShowLabels overwrites them, so they stay
  // available as the fallback when the model gives no label id.
  forwardLabel_ = Control<QLabel>(root_, kForwardLabel)->text();
  rearLabel_ = Control<QLabel>(root_, kRearLabel)->text();
  ShowLabels();
  // Edits and boxes are filled before Connect, so filling them fires no handler into the model.
  ShowEdits();
  Control<QCheckBox>(root_, kAllowAnywhere)->setChecked(model_.allowAnywhere());
  Control<QCheckBox>(root_, kViewFiles)->setChecked(model_.generateViewFiles());
  Connect();
}

void Options3DDialog::ShowLabels() {
  const auto forward = model_.ForwardLabelId();
  const auto rear = model_.RearLabelId();
  // A label id from the model wins; nullopt falls back to the text captured in the constructor.
  Control<QLabel>(root_, kForwardLabel)->setText(forward ? Text(*forward) : forwardLabel_);
  Control<QLabel>(root_, kRearLabel)->setText(rear ? Text(*rear) : rearLabel_);
  // The button's caption always comes from the model.
  Control<QPushButton>(root_, kOutputOptions)->setText(Text(model_.OutputOptionsLabelId()));
}

void Options3DDialog::ShowEdits() {
  // Every edit's change signal types the same text back into the model.
  Edit(root_, kForward)->setText(QString::fromStdString(model_.forwardText()));
  Edit(root_, kRear)->setText(QString::fromStdString(model_.rearText()));
  Edit(root_, kViews)->setText(QString::fromStdString(model_.viewsText()));
}

void Options3DDialog::Connect() {
  // Wires an edit's textChanged to the Options3D member that takes the new text; dialog_ is the
  // context object, so the connection ends with the dialog.
  auto onText = [this](int id, void (depth3d::Options3D::*type)(std::string)) {
    QObject::connect(Edit(root_, id), &QLineEdit::textChanged, &dialog_,
                     [this, type](const QString& text) { (model_.*type)(text.toStdString()); });
  };
  onText(kForward, &depth3d::Options3D::TypeForward);
  onText(kRear, &depth3d::Options3D::TypeRear);
  onText(kViews, &depth3d::Options3D::TypeViews);
  QObject::connect(Control<QCheckBox>(root_, kAllowAnywhere), &QCheckBox::toggled, &dialog_,
                   [this](bool on) { model_.SetAllowAnywhere(on); });
  QObject::connect(Control<QCheckBox>(root_, kViewFiles), &QCheckBox::toggled, &dialog_,
                   [this](bool on) { model_.SetGenerateViewFiles(on); });

  auto onClick = [this](int id, auto act) {
    QObject::connect(Control<QPushButton>(root_, id), &QPushButton::clicked, &dialog_, act);
  };
  onClick(kFromWorkingSeparations, [this] {
    // The model takes the working values, then ShowEdits puts them back into the edits so the
    // fields match the model.
    model_.FromWorkingSeparations();
    ShowEdits();
  });
  onClick(kFromWorkingViews, [this] {
    model_.FromWorkingViews();
    ShowEdits();
  });
  onClick(kOutputOptions, [this] { OutputOptions(); });
  // The model stores its values before accept, so Run returns true only after they are saved.
  onClick(kOkId, [this] {
    model_.Ok();
    dialog_.accept();
  });
  onClick(kCancelId, [this] { dialog_.reject(); });
}

void Options3DDialog::OutputOptions() {
  // Barrier output is judged from the saved mode word, the same copy this dialog edits, not from
  // the working settings.
  const bool barrier = (options_.saved.productMode & core::kModeBarrier) != 0;
  // The model decides whether the callback runs; the Options dialog it opens edits the same
  // OptionsState this dialog holds.
  model_.OutputOptions([this, barrier] {
    OptionsDialog options(options_, platform_, &dialog_, barrier);
    options.Run();
  });
  // The Options window may have switched the units the labels name.
  ShowLabels();
}

bool Options3DDialog::Run() {
  return dialog_.exec() == QDialog::Accepted;
}

}  // namespace vexa::app
