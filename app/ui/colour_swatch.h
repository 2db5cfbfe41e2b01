// SPDX-License-Identifier: GPL-3.0-or-later
// The "Vexa-Color" swatch: a small window that paints one packed colour, or
// white with "NA" for a colour that cannot be shown (a CMYK key colour, a row
// without transparency).
#pragma once

#include <QWidget>
#include <cstdint>

namespace vexa::app {

class ColourSwatch : public QWidget {
  Q_OBJECT

 public:
  /// The value that paints white with "NA" (catalogue text 4): all bits set.
  static constexpr std::uint32_t kNotApplicable = 0xFFFFFFFFu;

  explicit ColourSwatch(QWidget* parent = nullptr);

  /// Puts a swatch into `placeholder` (a layout's empty frame), filling it,
  /// and returns it; the placeholder owns it.
  static ColourSwatch* Fill(QWidget* placeholder);

  /// The colour shown: 0x00BBGGRR, or kNotApplicable. Repaints when it changes.
  void SetValue(std::uint32_t value);
  std::uint32_t value() const { return value_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::uint32_t value_ = kNotApplicable;
};

}  // namespace vexa::app
