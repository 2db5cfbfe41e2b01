// SPDX-License-Identifier: GPL-3.0-or-later
// A 3D job's setup confirmed by the desktop's window.
#pragma once

#include <utility>

#include "app/job_dialogs/process_setup_3d_dialog.h"
#include "depth3d/setup_3d.h"
#include "platform/platform.h"

namespace vexa::app {

class QtDialogs3D : public depth3d::Dialogs3D {
 public:
  /// The window opens over the widget `owner` stands for (none: top level);
  /// its messages and file dialogs go through `platform`. `hooks` say what
  /// its buttons beyond the job do (see ProcessSetup3DDialog::Hooks).
  QtDialogs3D(platform::Platform& platform, platform::Owner owner,
              ProcessSetup3DDialog::Hooks hooks = {})
      : platform_(platform), owner_(owner), hooks_(std::move(hooks)) {}

  /// "3D Process Setup Dialog": true for "&Process" with its checks passed,
  /// false for Cancel.
  bool ConfirmSetup3D(depth3d::Setup3D& setup) override;

 private:
  platform::Platform& platform_;
  platform::Owner owner_;
  ProcessSetup3DDialog::Hooks hooks_;
};

}  // namespace vexa::app
