// SPDX-License-Identifier: GPL-3.0-or-later
// ShowMessage: the one routine through which every failure, warning and
// question of the program reaches a person.
#pragma once

#include "platform/platform.h"
#include "resources/text_services.h"

namespace vexa::platform {

/// Shows catalogue text `textId` formatted with `args`, under the plain
/// catalogue text `captionId`, with the given flags; returns the button pressed.
template <class... Args>
Button ShowMessage(Platform& platform, Owner owner, int textId, int captionId, unsigned flags,
                   const Args&... args) {
  Message message;
  message.textId = textId;
  message.captionId = captionId;
  message.flags = flags;
  message.text = resources::FormatText(textId, args...);
  message.caption = resources::LoadText(captionId);
  return platform.ShowMessageBox(owner, message);
}

/// Asks "Are you sure you want to abort?" / "Abort!!!" after a Cancel click.
/// Yes keeps the abort flag raised and returns true; No clears it so the work goes on.
bool ConfirmAbort(Platform& platform, Owner owner);

}  // namespace vexa::platform
