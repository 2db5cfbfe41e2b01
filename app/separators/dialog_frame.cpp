// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/separators/dialog_frame.h"

#include <QDialog>
#include <QVBoxLayout>

#include "app/ui/layout.h"

namespace vexa::app {

QWidget* EmbedLayout(QDialog& dialog, int layoutId) {
  // The dialog owns the layout from here.
  QWidget* widget = LoadLayoutOrStandIn(layoutId, &dialog).release();
  auto* box = new QVBoxLayout(&dialog);
  box->addWidget(widget);
  dialog.setWindowTitle(widget->windowTitle());
  return widget;
}

}  // namespace vexa::app
