// SPDX-License-Identifier: GPL-3.0-or-later
// The image list of the main window: the list box, the row commands (Add,
// Delete, Up, Down, Duplicate, Sort, Invert Order, Clear All, New Image,
// Insert Anim, dropped files) and the enabling of the buttons.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/main_window/session.h"

class QListWidget;
class QWidget;

namespace vexa::app {

class ListController {
 public:
  /// `root` is the loaded main window layout; it must outlive the controller.
  /// `controlsUpdated` runs after every UpdateControls, so controls outside
  /// the layout (menu items) can follow the list.
  ListController(Session& session, QWidget* root, std::function<void()> controlsUpdated = {});

  /// The selected row, -1 for none.
  int Selected() const;

  /// Rebuilds the list box from the rows, keeps the previous top row in view
  /// and selects `selection` clamped to the rows. Does not count as a
  /// selection change.
  void RefreshList(int selection);

  /// Applies the enabling rules; with `listChanged` the result is discarded
  /// and Print and Save are disabled.
  void UpdateControls(bool listChanged);

  void Add();
  void Delete();
  void Up();
  void Down();
  void Duplicate();
  void Sort();
  void Invert();
  void ClearAll();
  void NewImage();
  void InsertAnim();

  /// Files dropped on the window, in the order given: project files (by their
  /// first four bytes) go to `openProject`, every other file is inserted below
  /// the selection the drop started with.
  void Drop(const std::vector<std::string>& paths,
            const std::function<void(const std::string&)>& openProject);

 private:
  void InsertNamed(const std::string& name);
  int Count() const { return static_cast<int>(session_.list.size()); }

  Session& session_;
  std::function<void()> controlsUpdated_;
  QWidget* root_;
  QListWidget* list_;
};

/// True when the file at `path` opens with the project magic (09 DE 34 AC).
/// A file that cannot be read is no project.
bool IsProjectFile(const std::string& path);

}  // namespace vexa::app
