// SPDX-License-Identifier: GPL-3.0-or-later
// "3D Animation Object" (layout 143): the frames of one animation object row
// of the main list, edited with the main list's own row rules
// (image/row_edits.h through depth3d/animation_object.h). The dialog moves
// frames and buttons between the widgets and those rules and holds none of
// its own.
#pragma once

#include <QDialog>
#include <functional>

#include "image/format_plugins.h"
#include "image/raster_image.h"
#include "platform/platform.h"

class QListWidget;

namespace vexa::app {

class AnimationObjectDialog {
 public:
  /// "Transparenc&y\nDepth": prepares the main list's layers, opens ANIM
  /// Transparency Options on the frames of `object` with `firstLayer`, and
  /// releases the companion images afterwards (nothing opens when the
  /// preparation fails). `parent` is this dialog's window. Result 0 when
  /// the window was shown, 1 otherwise.
  using TransparencyHook =
      std::function<int(image::RasterImage& object, bool firstLayer, QWidget* parent)>;

  /// Opens on the frames of `object` (a row of the main list), frame 0
  /// selected. `firstLayer`: the object is the first row of its 3D image.
  /// Without `transparency` the "Transparenc&y\nDepth" button stays
  /// disabled. Everything referenced must outlive the dialog.
  AnimationObjectDialog(platform::Platform& platform, image::FormatPlugins& plugins,
                        image::RasterImage& object, bool firstLayer, QWidget* parent,
                        TransparencyHook transparency = {});
  AnimationObjectDialog(const AnimationObjectDialog&) = delete;
  AnimationObjectDialog& operator=(const AnimationObjectDialog&) = delete;

  /// Shows the dialog modally until "Do&ne" or closing; the frames stay as
  /// edited either way. True when anything about the frames changed.
  bool Run();

  bool modified() const { return modified_; }
  /// The selected frame, -1 for none.
  int Selected() const;

  /// The dialog window and its loaded layout (tests drive the controls by id).
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  void Connect();
  /// Rebuilds the list from the frames, keeping the top line in view, then
  /// selects `selection` held to the frames; then the buttons follow.
  void Refill(int selection);
  void UpdateButtons();
  void Changed(int selection);
  int Count() const { return static_cast<int>(object_.children.size()); }
  platform::Owner Owner() { return platform::Owner{&dialog_}; }

  void Add();
  void Delete();
  void Move(int by);
  void Duplicate();
  void Sort();
  void Invert();
  void FileInfo();
  void ClearAll();
  void Transparency();

  platform::Platform& platform_;
  image::FormatPlugins& plugins_;
  image::RasterImage& object_;
  bool firstLayer_;
  TransparencyHook transparency_;
  bool modified_ = false;
  QDialog dialog_;
  QWidget* root_ = nullptr;      // owned by dialog_
  QListWidget* list_ = nullptr;  // in root_
};

}  // namespace vexa::app
