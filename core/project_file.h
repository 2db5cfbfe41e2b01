// SPDX-License-Identifier: GPL-3.0-or-later
// Project files (.vpf for 2D, .v3d for 3D): the working settings record
// followed by one fixed-size record per image-list row and per frame of an
// animation object, so that a job can be saved and reopened as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/options_file.h"
#include "core/process_settings.h"
#include "core/recent_projects.h"
#include "image/image_list.h"
#include "platform/platform.h"

namespace vexa::core {

/// The magic that opens every project file: the settings record's own.
inline constexpr std::uint32_t kProjectMagic = kSettingsMagic;
/// Bytes of one row record (a list row or one frame of an animation object).
inline constexpr std::size_t kRowRecordSize = 792;
/// Where the rows start: after the settings record and the u32 row count.
inline constexpr std::size_t kFirstRowOffset = kSettingsRecordSize + 4;
/// A stored name that begins with this marker is relative to the project's folder.
inline constexpr std::string_view kRelativeMarker = ":*:";

/// The folder of a project path: everything up to and including its last
/// "/"; empty for a bare file name.
std::string ProjectFolder(std::string_view projectPath);

/// Called after each row an open appended (with the list as it is now), as the
/// main window refreshes its list display. Returning false ends reading
/// there; the open then completes with the rows read so far.
using RowAddedHook = std::function<bool(const image::ImageList& list)>;

/// Writes the project to `path`. `path` goes on top of `recent` first. The
/// selected row, clamped to the list (0 for an empty one), is stored into
/// `settings`, which is then written whole, followed by the rows. A name inside
/// the project's folder (an exact prefix match: Linux names are
/// case-sensitive) is stored relative. The bytes go to a temporary file in the
/// same folder that replaces `path` only once completely written, so a failed
/// save never destroys the previous project.
/// Failure: "Error saving project" with 196 when the file cannot be created,
/// 197 when a write fails (the old file stays as it was); result 1.
/// Success: `projectName` becomes `path`; result 0.
int SaveProject(platform::Platform& platform, platform::Owner owner, const std::string& path,
                ProcessSettings& settings, const image::ImageList& list, int selectedRow,
                RecentProjects& recent, std::string& projectName);

/// The Save Project command: asks for the file name (the 3D or 2D project
/// filter and extension by the 3D bit of `settings.productMode`, the current
/// project name without its extension as the suggestion), then SaveProject.
/// Result 1 when the dialog was cancelled or the save failed.
int SaveProjectAs(platform::Platform& platform, platform::Owner owner, ProcessSettings& settings,
                  const image::ImageList& list, int selectedRow, RecentProjects& recent,
                  std::string& projectName);

/// Opens the project at `path` into `list` and the settings. `path` goes on
/// top of `recent` first, whatever follows.
/// - Cannot be opened (190), settings record or row count short (191), wrong
///   magic (192): message, result 1, list and settings untouched.
/// - Otherwise the list is cleared (and `projectName` emptied) and the rows are
///   read one by one. Relative names get the project's folder back. A file
///   that cannot be opened for reading (separator rows "*..." and animation
///   objects "///..." are never looked for) raises the missing-file question:
///   specify (an open dialog with the graphic-files filter picks the
///   replacement; cancelling it asks again), load anyway, load without
///   checking (no further files are looked for in this open), or cancel.
/// - A short row or frame record (191), cancel, or memory running out (247):
///   result 1; the rows read so far stay in the list and the settings are not
///   applied. A row count or frame count beyond what the file holds ends in
///   the short-read message; nothing is allocated for it up front.
/// - Success: the record goes into both `options.working` and `options.saved`
///   (the caller selects `working.selectedRow`, clamped to the list);
///   `projectName` becomes `path`; result 0.
/// Rows and frames get their name, their layer settings and `fromProject` = 1; their
/// `failed` flag and pixels are left alone (nothing is read from the images).
int OpenProject(platform::Platform& platform, platform::Owner owner, const std::string& path,
                image::ImageList& list, OptionsState& options, RecentProjects& recent,
                std::string& projectName, const RowAddedHook& rowAdded = {});

}  // namespace vexa::core
