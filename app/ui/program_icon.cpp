// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/program_icon.h"

namespace vexa::app {

QIcon ProgramIcon() {
  QIcon icon;
  // PNG renderings rather than the SVG itself: Qt draws SVG only with an
  // extra plug-in that a desktop may lack.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/vexa-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace vexa::app
