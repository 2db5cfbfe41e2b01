// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of the Process Calculator: output size and line screen to
// input pixels and back, and the black and clear widths of a barrier. No
// widgets, so each rule is checked on its own; the window only moves numbers
// between its fields and this model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/process_settings.h"

namespace vexa::app {

/// A whole number as the calculator reads its count and pixel fields (scanf
/// "%d": leading blanks skipped, trailing text ignored), cut to the 32-bit
/// range; nullopt when the text does not start with one.
std::optional<std::int32_t> ParseWholeNumber(const std::string& text);

/// floor(x + 0.4999) like every pixel size of a job, saturated to the 32-bit
/// range; 0 for a value that is no number.
std::int32_t CalculatorPixels(double x);

class ProcessCalculatorModel {
 public:
  /// Works on `settings`, the working settings, which must outlive the model:
  /// the line screen, the size and, with `barrier`, the clear strips start
  /// from them and every edit writes them back. `imageCount` (the rows of the
  /// image list) is raised to at least 2. Neither rule runs yet: call
  /// OpenForInput or OpenForOutput.
  ProcessCalculatorModel(core::ProcessSettings& settings, std::int32_t imageCount, bool barrier);

  /// "Calc &Input...": the input pixels from the size in the settings.
  void OpenForInput();
  /// "&Calc Output...": the size from a file's pixel size.
  void OpenForOutput(std::int32_t pixelWidth, std::int32_t pixelHeight);

  // Edits of the fields. Each one stores the line screen (both copies) and
  // the size into the settings, then runs its rule.

  /// The line screen as the field shows it (lpi while centimetres are shown
  /// per inch); the input pixels follow, and a barrier keeps its clear strips.
  void EditLineScreen(double shown);
  /// Sizes in the settings' unit; the input pixels follow.
  void EditWidth(double width);
  void EditHeight(double height);
  /// N; a count below 1 counts as 1 (the size rule divides by it).
  void EditImageCount(std::int32_t count);
  /// Input pixels; the size follows. An unusable line screen (zero, negative,
  /// no number) leaves the size as it was.
  void EditPixelWidth(std::int32_t pixels);
  void EditPixelHeight(std::int32_t pixels);

  // Barrier only (no effect otherwise). Widths in the settings' unit.

  /// Black or clear width: line screen = 1 ÷ (black + clear) and the clear
  /// strips follow; a sum that is not above 0 changes neither.
  void EditBlack(double black);
  void EditClear(double clear);
  /// Clear strips, clamped to 0 … N; no number counts as 0. The widths follow
  /// from the line screen.
  void EditClearStrips(std::optional<double> strips);
  /// The clear share in percent, clamped to 0 … 100; no number counts as 0.
  void EditClearPercent(std::optional<double> percent);
  /// Which pair drives: the black and clear widths (true) or the clear
  /// strips and the percentage (false, the start).
  void SetBlackClearDrive(bool on) { blackClearDrive_ = on; }

  /// "&Done": stores the line screen and the size once more.
  void Done();

  double lineScreen() const { return lineScreen_; }  ///< as the field shows it
  double width() const { return width_; }
  double height() const { return height_; }
  std::int32_t imageCount() const { return imageCount_; }
  std::int32_t pixelWidth() const { return pixelWidth_; }
  std::int32_t pixelHeight() const { return pixelHeight_; }
  double black() const { return black_; }
  double clear() const { return clear_; }
  double clearStrips() const { return clearStrips_; }
  double clearPercent() const { return clearStrips_ * 100.0 / imageCount_; }
  bool blackClearDrive() const { return blackClearDrive_; }
  bool barrier() const { return barrier_; }

 private:
  double StoredLineScreen() const;
  void StoreLineScreenAndSize();
  void PixelsFromSize();
  void SizeFromPixels();
  void WidthsFromStrips();
  void StripsFromWidths();
  void LineScreenFromWidths();

  core::ProcessSettings& settings_;
  bool barrier_;
  std::int32_t imageCount_;
  double lineScreen_;
  double width_, height_;
  std::int32_t pixelWidth_ = 0, pixelHeight_ = 0;
  double black_ = 0, clear_ = 0, clearStrips_ = 0;
  bool blackClearDrive_ = false;
};

}  // namespace vexa::app
