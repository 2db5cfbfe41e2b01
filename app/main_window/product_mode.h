// SPDX-License-Identifier: GPL-3.0-or-later
// The product mode word (lenticular or barrier output, 2D or 3D jobs) as the
// main window shows it: the display names in the title and the menus, and
// the two switches of the Project menu.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::app {

/// The version shown in the title and the About box.
inline constexpr const char* kProgramVersion = "5.0";

/// Display name `which` (1: this mode, 2: the other output kind, 3: the other
/// dimension) of `mode`. A mode word outside 1, 2, 17 and 18 is named by its
/// barrier and 3D bits. `which` outside 1..3 gives name 1.
std::string ModeName(std::uint16_t mode, int which);

/// The window title: name 1, a blank and the version.
std::string WindowTitle(std::uint16_t mode);

/// The 2D/3D switch: sets the 3D bit when clear, clears it when set.
std::uint16_t Toggle3D(std::uint16_t mode);

/// The lenticular/barrier switch: a lenticular mode becomes a barrier mode and
/// back; the 3D bit stays.
std::uint16_t ToggleBarrier(std::uint16_t mode);

}  // namespace vexa::app
