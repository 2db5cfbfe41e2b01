// SPDX-License-Identifier: GPL-3.0-or-later
// What the 3D Options window does, without the window: it edits the 3D
// defaults of the saved options (separations, views, free depth order, view
// files) and on OK makes the saved options the working settings, as the
// Options window does for the rest of the record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/options_file.h"

namespace vexa::depth3d {

/// A whole number as C's "%d" reads it: leading blanks skipped, trailing
/// text ignored. Nothing when the text does not start with one, or when the
/// number does not fit 32 bits (where "%d" itself would be undefined).
std::optional<std::int32_t> ParseWholeNumber(const std::string& text);

class Options3D {
 public:
  /// Opens on the saved options; `state.working` feeds the "From Working"
  /// buttons. The state must outlive the model.
  explicit Options3D(core::OptionsState& state);

  // The edits as they show now, and the two boxes.
  const std::string& forwardText() const { return forward_; }
  const std::string& rearText() const { return rear_; }
  const std::string& viewsText() const { return views_; }
  bool allowAnywhere() const { return allowAnywhere_; }
  bool generateViewFiles() const { return generateViewFiles_; }

  void TypeForward(std::string text) { forward_ = std::move(text); }
  void TypeRear(std::string text) { rear_ = std::move(text); }
  void TypeViews(std::string text) { views_ = std::move(text); }
  void SetAllowAnywhere(bool on) { allowAnywhere_ = on; }
  void SetGenerateViewFiles(bool on) { generateViewFiles_ = on; }

  /// Catalogue ids of the separation labels in centimetres ("&Forward
  /// (cm):", "&Rear (cm):"); nothing in inches, where the layout's own
  /// labels stay.
  std::optional<int> ForwardLabelId() const;
  std::optional<int> RearLabelId() const;
  /// Catalogue id of the output options button: "Vexa &Options" for a
  /// lenticular mode, "Barrier &Options" for a barrier mode.
  int OutputOptionsLabelId() const;

  /// "From &Working": the working forward and rear separations into the edits.
  void FromWorkingSeparations();
  /// "From Wor&king": the working view count into its edit.
  void FromWorkingViews();

  /// "&Output Options": runs `optionsDialog` (the Options window on the
  /// saved options) and then puts the working settings back as they were
  /// before it, whatever that window did to them.
  void OutputOptions(const std::function<void()>& optionsDialog);

  /// OK: the five values into the saved options (separations read with
  /// "%lg", views as a whole number; text that is no number keeps the saved
  /// value; no range checks), then the whole saved record over the working
  /// settings. Cancel is not having called this.
  void Ok();

 private:
  core::OptionsState* state_;
  std::string forward_, rear_, views_;
  bool allowAnywhere_, generateViewFiles_;
};

}  // namespace vexa::depth3d
