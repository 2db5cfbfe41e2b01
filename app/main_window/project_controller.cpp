// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window/project_controller.h"

#include "core/project_file.h"

namespace vexa::app {
namespace {
constexpr int kProjectFilter = 188;  // 2D, 3D and all project files
}  // namespace

// Keeps a reference to the main window's Session, so the session must outlive the controller; both
// callbacks may be empty and are checked before each call.
ProjectController::ProjectController(Session& session, std::function<void()> rowAdded,
                                     std::function<void()> opened)
    : session_(session), rowAdded_(std::move(rowAdded)), opened_(std::move(opened)) {}

void ProjectController::Open() {
  platform::FileRequest request;
  request.filterId = kProjectFilter;
  request.selectedFilter = 2;  // "Project Files  (*.vpf,*.v3d)"
  const auto names = session_.platform.AskOpenFileNames(session_.owner, request);
  // A cancelled request (no value) and an empty selection both do nothing; with several names
  // chosen, only the first is opened.
  if (!names || names->empty()) return;
  OpenPath(names->front());
}

int ProjectController::OpenPath(const std::string& path) {
  // The last result goes back to count 0 (no result) before the open touches the list, whether or
  // not the open then succeeds.
  session_.result = core::JobResult{};
  const int failed =
      core::OpenProject(session_.platform, session_.owner, path, session_.list, session_.options,
                        session_.recent, session_.projectName, [this](const image::ImageList&) {
                          if (rowAdded_) rowAdded_();
                          return true;
                        });
  // Runs before the failure code is returned, on success and failure alike.
  if (opened_) opened_();
  return failed;
}

void ProjectController::OpenRecent(int command) {
  // A copy: opening moves the entry to the top of the list it came from.
  if (const auto path = session_.recent.PathForCommand(command)) OpenPath(*path);
}

void ProjectController::Save(int selectedRow) {
  // The list goes out with the working settings, not the saved defaults; selectedRow is passed
  // through unchanged.
  core::SaveProjectAs(session_.platform, session_.owner, session_.options.working, session_.list,
                      selectedRow, session_.recent, session_.projectName);
}

}  // namespace vexa::app
