// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/messages.h"

namespace vexa::platform {

namespace {
constexpr int kAbortQuestion = 28;  // "Are you sure you want to abort?"
constexpr int kAbortCaption = 29;   // "Abort!!!"
}  // namespace

bool ConfirmAbort(Platform& platform, Owner owner) {
  // Only an explicit No resumes: a closed box must not leave a job running
  // that the person wanted stopped.
  if (ShowMessage(platform, owner, kAbortQuestion, kAbortCaption, kExclamationYesNo) ==
      Button::kNo) {
    platform.ClearAbort();
    return false;
  }
  return true;
}

}  // namespace vexa::platform
