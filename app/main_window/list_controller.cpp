// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window/list_controller.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <array>
#include <cstdio>

#include "app/main_window/image_rows.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "base/regular_file.h"
#include "core/project_file.h"
#include "resources/text_services.h"

namespace vexa::app {
namespace {

// Layout ids of the list widget and the buttons UpdateControls enables.
constexpr int kList = 1000, kAdd = 1001, kDelete = 1002, kUp = 1003, kDown = 1004;
constexpr int kDuplicate = 1102, kSort = 1052, kInvert = 1053, kFileInfo = 1005;
constexpr int kClearAll = 1007, kPrint = 1041, kSave = 1042, kNewImage = 1195;
constexpr int kTransparency = 1114;
constexpr int kAddFilter = 186;         // the graphic files filter
constexpr int kSeparatorRowText = 204;  // "*** New 3D Image ***"
constexpr int kAnimationRowText = 205;  // "/// 3D Animation Object ... ///"

}  // namespace

bool IsProjectFile(const std::string& path) {
  // A named pipe dropped on the list must not block the window: only
  // regular files are looked into.
  UniqueFile in = OpenRegularFileStream(path);
  std::array<unsigned char, 4> head{};
  if (!in || std::fread(head.data(), 1, head.size(), in.get()) != head.size()) return false;
  // The four bytes are read little-endian: 01 02 03 04 gives 0x04030201; head[3] is widened to
  // uint32 before the 24-bit shift so the top byte cannot overflow int.
  const std::uint32_t magic =
      head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<std::uint32_t>(head[3]) << 24);
  return magic == core::kProjectMagic;
}

ListController::ListController(Session& session, QWidget* root,
                               std::function<void()> controlsUpdated)
    : session_(session),
      controlsUpdated_(std::move(controlsUpdated)),
      root_(root),
      list_(Control<QListWidget>(root, kList)) {
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Every selection change counts as a list change, which also drops the job result.
  QObject::connect(list_, &QListWidget::currentRowChanged, list_, [this] { UpdateControls(true); });
}

int ListController::Selected() const {
  const int row = list_->currentRow();
  // A widget row beyond the list's count reads as no selection, -1.
  return row >= 0 && row < Count() ? row : -1;
}

void ListController::RefreshList(int selection) {
  // The blocker stops clear and setCurrentRow from firing currentRowChanged; callers run
  // UpdateControls themselves afterwards.
  const QSignalBlocker quiet(list_);
  // The topmost visible row is remembered so the refilled list scrolls back to it.
  const QModelIndex top = list_->indexAt(QPoint(0, 0));
  list_->clear();
  for (int i = 0; i < Count(); ++i) {
    list_->addItem(QString::fromStdString(RowText(session_.list, i, session_.mode3D())));
  }
  if (top.isValid() && top.row() < Count()) {
    list_->scrollToItem(list_->item(top.row()), QAbstractItemView::PositionAtTop);
  }
  // With 3 rows, selection 5 selects row 2 and -1 selects row 0; an empty list selects nothing.
  if (Count() > 0) list_->setCurrentRow(std::clamp(selection, 0, Count() - 1));
}

void ListController::UpdateControls(bool listChanged) {
  const ListCommandStates s = CommandStates(Count(), Selected());
  auto enable = [this](int id, bool on) { Control<QPushButton>(root_, id)->setEnabled(on); };
  enable(kAdd, s.add);
  for (int id : {kDelete, kDuplicate, kTransparency, kClearAll, kFileInfo}) enable(id, s.remove);
  // kOkId is the Process button, usable only with two rows or more.
  for (int id : {kSort, kInvert, kOkId}) enable(id, s.reorder);
  enable(kNewImage, s.newImage);
  enable(kUp, s.up);
  enable(kDown, s.down);
  // Sort and Invert pass false, so a reorder keeps the result and Save and Print stay as they
  // were.
  if (listChanged) {
    session_.result = core::JobResult{};
    enable(kPrint, false);
    enable(kSave, false);
  }
  if (controlsUpdated_) controlsUpdated_();
}

