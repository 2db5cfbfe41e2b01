// SPDX-License-Identifier: GPL-3.0-or-later
// Puts a loaded layout into its dialog window, as every dialog here does.
#pragma once

class QDialog;
class QWidget;

namespace vexa::app {

/// Loads layout `layoutId` into `dialog` (which owns it) and takes its title.
/// A layout that cannot be loaded ends the program, as a missing control does.
QWidget* EmbedLayout(QDialog& dialog, int layoutId);

}  // namespace vexa::app
