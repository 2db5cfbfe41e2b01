// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/options_3d.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vexa::depth3d {
namespace {

// Catalogue ids handed to the window; the two centimetre labels are used only when the saved
// options are in metric units.
constexpr int kForwardCmLabel = 107;     // "&Forward (cm):"
constexpr int kRearCmLabel = 108;        // "&Rear (cm):"
constexpr int kLenticularOptions = 109;  // "Vexa &Options"
constexpr int kBarrierOptions = 110;     // "Barrier &Options"

// "%g" keeps six significant digits: 0.125 shows as "0.125", 1234567.0 as "1.23457e+06".
std::string Format(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string Format(std::int32_t value) {
  return std::to_string(value);
}

// "%lg" skips leading blanks and stops at the first non-number, so "2.5cm" reads 2.5; when nothing
// is read, `value` keeps what it held.
void Read(const std::string& text, double& value) {
  double read = 0;
  if (std::sscanf(text.c_str(), "%lg", &read) == 1) value = read;
}

void Read(const std::string& text, std::int32_t& value) {
  if (const std::optional<std::int32_t> read = ParseWholeNumber(text)) value = *read;
}

}  // namespace

std::optional<std::int32_t> ParseWholeNumber(const std::string& text) {
  char* end = nullptr;
  // strtoll sets ERANGE on overflow but never clears errno, so a stale value would otherwise
  // reject a good number.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // `end` still at the start means no digits were read, as with "" or "abc".
  if (end == text.c_str() || errno == ERANGE) return std::nullopt;
  // strtoll accepts "3000000000" within long long, so the 32-bit range is checked separately.
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

Options3D::Options3D(core::OptionsState& state)
    : state_(&state),
      forward_(Format(state.saved.forwardSeparation)),
      rear_(Format(state.saved.rearSeparation)),
      views_(Format(state.saved.viewCount)),
      allowAnywhere_(state.saved.freeDepthOrder != 0),
      generateViewFiles_(state.saved.generateViewFiles != 0) {}

std::optional<int> Options3D::ForwardLabelId() const {
  if (!state_->saved.metricUnits) return std::nullopt;
  return kForwardCmLabel;
}

std::optional<int> Options3D::RearLabelId() const {
  if (!state_->saved.metricUnits) return std::nullopt;
  return kRearCmLabel;
}

int Options3D::OutputOptionsLabelId() const {
  return (state_->saved.productMode & core::kModeBarrier) ? kBarrierOptions : kLenticularOptions;
}

void Options3D::FromWorkingSeparations() {
  forward_ = Format(state_->working.forwardSeparation);
  rear_ = Format(state_->working.rearSeparation);
}

void Options3D::FromWorkingViews() {
  views_ = Format(state_->working.viewCount);
}

void Options3D::OutputOptions(const std::function<void()>& optionsDialog) {
  // Only the working settings are restored; whatever the dialog saved stays.
  const core::ProcessSettings before = state_->working;
  if (optionsDialog) optionsDialog();
  state_->working = before;
}

void Options3D::Ok() {
  core::ProcessSettings& saved = state_->saved;
  Read(forward_, saved.forwardSeparation);
  Read(rear_, saved.rearSeparation);
  Read(views_, saved.viewCount);
  saved.freeDepthOrder = allowAnywhere_;
  saved.generateViewFiles = generateViewFiles_;
  // The whole saved record replaces the working settings, including the fields this window does
  // not edit.
  state_->working = saved;
}

}  // namespace vexa::depth3d
