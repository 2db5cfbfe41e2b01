// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/colour_swatch.h"

#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>

#include "app/ui/layout.h"
#include "platform/qt/qt_platform.h"

namespace vexa::app {
namespace {

// The catalogue id of the label painted for kNotApplicable.
constexpr int kNotApplicableText = 4;  // "NA"

}  // namespace

ColourSwatch::ColourSwatch(QWidget* parent) : QWidget(parent) {
  setMinimumSize(16, 12);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The swatch is the placeholder's child and fills it through a new box layout. A placeholder that
// is not a QFrame gets no margin.
ColourSwatch* ColourSwatch::Fill(QWidget* placeholder) {
  auto* swatch = new ColourSwatch(placeholder);
  auto* box = new QVBoxLayout(placeholder);
  // Inside the placeholder's frame line, so its border stays visible.
  auto* frame = qobject_cast<QFrame*>(placeholder);
  const int inset = frame ? frame->frameWidth() : 0;
  box->setContentsMargins(inset, inset, inset, inset);
  box->addWidget(swatch);
  return swatch;
}

void ColourSwatch::SetValue(std::uint32_t value) {
  // Skips the repaint when nothing changes. A new swatch already holds kNotApplicable, so setting
  // that value does nothing.
  if (value == value_) return;
  value_ = value;
  update();
}

void ColourSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (value_ == kNotApplicable) {
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(rect(), Qt::AlignCenter, Text(kNotApplicableText));
    return;
  }
  painter.fillRect(rect(), platform::ColourFromPacked(value_));
}

}  // namespace vexa::app
