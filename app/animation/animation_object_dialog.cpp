// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/animation/animation_object_dialog.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdio>

#include "app/info/file_info_dialog.h"
#include "app/main_window/image_rows.h"
#include "app/separators/dialog_frame.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "depth3d/animation_object.h"
#include "image/row_edits.h"

namespace vexa::app {
namespace {

// Control ids of layout 143 (the main list's ids for the same commands).
constexpr int kList = 1000, kAdd = 1001, kDelete = 1002, kUp = 1003, kDown = 1004;
constexpr int kDuplicate = 1102, kSort = 1052, kInvert = 1053, kFileInfo = 1005;
constexpr int kClearAll = 1007, kTransparency = 1114;
constexpr int kAddFilter = 186;  // the graphic files filter

// Builds one list line: the 1-based frame number and a tab, then the name as DisplayName shortens
// it to kRowNameLimit. For example, index 0 starts the line with "1" and a tab. The 16-byte buffer
// holds any int, the tab and the terminator.
QString FrameLine(int index, const std::string& name) {
  char number[16];
  std::snprintf(number, sizeof number, "%d\t", index + 1);
  return QString::fromStdString(number + image::RasterImage::DisplayName(name, kRowNameLimit));
}

}  // namespace

AnimationObjectDialog::AnimationObjectDialog(platform::Platform& platform,
                                             image::FormatPlugins& plugins,
                                             image::RasterImage& object, bool firstLayer,
                                             QWidget* parent, TransparencyHook transparency)
    : platform_(platform),
      plugins_(plugins),
      object_(object),
      firstLayer_(firstLayer),
      transparency_(std::move(transparency)),
      dialog_(parent) {
  // The loaded layout is owned by dialog_. The frame list is looked up in it by its control id.
  root_ = EmbedLayout(dialog_, kAnimationObjectLayout);
  list_ = Control<QListWidget>(root_, kList);
  // Single selection lets Selected() name at most one frame for the commands that act on it.
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Connect runs before the first Refill. Refill blocks the list's signals and sets the buttons
  // itself, so the order of the two does not depend on the signals.
  Connect();
  Refill(0);
}

void AnimationObjectDialog::Connect() {
  // Each button's clicked signal runs its command with dialog_ as the context object, so the
  // connections last exactly as long as the dialog.
  auto onClick = [this](int id, auto act) {
    QObject::connect(Control<QPushButton>(root_, id), &QPushButton::clicked, &dialog_, act);
  };
  onClick(kAdd, [this] { Add(); });
  onClick(kDelete, [this] { Delete(); });
  onClick(kUp, [this] { Move(-1); });
  onClick(kDown, [this] { Move(+1); });
  onClick(kDuplicate, [this] { Duplicate(); });
  onClick(kSort, [this] { Sort(); });
  onClick(kInvert, [this] { Invert(); });
  onClick(kFileInfo, [this] { FileInfo(); });
  onClick(kClearAll, [this] { ClearAll(); });
  onClick(kTransparency, [this] { Transparency(); });
  onClick(kOkId, [this] { dialog_.accept(); });
  // Changing the current row re-derives which commands apply, because most buttons depend on
  // whether a frame is selected.
  QObject::connect(list_, &QListWidget::currentRowChanged, &dialog_, [this] { UpdateButtons(); });
  // The frame double-clicked is the one shown, whatever was selected before.
  QObject::connect(list_, &QListWidget::itemDoubleClicked, &dialog_, [this](QListWidgetItem* item) {
    if (item) list_->setCurrentItem(item);
    FileInfo();
  });
}

bool AnimationObjectDialog::Run() {
  // The exec result is not used. Whether "Do&ne" or closing ended the dialog, the caller learns
  // only whether anything changed.
  dialog_.exec();
  return modified_;
}

int AnimationObjectDialog::Selected() const {
  const int row = list_->currentRow();
  // currentRow() is -1 when no row is current. Any row outside the frames also reads as "none".
  return row >= 0 && row < Count() ? row : -1;
}

void AnimationObjectDialog::Refill(int selection) {
  // Clearing and re-adding rows would fire currentRowChanged many times. It is silenced here, and
  // UpdateButtons runs once at the end instead.
  const QSignalBlocker quiet(list_);
  // Remembers the row shown at the top before clearing, so rebuilding does not jump the view back
  // to frame 1.
  const QModelIndex top = list_->indexAt(QPoint(0, 0));
  list_->clear();
  for (int i = 0; i < Count(); ++i) {
    list_->addItem(FrameLine(i, object_.children[static_cast<std::size_t>(i)].fileName));
  }
  // That row is restored only if it still exists, for example not after the last frames were
  // deleted.
  if (top.isValid() && top.row() < Count()) {
    list_->scrollToItem(list_->item(top.row()), QAbstractItemView::PositionAtTop);
  }
  // The clamp turns a selection of -1 into frame 0 and holds one past the end to the last frame.
  // With 3 frames, deleting row 2 asks for row 2 and gets row 1. An empty list selects nothing.
  if (Count() > 0) list_->setCurrentRow(std::clamp(selection, 0, Count() - 1));
  UpdateButtons();
}

void AnimationObjectDialog::UpdateButtons() {
  // FrameCommands derives every button's state from only the frame count and the selection.
  const depth3d::FrameCommandStates s = depth3d::FrameCommands(Count(), Selected());
  auto enable = [this](int id, bool on) { Control<QPushButton>(root_, id)->setEnabled(on); };
  enable(kAdd, s.add);
  // Delete, file info, clear all and duplicate share one state: they need a selected frame.
  for (int id : {kDelete, kFileInfo, kClearAll, kDuplicate}) enable(id, s.remove);
  // The frames' transparency window is reached through the hook only.
  enable(kTransparency, s.remove && transparency_);
  enable(kSort, s.reorder);
  enable(kInvert, s.reorder);
  enable(kUp, s.up);
  enable(kDown, s.down);
}

// Every edit goes through here, so modified_ and the list never fall out of step.
void AnimationObjectDialog::Changed(int selection) {
  modified_ = true;
  Refill(selection);
}

void AnimationObjectDialog::Add() {
  platform::FileRequest request;
  request.filterId = kAddFilter;
  request.selectedFilter = 1;  // "Graphic Files"
  request.multiple = true;
  const auto names = platform_.AskOpenFileNames(Owner(), request);
  // A cancelled request, or one that returns no names, leaves the frames untouched and modified_
  // false.
  if (!names || names->empty()) return;
  const int before = Count();
  // The frames go in relative to the current selection, which is -1 for none. The result is the
  // row selected afterwards.
  const int last = depth3d::InsertFrames(platform_, Owner(), object_, *names, Selected());
  // A growth failure may have stopped before the first name: then nothing
  // changed.
  if (Count() == before) return;
  Changed(last);
}

void AnimationObjectDialog::Delete() {
  const int s = Selected();
  if (s < 0) return;
  // Selecting the same row index lands on the frame that followed the deleted one, or on the new
  // last frame through Refill's clamp.
  image::DeleteRow(object_.children, s);
  Changed(s);
}

void AnimationObjectDialog::Move(int by) {
  const int s = Selected();
  const int to = s + by;
  // Moving the first frame up or the last frame down does nothing and marks nothing modified.
  if (s < 0 || to < 0 || to >= Count()) return;
  image::SwapRows(object_.children, s, to);
  Changed(to);
}

void AnimationObjectDialog::Duplicate() {
  const int s = Selected();
  // A nonzero result from DuplicateFrame counts as a failure and leaves the list as it was. On
  // success the row after the source is selected.
  if (s < 0 || depth3d::DuplicateFrame(platform_, Owner(), object_, s) != 0) return;
  Changed(s + 1);
}

void AnimationObjectDialog::Sort() {
  if (Count() < 2) return;
  const int s = Selected();
  // The selection keeps its row index, not its frame, so after sorting it may point at a different
  // file.
  image::SortRows(object_.children);
  Changed(s);
}

void AnimationObjectDialog::Invert() {
  if (Count() < 2) return;
  const int s = Selected();
  image::InvertRows(object_.children);
  // Mirrors the selection so it follows the same frame: with 5 frames, row 1 becomes 5 − 1 − 1 =
  // 3. No selection stays -1 and Refill turns it into 0.
  Changed(s >= 0 ? Count() - 1 - s : s);
}

void AnimationObjectDialog::FileInfo() {
  const int s = Selected();
  if (s < 0) return;
  // The info window is a modal child of this dialog and shows the selected frame's file.
  FileInfoDialog info(plugins_, object_.children[static_cast<std::size_t>(s)].fileName, &dialog_);
  info.Run();
}

void AnimationObjectDialog::ClearAll() {
  if (Count() == 0) return;
  // After clearing, the list is empty, so Changed(0) selects nothing and disables the frame
  // commands.
  depth3d::ClearFrames(object_);
  Changed(0);
}

void AnimationObjectDialog::Transparency() {
  if (!transparency_ || Count() == 0) return;
  // The frames' settings are edited in place there: the job made before
  // no longer matches them.
  if (transparency_(object_, firstLayer_, &dialog_) == 0) modified_ = true;
  // The list and buttons are rebuilt even when the hook showed nothing.
  Refill(Selected());
}

}  // namespace vexa::app
