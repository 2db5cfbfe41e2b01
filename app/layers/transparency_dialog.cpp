// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/layers/transparency_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "app/separators/cmyk_colour_dialog.h"
#include "app/separators/dialog_frame.h"
#include "app/ui/colour_swatch.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "depth3d/prepare_layers.h"

namespace vexa::app {
namespace {

using depth3d::ControlState;
using depth3d::DepthField;
using image::RasterImage;

// Each of the three depth numbers has an edit followed by its arrow spin: kDepth, kScaledForward
// and kScaledBack.
constexpr int kList = 1000;
constexpr int kMaskFile = 1010, kAlphaChannel = 1011, kFixedColour = 1012;
constexpr int kChooseColour = 1013, kSwatch = 1014;
constexpr int kVariation = 1015, kVariable = 1016, kInvert = 1017;
constexpr int kAllowAnywhere = 1020, kVariableDepth = 1021, kDepth = 1022, kDepthSpin = 1023;
constexpr int kParallax = 1024, kZeroLock = 1025, kEquallySpace = 1026;
constexpr int kForwardLimit = 1027, kBackLimit = 1028;
constexpr int kScaledEnable = 1030, kScaledForward = 1031, kScaledForwardSpin = 1032;
constexpr int kScaledBack = 1033, kScaledBackSpin = 1034;

// The spin controls are arrows only: they rest at 0 and every step they take
// is handed on as the position change they propose, then undone, so the
// value itself always comes from the edit beside them. Qt's up arrow moves
// towards the maximum (+1); the model expects the up arrow to propose −1.
void MakeArrows(QSpinBox* spin) {
  // With a range around a resting 0, one arrow click gives exactly +1 or -1. The handler in
  // Connect negates that value, passes it on and resets the spin to 0.
  spin->setRange(-1, 1);
  spin->setValue(0);
  spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  // Only the arrows count: the resting 0 is neither shown nor typed over.
  if (auto* text = spin->findChild<QLineEdit*>()) {
    text->setReadOnly(true);
    text->setStyleSheet(QStringLiteral("color: transparent; background: transparent;"));
  }
}

void ApplyButton(QAbstractButton* button, const ControlState& state) {
  // The checked state is applied only to checkable buttons; plain buttons such as Choose Colour
  // get visibility and enabling alone.
  button->setVisible(state.visible);
  button->setEnabled(state.enabled);
  if (button->isCheckable() && button->isChecked() != state.checked)
    button->setChecked(state.checked);
}

// An edit whose text changes only when the model's differs, so the cursor of
// an edit being typed in stays where it is.
void ApplyEdit(QLineEdit* edit, const ControlState& state) {
  edit->setEnabled(state.enabled);
  const QString text = QString::fromStdString(state.text);
  if (edit->text() != text) edit->setText(text);
}

}  // namespace

// File variant: the rows are the file's layers, and there is no owning object.
TransparencyDialog::TransparencyDialog(const LayerWindowContext& context,
                                       std::vector<RasterImage>& rows, int selected,
                                       QWidget* parent)
    : TransparencyDialog(context, rows, nullptr, false, selected, parent) {}

// Frames variant: the rows are the object's children, and selection starts at row 0.
TransparencyDialog::TransparencyDialog(const LayerWindowContext& context, RasterImage& object,
                                       bool firstLayer, QWidget* parent)
    : TransparencyDialog(context, object.children, &object, firstLayer, 0, parent) {}

TransparencyDialog::TransparencyDialog(const LayerWindowContext& context,
                                       std::vector<RasterImage>& rows, RasterImage* object,
                                       bool firstLayer, int selected, QWidget* parent)
    : context_(context), rows_(&rows), dialog_(parent) {
  // The object pointer chooses both the layout and the model: ForFrames for an object's children,
  // the plain model for a file's rows. Messages from the model open over this dialog.
  root_ = EmbedLayout(dialog_, object ? kAnimTransparencyLayout : kFileTransparencyLayout);
  const platform::Owner owner{&dialog_};
  if (object) {
    model_.emplace(depth3d::TransparencyOptions::ForFrames(
        context.platform, owner, context.plugins, *object, context.settings, firstLayer, selected));
  } else {
    model_.emplace(context.platform, owner, context.plugins, rows, context.settings, selected);
  }
  swatch_ = ColourSwatch::Fill(Control<QWidget>(root_, kSwatch));
  // The spins become arrows before Connect, so setRange and setValue here call no handler.
  for (int id : {kDepthSpin, kScaledForwardSpin, kScaledBackSpin}) {
    MakeArrows(Control<QSpinBox>(root_, id));
  }
  // FillList and Show run before Connect, so the controls get their starting state without any
  // handler calling back into the model.
  FillList();
  Show();
  Connect();
}

void TransparencyDialog::Run() {
  // The result is not used. Edits reach the model as they happen, so OK and closing both just end
  // exec.
  dialog_.exec();
}

template <class F>
void TransparencyDialog::Handle(F&& handler) {
  // Show writes controls, and those writes fire signals; while showing_ is set, such signals are
  // dropped, so the model hears only a person's actions. After a real change, Show redraws every
  // control, because one setting can change the values and enabling of others.
  if (showing_) return;
  handler();
  Show();
}

void TransparencyDialog::Connect() {
  QDialog* d = &dialog_;
  // The lambdas capture the model by reference. Each connection has dialog_ as its context, so
  // none can outlive it.
  depth3d::TransparencyOptions& m = *model_;
  auto* list = Control<QListWidget>(root_, kList);
  QObject::connect(list, &QListWidget::currentRowChanged, d,
                   [this, &m](int row) { Handle([&] { m.Select(row); }); });
  // A double-click opens that row's frames in a nested window, if the model has any for that row.
  QObject::connect(list, &QListWidget::itemDoubleClicked, d,
                   [this, list](QListWidgetItem* item) { OpenFrames(list->row(item)); });

  // Radio buttons report being switched on; switching off is the other's news.
  const std::pair<int, std::uint32_t> modes[] = {
      {kMaskFile, 1}, {kAlphaChannel, 2}, {kFixedColour, 3}};
  for (const auto& [id, mode] : modes) {
    QObject::connect(Control<QRadioButton>(root_, id), &QRadioButton::toggled, d,
                     [this, &m, mode = mode](bool on) {
                       if (on) Handle([&] { m.SetTransparencyMode(mode); });
                     });
  }
  auto box = [this, d](int id, auto setter) {
    QObject::connect(Control<QCheckBox>(root_, id), &QCheckBox::toggled, d,
                     [this, setter](bool on) { Handle([&] { setter(on); }); });
  };
  box(kVariation, [&m](bool on) { m.SetColourVariation(on); });
  box(kVariable, [&m](bool on) { m.SetVariableTransparency(on); });
  box(kInvert, [&m](bool on) { m.SetInvertTransparency(on); });
  box(kVariableDepth, [&m](bool on) { m.SetVariableDepth(on); });
  box(kZeroLock, [&m](bool on) { m.SetZeroLock(on); });
  box(kScaledEnable, [&m](bool on) { m.SetScaledDepth(on); });
  // Allow Anywhere and Equally Space are connected only in the file variant; Show also leaves them
  // alone in the frames variant.
  if (!m.framesVariant()) {
    box(kAllowAnywhere, [&m](bool on) { m.SetAllowAnywhere(on); });
    QObject::connect(Control<QPushButton>(root_, kEquallySpace), &QPushButton::clicked, d,
                     [this, &m] { Handle([&] { m.EquallySpaceAll(); }); });
  }
  // ChooseColour runs inside Handle, so the swatch and the other controls are redrawn after a
  // colour is chosen.
  QObject::connect(Control<QPushButton>(root_, kChooseColour), &QPushButton::clicked, d,
                   [this] { Handle([this] { ChooseColour(); }); });

  // The three numbers: typing shows its consequence, leaving the edit stores it.
  const std::pair<int, DepthField> edits[] = {{kDepth, DepthField::kDepth},
                                              {kScaledForward, DepthField::kScaledForward},
                                              {kScaledBack, DepthField::kScaledBack}};
  for (const auto& [id, field] : edits) {
    QLineEdit* edit = Control<QLineEdit>(root_, id);
    QObject::connect(edit, &QLineEdit::textChanged, d,
                     [this, &m, field = field](const QString& text) {
                       // TypeText receives the raw text. ApplyEdit then rewrites this edit only if
                       // the model's text differs, so the cursor stays where it is.
                       Handle([&] { m.TypeText(field, text.toStdString()); });
                     });
    QObject::connect(edit, &QLineEdit::editingFinished, d,
                     [this, &m, field = field] { Handle([&] { m.Commit(field); }); });
  }
  QLineEdit* parallax = Control<QLineEdit>(root_, kParallax);
  QObject::connect(parallax, &QLineEdit::textChanged, d, [this, &m](const QString& text) {
    // The parallax field follows the same pattern as the depth numbers: typing is shown at once,
    // and leaving the field commits it.
    Handle([&] { m.TypeParallax(text.toStdString()); });
  });
  QObject::connect(parallax, &QLineEdit::editingFinished, d,
                   [this, &m] { Handle([&] { m.CommitParallax(); }); });

  const std::pair<int, DepthField> spins[] = {{kDepthSpin, DepthField::kDepth},
                                              {kScaledForwardSpin, DepthField::kScaledForward},
                                              {kScaledBackSpin, DepthField::kScaledBack}};
  for (const auto& [id, field] : spins) {
    QSpinBox* spin = Control<QSpinBox>(root_, id);
    QObject::connect(spin, &QSpinBox::valueChanged, d,
                     [this, &m, spin, field = field](int position) {
                       // Position 0 is the resting value, and there is nothing to pass on.
                       if (position == 0) return;
                       {
                         // The blocker stops the reset to 0 from calling this handler again. For
                         // example, clicking up gives position 1, the spin returns to 0, and the
                         // model receives Step(field, -1).
                         const QSignalBlocker rest(spin);
                         spin->setValue(0);
                       }
                       Handle([&] { m.Step(field, -position); });
                     });
  }

  // Only OK is connected here, and it accepts with nothing further to check or store.
  QObject::connect(Control<QPushButton>(root_, kOkId), &QPushButton::clicked, d, &QDialog::accept);
}

void TransparencyDialog::FillList() {
  auto* list = Control<QListWidget>(root_, kList);
  // Blocked so that clear and setCurrentRow do not send currentRowChanged into the model's Select.
  const QSignalBlocker quiet(list);
  list->clear();
  for (int i = 0; i < model_->RowCount(); ++i) {
    list->addItem(QString::fromStdString(model_->LineText(i)));
  }
  list->setCurrentRow(model_->selected());
}

void TransparencyDialog::Show() {
  // showing_ stays set for the whole redraw, so Handle drops every signal these writes fire.
  showing_ = true;
  const depth3d::TransparencyControls c = model_->Controls();
  auto button = [this](int id, const ControlState& state) {
    ApplyButton(Control<QAbstractButton>(root_, id), state);
  };
  // Radio buttons are exclusive by group: none may be checked (a row without
  // transparency), which needs the group's exclusivity lifted while set.
  for (int id : {kMaskFile, kAlphaChannel, kFixedColour}) {
    Control<QRadioButton>(root_, id)->setAutoExclusive(false);
  }
  button(kMaskFile, c.maskFile);
  button(kAlphaChannel, c.alphaChannel);
  button(kFixedColour, c.fixedColour);
  // Exclusivity is restored, so that a person's click on one button unticks the others again.
  for (int id : {kMaskFile, kAlphaChannel, kFixedColour}) {
    Control<QRadioButton>(root_, id)->setAutoExclusive(true);
  }
  button(kChooseColour, c.chooseColour);
  swatch_->SetValue(c.swatch);
  button(kVariation, c.variation);
  button(kVariable, c.variable);
  button(kInvert, c.invert);
  if (!model_->framesVariant()) {
    button(kAllowAnywhere, c.allowAnywhere);
    button(kEquallySpace, c.equallySpace);
  }
  button(kVariableDepth, c.variableDepth);
  button(kZeroLock, c.zeroLock);
  button(kScaledEnable, c.scaledEnable);
  ApplyEdit(Control<QLineEdit>(root_, kDepth), c.depth);
  // Each spin follows the enabled state of its edit; a spin has no other state to show.
  Control<QSpinBox>(root_, kDepthSpin)->setEnabled(c.depth.enabled);
  ApplyEdit(Control<QLineEdit>(root_, kParallax), c.parallax);
  // The limits are read-only fields: always legible, never typed into.
  for (const auto& [id, state] :
       {std::pair{kForwardLimit, c.forwardLimit}, std::pair{kBackLimit, c.backLimit}}) {
    const QString text = QString::fromStdString(state.text);
    QLineEdit* field = Control<QLineEdit>(root_, id);
    if (field->text() != text) field->setText(text);
  }
  ApplyEdit(Control<QLineEdit>(root_, kScaledForward), c.scaledForward);
  Control<QSpinBox>(root_, kScaledForwardSpin)->setEnabled(c.scaledForward.enabled);
  ApplyEdit(Control<QLineEdit>(root_, kScaledBack), c.scaledBack);
  Control<QSpinBox>(root_, kScaledBackSpin)->setEnabled(c.scaledBack.enabled);
  showing_ = false;
}

void TransparencyDialog::ChooseColour() {
  // The model chooses the chooser. For RGB, the model picks the colour using the shared custom
  // palette. For CMYK, a selector starts from the selected row's key colour and sets a colour only
  // if one comes back. For kNone, nothing happens.
  switch (model_->ColourChooser()) {
    case depth3d::KeyColourChooser::kRgb:
      model_->ChooseKeyColour(context_.customColours);
      break;
    case depth3d::KeyColourChooser::kCmyk: {
      // The row is taken from rows_ at the model's selected index.
      const RasterImage& row = (*rows_)[static_cast<std::size_t>(model_->selected())];
      CmykColourDialog selector(row.keyColour, &dialog_);
      if (const std::optional<std::uint32_t> chosen = selector.Run()) {
        model_->SetKeyColour(*chosen);
      }
      break;
    }
    case depth3d::KeyColourChooser::kNone:
      break;
  }
}

void TransparencyDialog::OpenFrames(int row) {
  // Rows without frames open nothing.
  const auto target = model_->FramesOf(row);
  if (!target) return;
  TransparencyDialog frames(context_, *target->object, target->firstLayer, &dialog_);
  frames.Run();
  // The nested window has worked on the row's object, so this window is redrawn from the model
  // after it closes.
  Show();
}

void ShowFileTransparencyOptions(const LayerWindowContext& context, std::vector<RasterImage>& rows,
                                 int selected, QWidget* parent) {
  // No layers are prepared here; RunFileTransparencyOptions prepares them before calling this.
  TransparencyDialog dialog(context, rows, selected, parent);
  dialog.Run();
}

void ReleaseLayerCompanions(std::vector<RasterImage>& rows) {
  for (RasterImage& row : rows) {
    row.maskImage.reset();
    row.depthImage.reset();
    // The recursion reaches the children, so an object's frames also lose their mask and depth
    // images.
    ReleaseLayerCompanions(row.children);
  }
}

namespace {

// Companions live from the preparation until the window closes, however it
// ends.
struct CompanionRelease {
  std::vector<RasterImage>& rows;
  ~CompanionRelease() { ReleaseLayerCompanions(rows); }
};

}  // namespace

int RunFileTransparencyOptions(const LayerWindowContext& context, std::vector<RasterImage>& rows,
                               int selected, QWidget* parent) {
  // Declared before preparation, so the companions are released both when PrepareLayers fails and
  // after the window closes.
  const CompanionRelease release{rows};
  // A non-zero result from PrepareLayers returns 1 without opening the window; freeDepthOrder is
  // passed as a flag.
  if (depth3d::PrepareLayers(context.platform, platform::Owner{parent}, context.plugins, rows,
                             context.settings.freeDepthOrder != 0) != 0) {
    return 1;
  }
  ShowFileTransparencyOptions(context, rows, selected, parent);
  return 0;
}

int RunAnimTransparencyOptions(const LayerWindowContext& context, std::vector<RasterImage>& rows,
                               RasterImage& object, bool firstLayer, QWidget* parent) {
  // Prepares and releases the rows passed in, while the window edits object and its children.
  const CompanionRelease release{rows};
  if (depth3d::PrepareLayers(context.platform, platform::Owner{parent}, context.plugins, rows,
                             context.settings.freeDepthOrder != 0) != 0) {
    return 1;
  }
  TransparencyDialog dialog(context, object, firstLayer, parent);
  dialog.Run();
  return 0;
}

}  // namespace vexa::app
