// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon: a lens sheet seen from the side over interlaced strips.
#pragma once

#include <QIcon>
#include <QString>

namespace vexa::app {

/// The resource path of the program's mark as SVG (what the desktop shows).
inline constexpr char kProgramIconSvg[] = ":/icons/vexa.svg";

/// The program icon in every size it is drawn at (16 to 256 pixels), from the
/// PNG renderings compiled into the program; null only if they are missing.
QIcon ProgramIcon();

}  // namespace vexa::app
