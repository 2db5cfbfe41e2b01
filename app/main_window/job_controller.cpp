// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window/job_controller.h"

#include <QApplication>
#include <QPushButton>

#include "app/job_dialogs/qt_dialogs_3d.h"
#include "app/job_dialogs/qt_job_dialogs.h"
#include "app/layers/transparency_dialog.h"
#include "app/preview/composition_preview_windows.h"
#include "app/print/print_commands.h"
#include "app/ui/layout.h"
#include "core/job_driver.h"
#include "core/project_file.h"
#include "depth3d/process_job.h"
#include "depth3d/setup_3d.h"
#include "image/save_picture.h"
#include "platform/messages.h"
#include "platform/qt/qt_platform.h"

namespace vexa::app {
namespace {

// Layout ids of the Print and Save buttons, which ShowResultButtons toggles.
constexpr int kPrint = 1041, kSave = 1042;
constexpr int kCannotCreate = 24;     // "Unable to create output image %s!"
constexpr int kCreationCaption = 25;  // "Creation Error!"

}  // namespace

JobController::JobController(Session& session, QWidget* root) : session_(session), root_(root) {}

void JobController::Process(int selectedRow) {
  // The old result is dropped first, so a failed or cancelled job leaves Save and Print disabled.
  session_.result = core::JobResult{};
  QtJobDialogs dialogs(session_.platform, session_.owner);
  // Colours picked in the job's colour choosers land in the saved options, which outlive this
  // call.
  dialogs.KeepCustomColoursIn(&session_.options.saved.customColours);
  // One saver shared by the setup confirmation and the 3D setup, so both save the same list with
  // the row selected when Process began.
  auto saveProject = [this, selectedRow](core::ProcessSettings& working) {
    core::SaveProjectAs(session_.platform, session_.owner, working, session_.list, selectedRow,
                        session_.recent, session_.projectName);
  };
  dialogs.ConfirmSetupWith(&session_.options, saveProject);
  // The request holds references to the working settings, the rows and session_.result, so the job
  // writes its result straight into the session.
  core::JobRequest request{session_.options.working, session_.list.rows(), selectedRow,
                           session_.platform,        session_.plugins,     dialogs,
                           session_.result};
  request.owner = session_.owner;
  request.print = [this](core::JobResult& result) {
    PrintJobResult(session_.platform, platform::OwnerWidget(session_.owner), session_.plugins,
                   session_.options.working, result);
  };
  ProcessSetup3DDialog::Hooks hooks3D;
  hooks3D.options = &session_.options;
  hooks3D.saveProject = saveProject;
  // The layers are prepared when the setup opens: their window edits them
  // as they stand, and the job goes on with what was set there.
  hooks3D.transparency = [this, selectedRow](core::ProcessSettings& working) {
    // The context carries the settings the 3D setup hands in, so what the window writes into them
    // is what the running job continues with.
    const LayerWindowContext context{session_.platform, session_.plugins, working,
                                     session_.options.saved.customColours};
    // No preparation or release here; the parent is the topmost modal window, so the layers window
    // opens above the setup dialog.
    ShowFileTransparencyOptions(context, session_.list.rows(), selectedRow,
                                QApplication::activeModalWidget());
  };
  hooks3D.preview = [this](core::ProcessSettings& working) {
    RunCompositionPreview(session_.platform, session_.plugins, session_.list.rows(), working,
                          QApplication::activeModalWidget());
  };
  QtDialogs3D dialogs3D(session_.platform, session_.owner, hooks3D);
  // The abort state is cleared before and after the job, so an abort from one run does not carry
  // into the job or the next one.
  session_.platform.ClearAbort();
  // A nonzero result sets count to 0, which keeps Save and Print disabled below.
  if (depth3d::ProcessJob(request, dialogs3D) != 0) session_.result.count = 0;
  // The crop chooser's colour chooser keeps the program's custom colours.
  session_.options.working.customColours = session_.options.saved.customColours;
  session_.platform.ClearAbort();
  ShowResultButtons();
}

void JobController::ShowResultButtons() {
  const core::JobResult& r = session_.result;
  // Each button needs a result and the job's own permission for that action.
  Control<QPushButton>(root_, kSave)->setEnabled(r.count > 0 && r.saveEnabled);
  Control<QPushButton>(root_, kPrint)->setEnabled(r.count > 0 && r.printEnabled);
}

void JobController::SaveResult() {
  core::JobResult& r = session_.result;
  // Without a result or a picture block there is nothing to write.
  if (r.count <= 0 || !r.picture.block()) return;
  // The job's own description: a 3D result keeps its record and resolution.
  image::SavePictureRequest save = r.save.request;
  // The job's description is kept but the name is emptied, so SavePicture takes a new one.
  save.fileName.clear();
  if (image::SavePicture(session_.plugins, session_.owner, r.picture, save, r.save.how) == 0) {
    // The chosen name is kept with the result.
    r.fileName = save.fileName;
    return;
  }
  // A nonzero result with no failure flag is a cancelled dialog and gets no message.
  if (!r.picture.failed) return;  // the save dialog was cancelled
  std::string what = save.fileName;
  // The message shows the file name, with the save error in parentheses when there is one.
  if (!save.error.empty()) what += " (" + save.error + ")";
  platform::ShowMessage(session_.platform, session_.owner, kCannotCreate, kCreationCaption,
                        platform::kErrorOk, what);
  // The flag is reset so the next attempt does not start out as failed.
  r.picture.failed = 0;
}

void JobController::Print() {
  PrintJobResult(session_.platform, platform::OwnerWidget(session_.owner), session_.plugins,
                 session_.options.working, session_.result);
}

}  // namespace vexa::app
