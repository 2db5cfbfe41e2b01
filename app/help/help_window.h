// SPDX-License-Identifier: GPL-3.0-or-later
// The program's help: "Vexa.html" (2D) or "Vexa3D.html" (3D), shipped with
// the program, shown in a help window.
#pragma once

#include <QString>
#include <string>

class QWidget;

namespace vexa::app {

/// The help page's name for the mode: "Vexa3D.html" in 3D modes, else "Vexa.html".
QString HelpFileName(bool mode3D);

/// The first existing copy of the page: the program's folder, its "help"
/// folder, the installed share folder beside "bin", then the copy compiled into
/// the program (":/help/"). Empty when none exists.
QString FindHelpFile(const std::string& programFolder, bool mode3D);

/// Opens the help page in a window of its own (not modal). False when the page
/// cannot be found; the caller says so.
bool ShowHelp(QWidget* parent, const std::string& programFolder, bool mode3D);

}  // namespace vexa::app
