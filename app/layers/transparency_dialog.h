// SPDX-License-Identifier: GPL-3.0-or-later
// "File Transparency Options" and "ANIM Transparency Options": the window over
// depth3d::TransparencyOptions, which holds every rule. The window copies the
// model's control states onto its widgets after each selection change and each
// change, and forwards clicks, typing, focus loss and spin steps to it.
// Every change is made on the rows at once; there is no cancel.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/process_settings.h"
#include "depth3d/transparency_options.h"
#include "image/format_plugins.h"
#include "image/raster_image.h"
#include "platform/platform.h"

class QLineEdit;
class QWidget;

namespace vexa::app {

class ColourSwatch;

/// What both windows work with. Everything referenced must outlive the window.
struct LayerWindowContext {
  platform::Platform& platform;
  image::FormatPlugins& plugins;
  /// The working settings: the separations for the parallax, and
  /// `freeDepthOrder`, which "Allow la&yers to move anywhere" writes.
  core::ProcessSettings& settings;
  /// The colour chooser's 16 custom colours, kept for the program's life.
  std::array<std::uint32_t, 16>& customColours;
};

class TransparencyDialog {
 public:
  /// "File Transparency Options" on the list `rows` (prepared by
  /// PrepareLayers, companions present), row `selected` selected.
  TransparencyDialog(const LayerWindowContext& context, std::vector<image::RasterImage>& rows,
                     int selected, QWidget* parent);
  /// "ANIM Transparency Options" on the frames of animation object `object`
  /// (prepared with its list); `firstLayer` when the object is the first
  /// layer of its 3D image, which leaves its frames without transparency.
  TransparencyDialog(const LayerWindowContext& context, image::RasterImage& object, bool firstLayer,
                     QWidget* parent);
  TransparencyDialog(const TransparencyDialog&) = delete;
  TransparencyDialog& operator=(const TransparencyDialog&) = delete;

  /// Shows the window modally until "Done" (or the window is closed).
  void Run();

  /// The window, its loaded layout and its model (tests drive the controls
  /// by id and read the model's rows).
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }
  const depth3d::TransparencyOptions& model() const { return *model_; }
  ColourSwatch* swatch() const { return swatch_; }

 private:
  TransparencyDialog(const LayerWindowContext& context, std::vector<image::RasterImage>& rows,
                     image::RasterImage* object, bool firstLayer, int selected, QWidget* parent);

  void Connect();
  void FillList();
  void Show();
  void ChooseColour();
  void OpenFrames(int row);
  /// Runs a handler unless the window is copying the model's states onto its
  /// widgets (those changes must not come back as the person's), then shows
  /// the row again.
  template <class F>
  void Handle(F&& handler);

  LayerWindowContext context_;
  std::vector<image::RasterImage>* rows_;
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
  ColourSwatch* swatch_ = nullptr;
  std::optional<depth3d::TransparencyOptions> model_;
  bool showing_ = false;
};

/// The window from inside a job whose layers are prepared already (the 3D
/// Process Setup's "&Transparency\nDepth"): File Transparency Options on
/// `rows`, row `selected` first, with no preparation and no release.
void ShowFileTransparencyOptions(const LayerWindowContext& context,
                                 std::vector<image::RasterImage>& rows, int selected,
                                 QWidget* parent);

/// The main window's "Transparenc&y": prepares the layers of `rows` (their
/// companion mask and depth images found, default depths given), shows File
/// Transparency Options on row `selected`, and releases the companion images
/// afterwards. 0 when the window was shown; 1 when the preparation failed
/// (it reported why and selected the row concerned) and nothing opened.
int RunFileTransparencyOptions(const LayerWindowContext& context,
                               std::vector<image::RasterImage>& rows, int selected,
                               QWidget* parent);

/// The 3D Animation Object dialog's "Transparenc&y\nDepth": prepares the
/// layers of the whole list `rows`, shows ANIM Transparency Options on the
/// frames of `object` (a row of `rows`) with `firstLayer` (the object is the
/// first row of its 3D image), and releases the companion images afterwards.
/// 0 when the window was shown; 1 when the preparation failed (reported) and
/// nothing opened.
int RunAnimTransparencyOptions(const LayerWindowContext& context,
                               std::vector<image::RasterImage>& rows, image::RasterImage& object,
                               bool firstLayer, QWidget* parent);

/// Forgets the companion mask and depth images of every row and frame, which
/// only the preparation's caller needs while its window or job runs.
void ReleaseLayerCompanions(std::vector<image::RasterImage>& rows);

}  // namespace vexa::app
