// SPDX-License-Identifier: GPL-3.0-or-later
// Registration of the two project types with the desktop (freedesktop.org):
// a .desktop entry that opens them, a shared-mime-info package that names
// them, their icons, and a copy of the entry on the desktop as a shortcut.
// Everything goes to the user's own data folder; nothing needs privileges.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa::app {

inline constexpr char kProjectMimeType[] = "application/x-vexa-project";       ///< .vpf
inline constexpr char k3dProjectMimeType[] = "application/x-vexa-3d-project";  ///< .v3d

/// Where the registration is written.
struct RegistrationPaths {
  std::string dataHome;                      ///< $XDG_DATA_HOME, or ~/.local/share; no trailing "/"
  std::optional<std::string> desktopFolder;  ///< the desktop shortcut's folder; none: no shortcut
  bool refreshDatabases = true;  ///< run update-mime-database and update-desktop-database
};

/// The paths of this user: XDG_DATA_HOME when it is an absolute path, else
/// ~/.local/share; the desktop folder that `xdg-user-dir DESKTOP` names when
/// that tool exists and the folder is not the home folder itself, else
/// ~/Desktop; none when the chosen folder does not exist.
RegistrationPaths DefaultRegistrationPaths();

/// The entry's file, "<dataHome>/applications/vexa.desktop".
std::string DesktopEntryPath(const RegistrationPaths& paths);

/// The text of the desktop entry that starts `programPath` with a file.
std::string DesktopEntry(std::string_view programPath);

/// The program an entry's Exec value starts (its first argument, with the
/// entry's escapes and quoting undone); nullopt when the value is malformed.
std::optional<std::string> ExecProgram(std::string_view execValue);

/// True when the installed entry's Exec names `programPath` exactly (Linux
/// names are case-sensitive), its MimeType lists both project types, and the
/// installed mime package defines both.
bool RegistrationIsCurrent(const RegistrationPaths& paths, std::string_view programPath);

enum class RegistrationOutcome {
  kAlreadyCurrent,  ///< nothing was written
  kWritten,         ///< entry, mime package, icons and shortcut (re)written
};

/// Registers the project types for `programPath` unless the registration is
/// current. Failures are not reported: a file that cannot be written is
/// skipped and the rest is still tried, and missing database tools are fine
/// (the desktop rebuilds its caches later).
RegistrationOutcome RegisterFileTypes(const RegistrationPaths& paths, std::string_view programPath);

}  // namespace vexa::app
