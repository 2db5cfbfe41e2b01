// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window/product_mode.h"

#include "core/process_settings.h"

namespace vexa::app {
namespace {

constexpr const char* kLenticular2D = "SuperVexa!";
constexpr const char* kLenticular3D = "SuperVexa! 3D Apex";
constexpr const char* kBarrier = "Slatra!";

}  // namespace

std::string ModeName(std::uint16_t mode, int which) {
  const bool barrier = (mode & core::kModeBarrier) != 0;
  const bool is3D = (mode & core::kMode3D) != 0;
  if (barrier) {
    // The barrier product carries one name in both dimensions; its other
    // output kind is the lenticular product of the same dimension.
    if (which == 2) return is3D ? kLenticular3D : kLenticular2D;
    return kBarrier;
  }
  if (which == 2) return kBarrier;
  if (which == 3) return is3D ? kLenticular2D : kLenticular3D;
  return is3D ? kLenticular3D : kLenticular2D;
}

std::string WindowTitle(std::uint16_t mode) {
  return ModeName(mode, 1) + " " + kProgramVersion;
}

std::uint16_t Toggle3D(std::uint16_t mode) {
  return static_cast<std::uint16_t>(mode ^ core::kMode3D);
}

std::uint16_t ToggleBarrier(std::uint16_t mode) {
  if ((mode & core::kModeBarrier) == 0) {
    return static_cast<std::uint16_t>((mode & ~core::kModeLenticular) | core::kModeBarrier);
  }
  return static_cast<std::uint16_t>((mode & ~core::kModeBarrier) | core::kModeLenticular);
}

}  // namespace vexa::app
