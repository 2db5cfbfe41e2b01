// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a whole picture held in memory: one TIFF through the TIFF plug-in,
// or one grey TIFF per colour channel (separations) for the print shop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vexa::image {

class FormatPlugins;
class RasterImage;

/// Layout id of the modeless "Please Wait ..." window shown while saving, and
/// the id of its text line ("Saving file %s.").
inline constexpr int kPleaseWaitLayoutId = 999;
inline constexpr int kPleaseWaitTextId = 1000;

/// Catalogue ids of the question asked when channel files already exist.
inline constexpr int kFileExistsCaptionId = 211;    ///< "File Exists"
inline constexpr int kReplaceFileQuestionId = 212;  ///< "%s\nDo you want to replace it?"

/// The settings a save reads; the caller fills them from the working settings.
struct SaveSettings {
  bool compression = true;         ///< "&Use Compression": LZW
  bool invertSeparations = false;  ///< "Invert CMYK Separations": CMYK channels as stored
  bool resampleOutput = false;
  double resamplePpi = 0;    ///< pixels per unit
  bool metricUnits = false;  ///< units, line screens and resolutions per cm
  double lineScreen = 0;     ///< lines per unit
};

/// One save of a whole picture.
struct SavePictureRequest {
  int multiplier = 1;  ///< pixels per lenticule: images × boost (2 for a preview)
  std::string record;  ///< the processing record, written as the Artist tag
  /// The file to write; empty asks with the save dialog. After a save it
  /// holds the name written (the name chosen for separations).
  std::string fileName;
  bool separations = false;  ///< one 8-bit grey file per channel instead of one file
  std::string error;         ///< out: what failed, naming the call and the file
};

/// Pixels per inch of a saved picture, both axes: the resampling resolution
/// when resampling is on, else multiplier × line screen; × 2.54 when metric.
double PictureResolution(int multiplier, const SaveSettings& settings);

/// Saves `picture` (memory row 0 becomes the file's first row) under
/// request.fileName or a name from the save dialog, showing
/// "Saving file %s." in the "Please Wait ..." window meanwhile. Result 0; 1
/// on Cancel (nothing written, `failed` untouched) or with picture.failed set
/// when the plug-in, its WriteTIFFFile or a channel file fails. Reports nothing.
int SavePicture(FormatPlugins& plugins, platform::Owner owner, RasterImage& picture,
                SavePictureRequest& request, const SaveSettings& settings);

/// The same without the window, always asking for the name first.
int SavePictureWithDialog(FormatPlugins& plugins, platform::Owner owner, RasterImage& picture,
                          SavePictureRequest& request, const SaveSettings& settings);

/// The save dialog of whole pictures (filter 106, extension "tif"). With
/// `separations` it checks the channel files of the chosen name instead of
/// the name itself, and a No to replacing them asks again. Nothing on Cancel.
std::optional<std::string> AskPictureName(platform::Platform& platform, platform::Owner owner,
                                          bool separations, bool cmyk);

/// The channel file names of `name`: "-r" "-g" "-b" (or "-y" "-m" "-c" "-k"
/// when `cmyk`) before the extension, the last "." after the last "/"; a
/// name without one gets the suffix at its end.
std::vector<std::string> SeparationNames(const std::string& name, bool cmyk);

}  // namespace vexa::image