void ListController::InsertNamed(const std::string& name) {
  const int s = Selected();
  // The row goes just below the selection; with none selected (-1) it goes to the top.
  if (InsertRow(session_.platform, session_.list, name, s + 1) != 0) return;
  RefreshList(s + 1);
  UpdateControls(true);
}

void ListController::Add() {
  platform::FileRequest request;
  request.filterId = kAddFilter;
  request.selectedFilter = 1;  // "Graphic Files"
  request.multiple = true;
  const auto names = session_.platform.AskOpenFileNames(session_.owner, request);
  if (!names || names->empty()) return;
  const int s = Selected();
  if (names->size() == 1) {
    if (InsertRow(session_.platform, session_.list, names->front(), s + 1) != 0) return;
    RefreshList(s + 1);
    UpdateControls(true);
    return;
  }
  // Each name goes directly below the selection, so the chosen files end up
  // in the reverse of the dialog's order with the first one lowest.
  int inserted = 0;
  for (const std::string& name : *names) {
    if (InsertRow(session_.platform, session_.list, name, s + 1) != 0) break;
    ++inserted;
    UpdateControls(true);
  }
  // Selects the lowest new row: with s = 2 and names A, B, C, rows 3 to 5 read C, B, A and row 5
  // (A) is selected. If the first insert fails, the old selection stays.
  RefreshList(s + inserted);
  UpdateControls(true);
}

void ListController::Delete() {
  const int s = Selected();
  if (s < 0) return;
  DeleteRow(session_.list, s);
  RefreshList(s);
  UpdateControls(true);
}

void ListController::Up() {
  const int s = Selected();
  if (s < 1) return;
  SwapRows(session_.list, s, s - 1);
  RefreshList(s - 1);
  UpdateControls(true);
}

void ListController::Down() {
  const int s = Selected();
  // The bottom row has nothing below it to swap with.
  if (s < 0 || s + 1 >= Count()) return;
  SwapRows(session_.list, s, s + 1);
  RefreshList(s + 1);
  UpdateControls(true);
}

void ListController::Duplicate() {
  const int s = Selected();
  if (s < 0) return;
  // Only the name is copied: the copy's own layer settings start afresh.
  const std::string name = session_.list[static_cast<std::size_t>(s)].fileName;
  if (InsertRow(session_.platform, session_.list, name, s + 1) != 0) return;
  RefreshList(s + 1);
  UpdateControls(true);
}

void ListController::Sort() {
  // Reordering keeps the result: the same images make the same job.
  const int s = Selected();
  SortRows(session_.list);
  RefreshList(s);
  UpdateControls(false);
}

void ListController::Invert() {
  const int s = Selected();
  InvertRows(session_.list);
  // Mirrors the selection so it stays on the same image: with 5 rows, row 1 becomes row 3.
  RefreshList(s >= 0 ? Count() - 1 - s : s);
  UpdateControls(false);
}

void ListController::ClearAll() {
  // The widget is emptied under a blocker, and the project name is forgotten because the empty
  // list no longer matches that project.
  session_.list.Clear();
  {
    const QSignalBlocker quiet(list_);
    list_->clear();
  }
  UpdateControls(true);
  session_.projectName.clear();
}

void ListController::NewImage() {
  InsertNamed(resources::LoadText(kSeparatorRowText));
}

void ListController::InsertAnim() {
  InsertNamed(resources::LoadText(kAnimationRowText));
}

void ListController::Drop(const std::vector<std::string>& paths,
                          const std::function<void(const std::string&)>& openProject) {
  const int s = Selected();
  for (const std::string& path : paths) {
    // Project files are opened through the caller rather than added as rows.
    if (IsProjectFile(path)) {
      openProject(path);
    } else {
      UpdateControls(true);
      // Each image goes directly below the selection, so dropped images end up in reverse order; a
      // failed insert is skipped and the loop goes on.
      InsertRow(session_.platform, session_.list, path.substr(0, image::kMaxFileName), s + 1);
    }
  }
  // The count includes project files as well, so the new selection can run past the end;
  // RefreshList clamps it to the last row.
  RefreshList(s + static_cast<int>(paths.size()));
  UpdateControls(true);
}

}  // namespace vexa::app
