// SPDX-License-Identifier: GPL-3.0-or-later
// The progress windows the engines open, by layout id, and the bars and text
// lines each of them may address. Every platform builds its progress windows
// against this one table: the scripted platform refuses anything outside it,
// so an engine test that addresses a control its window lacks fails at once,
// and the layout test checks the shipped layouts against it.
#pragma once

#include <string_view>
#include <vector>

namespace vexa::platform {

/// The control of every progress window that raises the abort flag (or, in
/// the printer status window, only closes it).
inline constexpr int kProgressCancelId = 2;

/// One progress window as the engines use it.
struct ProgressLayout {
  int layoutId;
  std::string_view title;  ///< what a window without a shipped layout is called
  std::vector<int> bars;   ///< SetRange / SetPosition
  std::vector<int> texts;  ///< SetText
};

/// Every progress window an engine opens. A row whose layout is not shipped
/// is shown as a plain window holding exactly these controls.
const std::vector<ProgressLayout>& ProgressLayouts();

/// The row of `layoutId`; null when no engine opens such a window.
const ProgressLayout* FindProgressLayout(int layoutId);

enum class ProgressControl { kBar, kText };

/// Whether an engine may address `controlId` of window `layoutId` as `kind`.
bool ProgressLayoutHas(int layoutId, int controlId, ProgressControl kind);

}  // namespace vexa::platform
