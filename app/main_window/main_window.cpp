// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window/main_window.h"

#include <QAction>
#include <QEventLoop>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <new>

#include "app/animation/animation_object_dialog.h"
#include "app/calculator/process_calculator_dialog.h"
#include "app/help/help_window.h"
#include "app/info/about_box.h"
#include "app/info/file_info_dialog.h"
#include "app/layers/transparency_dialog.h"
#include "app/main_window/image_rows.h"
#include "app/main_window/job_controller.h"
#include "app/main_window/list_controller.h"
#include "app/main_window/main_frame.h"
#include "app/main_window/menu_141.h"
#include "app/main_window/product_mode.h"
#include "app/main_window/project_controller.h"
#include "app/options/options_3d_dialog.h"
#include "app/options/options_dialog.h"
#include "app/print/print_commands.h"
#include "app/separators/alignment_mark_options_dialog.h"
#include "app/utilities/adjust_file_dialog.h"
#include "app/utilities/resample_file_dialog.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "app/ui/program_icon.h"
#include "platform/messages.h"
#include "platform/qt/qt_platform.h"

namespace vexa::app {
namespace {

// Buttons of layout 102 (the list buttons are the list controller's).
constexpr int kList = 1000, kAdd = 1001, kDelete = 1002, kUp = 1003, kDown = 1004;
// Control ids in the loaded layout 102; ConnectButtons and RebuildMenus look each one up with
// Control<>.
constexpr int kFileInfo = 1005, kClearAll = 1007, kOptions = 1040, kPrint = 1041;
constexpr int kSave = 1042, kSort = 1052, kInvert = 1053, kBarrier = 1054, kDuplicate = 1102;
constexpr int kOutOfMemory = 247;  // "Out of Memory!"
constexpr int kErrorCaption = 152;  // "ERROR!"
constexpr int kAboutButton = 1106, kTransparency = 1114, kNewImage = 1195, kInsertAnim = 1197;

// Builds the desktop platform, with a layout loader that forwards to LoadLayout. Only the public
// constructor without a platform uses it, and it hands the result over as the owned platform.
std::unique_ptr<platform::QtPlatform> MakeQtPlatform() {
  return std::make_unique<platform::QtPlatform>(
      [](int id, QWidget* parent, QString* error) { return LoadLayout(id, parent, error); });
}

}  // namespace

// Delegates with an owned Qt platform and no outside platform, so session_ is bound to
// *ownedPlatform_.
MainWindow::MainWindow(core::OptionsState& options, std::string programFolder,
                       std::string settingsFolder, std::optional<std::string> projectToOpen)
    : MainWindow(options, std::move(programFolder), std::move(settingsFolder),
                 std::move(projectToOpen), MakeQtPlatform(), nullptr) {}

// Delegates with no owned platform, so ownedPlatform_ stays null and the list-row selector below
// is never installed.
MainWindow::MainWindow(core::OptionsState& options, std::string programFolder,
                       std::string settingsFolder, std::optional<std::string> projectToOpen,
                       platform::Platform& platform)
    : MainWindow(options, std::move(programFolder), std::move(settingsFolder),
                 std::move(projectToOpen), nullptr, &platform) {}

// ownedPlatform_ is declared before session_, so it already holds the moved platform when session_
// binds to *ownedPlatform_; if the declarations were swapped, session_ would bind through a null
// pointer.
MainWindow::MainWindow(core::OptionsState& options, std::string programFolder,
                       std::string settingsFolder, std::optional<std::string> projectToOpen,
                       std::unique_ptr<platform::QtPlatform> owned, platform::Platform* platform)
    : ownedPlatform_(std::move(owned)),
      session_(options, platform ? *platform : *ownedPlatform_, std::move(programFolder),
               std::move(settingsFolder)),
      projectToOpen_(std::move(projectToOpen)) {
  // Every hook captures this; they can only fire through frame_, which this object owns.
  MainFrame::Hooks hooks;
  // Wrapped in Perform, so a project that opens on the first paint counts as a command and nothing
  // else can start meanwhile.
  hooks.firstPaint = [this] { Perform(While::kDialog, [this] { FirstPaint(); }); };
  hooks.filesDropped = [this](const std::vector<std::string>& paths) {
    // Capturing paths by reference holds because Perform runs the action before the hook returns.
    Perform(While::kDialog, [this, &paths] {
      // Project files are opened inside the same Perform, so OpenPath needs no busy check of its
      // own.
      list_->Drop(paths, [this](const std::string& path) { project_->OpenPath(path); });
    });
  };
  hooks.closing = [this] {
    // The job's Cancel is the way out of a job; the window closes after it.
    if (busy_) return false;
    // Close saves the settings and ends Run's loop; returning true lets the frame accept the
    // close. The destructor's later Close then does nothing, because closed_ is set.
    Close();
    return true;
  };
  hooks.returnPressed = [this] {
    // Return acts like clicking the Process button only while it is shown and enabled; click()
    // goes through the button's connection and therefore through Perform.
    auto* process = Control<QPushButton>(root_, kOkId);
    if (process->isEnabled() && !process->isHidden()) process->click();
  };
  // The frame exists before the layout is loaded, so the layout has a parent.
  frame_ = std::make_unique<MainFrame>(std::move(hooks));
  frame_->setWindowIcon(ProgramIcon());
  // The owner is set before the controllers are built, so their message windows are parented to
  // the frame.
  session_.owner = platform::Owner{static_cast<QWidget*>(frame_.get())};

  // The frame owns the layout from here.
  root_ = LoadLayoutOrStandIn(kMainWindowLayout, frame_.get()).release();
  // setCentralWidget reparents root_ to the frame; root_ stays a non-owning pointer.
  frame_->setCentralWidget(root_);

  // The callback runs UpdateMenus after each UpdateControls, so Calc Output follows the rows.
  list_ = std::make_unique<ListController>(session_, root_, [this] { UpdateMenus(); });
  job_ = std::make_unique<JobController>(session_, root_);
  // After the project controller changes the rows, the last row is selected: with 5 rows that is
  // row 4, and with none it is -1, which RefreshList clamps.
  project_ = std::make_unique<ProjectController>(
      session_, [this] { list_->RefreshList(static_cast<int>(session_.list.size()) - 1); },
      [this] { AfterProjectOpened(); });
  // Only these menu commands are enabled; every other item of the table stays greyed. The
  // recent-project items are not in this list because SetRecent adds them enabled.
  const std::vector<int> handled = {kCmdSaveProject,   kCmdOpenProject, kCmdToggle3D,
                                    kCmdToggleBarrier, kCmdOptions,     kCmdResetOptions,
                                    kCmdHelpIndex,     kCmdAbout,       kCmdAlignment,
                                    kCmdCalcInput,     kCmdCalcOutput,  kCmdPrintFile,
                                    kCmdLineScreenTest, kCmdAdjustFile, kCmdResampleFile};
  menu_ = std::make_unique<Menu141>(
      frame_->menuBar(), [this](int command) { Command(command); }, handled);
  // Only the owned Qt platform receives a way to select a list row, through RefreshList.
  if (ownedPlatform_) {
    ownedPlatform_->SetListRowSelector([this](int row) { list_->RefreshList(row); });
  }
  ConnectButtons();

  // This order is needed: menu_ and root_ must exist before RebuildMenus, and the recent list must
  // be loaded before SetRecent shows it.
  RebuildMenus();
  session_.recent.LoadRecentProjects(session_.settingsFolder);
  menu_->SetRecent(session_.recent);
  // Row 0 is selected, or none when the list is empty. UpdateControls(true) starts with no result,
  // so Print and Save begin disabled.
  list_->RefreshList(0);
  list_->UpdateControls(true);
}

void MainWindow::UpdateMenus() {
  // The list controller reports before the menu exists on the first update.
  if (!menu_) return;
  // Calc Output needs at least one row; CalcOutput also returns early when nothing is selected.
  menu_->Action(kCmdCalcOutput)->setEnabled(!session_.list.empty());
}

MainWindow::~MainWindow() {
  // Close does nothing when the window has already been closed, so the settings are saved once.
  Close();
}

void MainWindow::ConnectButtons() {
  // Connects button `id` so that a click runs `action` through Perform. frame_ is the context
  // object, so the connection ends with the frame.
  auto on = [this](int id, While kind, std::function<void()> action) {
    QObject::connect(Control<QPushButton>(root_, id), &QPushButton::clicked, frame_.get(),
                     [this, kind, action = std::move(action)] { Perform(kind, action); });
  };
  on(kAdd, While::kDialog, [this] { list_->Add(); });
  on(kDelete, While::kDialog, [this] { list_->Delete(); });
  on(kUp, While::kDialog, [this] { list_->Up(); });
  on(kDown, While::kDialog, [this] { list_->Down(); });
  on(kDuplicate, While::kDialog, [this] { list_->Duplicate(); });
  on(kSort, While::kDialog, [this] { list_->Sort(); });
  on(kInvert, While::kDialog, [this] { list_->Invert(); });
  on(kClearAll, While::kDialog, [this] { list_->ClearAll(); });
  on(kNewImage, While::kDialog, [this] { list_->NewImage(); });
  on(kInsertAnim, While::kDialog, [this] { list_->InsertAnim(); });
  on(kFileInfo, While::kDialog, [this] { ShowFileInfo(); });
  on(kTransparency, While::kDialog, [this] { ShowTransparency(); });
  // Process is a job: the window is disabled while it pumps events.
  on(kOkId, While::kJob, [this] {
    job_->Process(list_->Selected());
    // "&Save Project" in the Process Setup window may have added a project.
    menu_->SetRecent(session_.recent);
  });
  on(kSave, While::kJob, [this] { job_->SaveResult(); });
  on(kPrint, While::kJob, [this] { job_->Print(); });
  on(kOptions, While::kDialog, [this] { ShowOptions(); });
  // Closing asks the frame, which refuses while a command runs.
  QObject::connect(Control<QPushButton>(root_, kCancelId), &QPushButton::clicked, frame_.get(),
                   [this] { frame_->close(); });
  // After About, the keyboard focus goes back to the frame.
  on(kAboutButton, While::kDialog, [this] {
    ShowAbout();
    frame_->setFocus();
  });
  // The Barrier button (1054) only marks a barrier mode.
  QObject::connect(Control<QListWidget>(root_, kList), &QListWidget::itemDoubleClicked,
                   frame_.get(), [this] { Perform(While::kDialog, [this] { ShowFileInfo(); }); });
}

void MainWindow::Perform(While kind, const std::function<void()>& action) {
  // A second command that arrives while one runs, for example from events a job pumps, is dropped
  // rather than queued.
  if (busy_) return;
  busy_ = true;
  // The frame itself stays enabled: it owns the job's progress window, whose
  // Cancel must keep working.
  std::vector<QPointer<QWidget>> disabled;
  if (kind == While::kJob) {
    // Only widgets that were enabled are disabled and recorded, so Restore never enables one that
    // was already off.
    for (QWidget* widget : {root_, static_cast<QWidget*>(frame_->menuBar())}) {
      if (!widget->isEnabled()) continue;
      widget->setEnabled(false);
      disabled.emplace_back(widget);
    }
  }
  // Restore runs when Perform leaves, whether the action returns or throws, so busy_ is always
  // cleared. QPointer skips any widget deleted meanwhile.
  struct Restore {
    MainWindow& window;
    std::vector<QPointer<QWidget>>& widgets;
    ~Restore() {
      for (const QPointer<QWidget>& widget : widgets) {
        if (widget) widget->setEnabled(true);
      }
      window.busy_ = false;
    }
  } restore{*this, disabled};
  // The engines report the allocations they expect to fail; one that runs out
  // of memory anywhere else still ends the command with a message, not the
  // person's session.
  try {
    action();
  } catch (const std::bad_alloc&) {
    // The message is shown before restore is destroyed, so the window is still busy and no command
    // can start from the message box's event loop.
    platform::ShowMessage(session_.platform, session_.owner, kOutOfMemory, kErrorCaption,
                          platform::kErrorOk);
  }
}

void MainWindow::Command(int command) {
  // These four commands pump events while they run, so they get the job treatment; all others run
  // as dialogs.
  const bool job = command == kCmdPrintFile || command == kCmdAdjustFile ||
                   command == kCmdResampleFile || command == kCmdLineScreenTest;
  Perform(job ? While::kJob : While::kDialog, [this, command] { RunCommand(command); });
}

void MainWindow::RunCommand(int command) {
  // Recent-project commands fill kMaxEntries ids starting at kFirstCommand, one per entry p; ids
  // outside that range fall through to the switch.
  if (command >= core::RecentProjects::kFirstCommand &&
      command < core::RecentProjects::kFirstCommand +
                    static_cast<int>(core::RecentProjects::kMaxEntries)) {
    project_->OpenRecent(command);
    return;
  }
  switch (command) {
    case kCmdSaveProject:
      // Saving may add a project to the recent list, so the sub-menu is rebuilt.
      project_->Save(list_->Selected());
      menu_->SetRecent(session_.recent);
      break;
    case kCmdOpenProject:
      project_->Open();
      break;
    case kCmdToggle3D:
      // Toggle3D and ToggleBarrier only compute the new mode; SwitchMode stores it and redraws.
      SwitchMode(Toggle3D(session_.mode()));
      break;
    case kCmdToggleBarrier:
      SwitchMode(ToggleBarrier(session_.mode()));
      break;
    case kCmdOptions:
      ShowOptions();
      break;
    case kCmdAlignment:
      ShowAlignmentSettings();
      break;
    case kCmdCalcInput:
      RunProcessCalculatorInput(session_.options.working, static_cast<std::int32_t>(session_.list.size()),
                                session_.barrierMode(), frame_.get());
      // false keeps the current result; only the enabling rules are applied again.
      list_->UpdateControls(false);
      break;
    case kCmdCalcOutput:
      CalcOutput();
      break;
    case kCmdPrintFile:
      RunPrintFile(session_.platform, frame_.get(), session_.plugins, session_.options.working,
                   session_.result);
      break;
    case kCmdAdjustFile:
      RunAdjustFileCommand(session_.platform, session_.options.working, frame_.get());
      break;
    case kCmdResampleFile:
      RunResampleFileCommand(session_.platform, session_.plugins, session_.options.working,
                             frame_.get());
      break;
    case kCmdLineScreenTest:
      RunPitchTest(session_.platform, frame_.get(), session_.options.working);
      break;
    case kCmdResetOptions:
      core::ResetOptions(session_.options);
      break;
    case kCmdHelpIndex:
      ShowHelpIndex();
      break;
    case kCmdAbout:
      ShowAbout();
      break;
    // Other ids do nothing.
    default:
      break;
  }
}

QMainWindow* MainWindow::window() const {
  return frame_.get();
}

QAction* MainWindow::MenuAction(int command) const {
  return menu_->Action(command);
}

int MainWindow::Run() {
  // A window that is already closed returns at once instead of showing an empty loop.
  if (closed_) return 0;
  QEventLoop loop;
  loop_ = &loop;
  frame_->show();
  // Returns when Close calls loop_->quit(); loop_ is only valid during this call.
  loop.exec();
  loop_ = nullptr;
  return 0;
}

void MainWindow::RebuildMenus() {
  // The mode sets the title, the mode texts of the menu, the buttons that exist only in 3D modes
  // and the Barrier button.
  const std::uint16_t mode = session_.mode();
  frame_->setWindowTitle(QString::fromStdString(WindowTitle(mode)));
  menu_->ApplyMode(mode);
  const bool is3D = session_.mode3D();
  for (int id : {kInsertAnim, kNewImage, kTransparency}) {
    Control<QPushButton>(root_, id)->setVisible(is3D);
  }
  Control<QPushButton>(root_, kBarrier)->setVisible(session_.barrierMode());
}

void MainWindow::SwitchMode(std::uint16_t mode) {
  // Only the working mode changes here; the saved mode catches up in ShowOptions and Close.
  session_.options.working.productMode = mode;
  RebuildMenus();
  // Row 0 reads "back" in 3D modes only.
  list_->RefreshList(list_->Selected());
}

void MainWindow::AfterProjectOpened() {
  menu_->SetRecent(session_.recent);
  RebuildMenus();
  // Selects the row stored in the project, clamped by RefreshList.
  list_->RefreshList(session_.options.working.selectedRow);
  list_->UpdateControls(true);
}

void MainWindow::ShowOptions() {
  // The saved mode is brought up to the working mode before either options dialog sees the
  // options.
  session_.options.saved.productMode = session_.options.working.productMode;
  if (session_.mode3D()) {
    Options3DDialog dialog(session_.options, session_.platform, frame_.get());
    dialog.Run();
  } else {
    OptionsDialog dialog(session_.options, session_.platform, frame_.get(), session_.barrierMode());
    dialog.Run();
  }
  // The options may have changed, so any result is discarded, and the mode may have changed, so
  // the menus are rebuilt.
  list_->UpdateControls(true);
  RebuildMenus();
}

void MainWindow::ShowAlignmentSettings() {
  AlignmentMarkOptionsDialog dialog(session_.options, frame_.get());
  dialog.Run();
}

void MainWindow::CalcOutput() {
  const int row = list_->Selected();
  // With no selection nothing is opened.
  if (row < 0) return;
  RunProcessCalculatorOutput(session_.options.working, static_cast<std::int32_t>(session_.list.size()),
                             session_.plugins, session_.list[static_cast<std::size_t>(row)].fileName,
                             session_.barrierMode(), frame_.get());
  list_->UpdateControls(false);
}

void MainWindow::ShowFileInfo() {
  const int row = list_->Selected();
  if (row < 0) return;
  const auto index = static_cast<std::size_t>(row);
  const std::string name = session_.list[index].fileName;
  // Animation rows get the animation object dialog; any other row gets the plain file information
  // window.
  if (IsAnimationRow(name)) {
    // "Transparenc&y\nDepth" prepares the whole list and opens the frames'
    // transparency window on this object.
    const LayerWindowContext context{session_.platform, session_.plugins,
                                     session_.options.working,
                                     session_.options.saved.customColours};
    AnimationObjectDialog dialog(
        session_.platform, session_.plugins, session_.list[index],
        IsFirstLayerRow(session_.list, row), frame_.get(),
        [this, context](image::RasterImage& object, bool firstLayer, QWidget* parent) {
          return RunAnimTransparencyOptions(context, session_.list.rows(), object, firstLayer,
                                            parent);
        });
    // A true result means the object changed, so the result is discarded.
    if (dialog.Run()) list_->UpdateControls(true);
    return;
  }
  FileInfoDialog dialog(session_.plugins, name, frame_.get());
  dialog.Run();
}

void MainWindow::ShowTransparency() {
  // Only in 3D modes with at least one row.
  if (!session_.mode3D() || session_.list.empty()) return;
  const LayerWindowContext context{session_.platform, session_.plugins, session_.options.working,
                                   session_.options.saved.customColours};
  // A non-zero return leaves the controls and the result as they are.
  if (RunFileTransparencyOptions(context, session_.list.rows(), list_->Selected(),
                                 frame_.get()) != 0) {
    return;
  }
  // The preparation and the window change the rows' layer settings: a result
  // made from the rows as they were is stale.
  list_->UpdateControls(true);
}

void MainWindow::ShowAbout() {
  AboutBox box(QString::fromStdString(ModeName(session_.mode(), 1)), frame_.get());
  box.Run();
}

void MainWindow::ShowHelpIndex() {
  // When the help cannot be shown, a message box names the expected help file.
  if (ShowHelp(frame_.get(), session_.programFolder, session_.mode3D())) return;
  platform::Message message;
  message.flags = platform::kErrorOk;
  message.caption = "Help";
  message.text = "The help file " + HelpFileName(session_.mode3D()).toStdString() +
                 " was not found next to the program.";
  session_.platform.ShowMessageBox(session_.owner, message);
}

void MainWindow::FirstPaint() {
  // An absent or empty path opens nothing. The path is cleared before OpenPath, so it is opened at
  // most once.
  if (!projectToOpen_ || projectToOpen_->empty()) return;
  const std::string path = *projectToOpen_;
  projectToOpen_.reset();
  project_->OpenPath(path);
}

// Runs from the closing hook and from the destructor; closed_ makes the second call a no-op.
void MainWindow::Close() {
  if (closed_) return;
  closed_ = true;
  // The list and the result are dropped before the settings are written. The working mode is
  // copied into the saved one, so the next run starts in the mode the window had.
  session_.list.Clear();
  session_.result = core::JobResult{};
  session_.options.saved.productMode = session_.options.working.productMode;
  core::SaveOptions(session_.platform, session_.options, session_.settingsFolder);
  session_.recent.SaveRecentProjects(session_.settingsFolder);
  // Ends Run only when it is waiting; a Close during construction has no loop to quit.
  if (loop_) loop_->quit();
}

}  // namespace vexa::app
