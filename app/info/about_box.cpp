// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/info/about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/main_window/product_mode.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "app/ui/program_icon.h"
#include "resources/text_services.h"

namespace vexa::app {
namespace {

constexpr int kVersionLine = 1064;
constexpr int kNoticeText = 71;    // the version-and-notice line
constexpr int kAboutTitle = 72;    // "About %s"
constexpr int kVersionText = 182;  // "%s Version %s"

}  // namespace

AboutBox::AboutBox(const QString& displayName, QWidget* parent) : dialog_(parent) {
  // The layout widget is parented to dialog_ and also added to the dialog's box layout. The
  // released pointer is therefore deleted with the dialog.
  root_ = LoadLayoutOrStandIn(kAboutLayout, &dialog_).release();
  auto* box = new QVBoxLayout(&dialog_);
  box->addWidget(root_);

  const std::string name = displayName.toStdString();
  dialog_.setWindowTitle(QString::fromStdString(resources::FormatText(kAboutTitle, name)));
  // The label gets two formatted lines joined by a newline. Both lines are built from the display
  // name and kProgramVersion.
  const QString version =
      QString::fromStdString(resources::FormatText(kVersionText, name, kProgramVersion)) + "\n" +
      QString::fromStdString(resources::FormatText(kNoticeText, name, kProgramVersion));
  Control<QLabel>(root_, kVersionLine)->setText(version);
  // The icon is set only if the layout has a child named iconLabel. Without one, the box shows no
  // picture and nothing else changes.
  if (auto* icon = root_->findChild<QLabel*>(QStringLiteral("iconLabel"))) {
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
  }
  dialog_.setWindowIcon(ProgramIcon());
  // OK accepts the dialog, which ends the exec call in Run.
  QObject::connect(Control<QPushButton>(root_, kOkId), &QPushButton::clicked, &dialog_,
                   &QDialog::accept);
}

void AboutBox::Run() {
  dialog_.exec();
}

}  // namespace vexa::app
