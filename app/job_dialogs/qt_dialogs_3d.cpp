// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_dialogs/qt_dialogs_3d.h"

#include "platform/qt/qt_platform.h"

namespace vexa::app {

bool QtDialogs3D::ConfirmSetup3D(depth3d::Setup3D& setup) {
  // Each call builds a new dialog with a copy of the hooks; the dialog is destroyed when the call
  // returns.
  ProcessSetup3DDialog dialog(setup, platform_, platform::OwnerWidget(owner_), hooks_);
  return dialog.Run();
}

}  // namespace vexa::app
