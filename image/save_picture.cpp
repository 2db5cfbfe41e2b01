// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/save_picture.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <span>

#include "image/format_plugins.h"
#include "image/output_tiff.h"
#include "image/raster_image.h"
#include "platform/messages.h"

namespace vexa::image {
namespace {

constexpr double kCmPerInch = 2.54;
// The text line of the "Please Wait ..." window. It lives with the window's
// layout, not in the message catalogue.
constexpr const char* kSavingText = "Saving file %s.";

// Any name stat can reach counts, a directory included.
bool Exists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

std::string SavingText(const std::string& name) {
  // The first call only measures the text. The second writes it, with its terminating NUL in the
  // slot a std::string keeps past size(), hence size() + 1. A negative length from a formatting
  // error leaves the text empty.
  int length = std::snprintf(nullptr, 0, kSavingText, name.c_str());
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, kSavingText, name.c_str());
  return text;
}

// The save dialog of whole pictures. With separations the dialog cannot know
// the files that will really be written, so the channel names are checked
// here and a No asks for another name.
std::optional<std::string> AskName(platform::Platform& platform, platform::Owner owner,
                                   bool separations, bool cmyk) {
  // The loop repeats the dialog only after a No to replacing channel files. Cancel or an empty
  // name ends it with nothing.
  for (;;) {
    platform::FileRequest request;
    request.filterId = kTiffSaveFilterId;
    request.defaultExtension = "tif";
    // With separations the chosen name itself is never written, so the dialog's own overwrite
    // question would ask about the wrong file.
    request.confirmOverwrite = !separations;
    std::optional<std::string> chosen = platform.AskSaveFileName(owner, request);
    if (!chosen || chosen->empty()) return std::nullopt;
    if (!separations) return chosen;
    std::string existing;
    // Collects the existing channel files, one per line, so that a single question covers all of
    // them.
    for (const std::string& name : SeparationNames(*chosen, cmyk)) {
      if (!Exists(name)) continue;
      if (!existing.empty()) existing += '\n';
      existing += name;
    }
    if (existing.empty()) return chosen;
    if (platform::ShowMessage(platform, owner, kReplaceFileQuestionId, kFileExistsCaptionId,
                              platform::kExclamationYesNo, existing) == platform::Button::kYes) {
      return chosen;
    }
  }
}

// Returns 1 so that callers can end with return Failed(...), leaving the flag and the message set
// in one step.
int Failed(RasterImage& picture, SavePictureRequest& request, std::string error) {
  picture.failed = 1;
  request.error = std::move(error);
  return 1;
}

int WriteWhole(FormatPlugins& plugins, RasterImage& picture, const std::string& name,
               SavePictureRequest& request, const SaveSettings& settings) {
  if (!picture.block()) return Failed(picture, request, "no picture to save to " + name);
  std::shared_ptr<PluginLibrary> library = plugins.Library(FileType::kTiff);
  // Both the library and its WriteTIFFFile entry must be present before the call.
  if (!library || !library->writeTiffFile()) {
    return Failed(picture, request, "the TIFF plug-in has no WriteTIFFFile");
  }
  const double resolution = PictureResolution(request.multiplier, settings);
  const std::string software = SoftwareText();
  // The compression argument is 0 when compression is on and 1 when it is off. A result of 0 means
  // the write failed.
  std::uint16_t written = library->writeTiffFile()(name.c_str(), picture.block().data(), resolution,
                                                   resolution, settings.compression ? 0u : 1u,
                                                   software.c_str(), request.record.c_str());
  if (written == 0) {
    // The error-text entry is optional. A missing or empty text falls back to naming the file.
    const char* why = library->writeTiffFileError() ? library->writeTiffFileError()() : nullptr;
    return Failed(picture, request,
                  why && *why ? "WriteTIFFFile failed: " + std::string(why)
                              : "WriteTIFFFile failed for " + name);
  }
  return 0;
}

// One 8-bit grey file per channel, memory row 0 first, the same way up as
// the whole-picture writer puts the picture into a single file.
int WriteSeparations(RasterImage& picture, const std::string& name, SavePictureRequest& request,
                     const SaveSettings& settings) {
  if (!picture.block()) return Failed(picture, request, "no picture to save to " + name);
  const int width = picture.block().width();
  const int height = picture.block().height();
  const bool cmyk = picture.isCmyk != 0;
  const double resolution = PictureResolution(request.multiplier, settings);
  const std::vector<std::string> names = SeparationNames(name, cmyk);
  for (std::size_t channel = 0; channel < names.size(); ++channel) {
    // Channel i takes byte i of the packed colour, for example shift 16 for the third name. The
    // order of SeparationNames therefore fixes which byte each file gets.
    const unsigned shift = static_cast<unsigned>(channel * 8);
    // Film for the press is exposed where there is ink, so CMYK channels go
    // out inverted unless the option asks for the stored values.
    const bool invert = cmyk && !settings.invertSeparations;
    OutputFormat format;
    format.bits = 8;
    format.width = width;
    format.height = height;
    format.xResolution = format.yResolution = resolution;
    format.record = request.record;
    format.compression = settings.compression;
    OutputTiff out;
    // A failure on a later channel leaves the files of earlier channels already written and
    // closed.
    if (out.Open(names[channel], format) != 0) return Failed(picture, request, out.lastError());
    for (int row = 0; row < height; ++row) {
      for (int x = 0; x < width; ++x) {
        PackedColour value = (picture.PixelAt(x, row) >> shift) & 0xFF;
        out.SetPixel(x, invert ? 255 - value : value);
      }
      if (out.WriteRow() != 0) return Failed(picture, request, out.lastError());
    }
    if (out.Close() != 0) return Failed(picture, request, out.lastError());
  }
  return 0;
}

// Locks the picture for the write unless the caller already holds it locked.
int Write(FormatPlugins& plugins, RasterImage& picture, const std::string& name,
          SavePictureRequest& request, const SaveSettings& settings) {
  // The picture is unlocked only if it was locked here, so a caller's lock survives. fileName
  // changes only after a successful write.
  const bool wasLocked = picture.Locked();
  if (!wasLocked) picture.Lock();
  int result = request.separations ? WriteSeparations(picture, name, request, settings)
                                   : WriteWhole(plugins, picture, name, request, settings);
  if (!wasLocked) picture.Unlock();
  if (result == 0) request.fileName = name;
  return result;
}

}  // namespace

std::optional<std::string> AskPictureName(platform::Platform& platform, platform::Owner owner,
                                          bool separations, bool cmyk) {
  return AskName(platform, owner, separations, cmyk);
}

double PictureResolution(int multiplier, const SaveSettings& settings) {
  // For example, with resampling off, multiplier 4 and a 60-line screen give 240; with metric
  // units that is 240 per cm × 2.54 = 609.6 per inch.
  const double perUnit =
      settings.resampleOutput ? settings.resamplePpi : multiplier * settings.lineScreen;
  return settings.metricUnits ? perUnit * kCmPerInch : perUnit;
}

int SavePicture(FormatPlugins& plugins, platform::Owner owner, RasterImage& picture,
                SavePictureRequest& request, const SaveSettings& settings) {
  // Cleared first, so that a Cancel returns 1 with no stale message.
  request.error.clear();
  std::string name = request.fileName;
  if (name.empty()) {
    std::optional<std::string> chosen =
        AskName(plugins.platform(), owner, request.separations, picture.isCmyk != 0);
    if (!chosen) return 1;
    name = *chosen;
  }
  // The window lives until SavePicture returns, so it stays up for the whole write. If it cannot
  // be opened, the save goes on without it.
  std::unique_ptr<platform::ProgressWindow> window =
      plugins.platform().OpenProgress(owner, kPleaseWaitLayoutId);
  if (window) window->SetText(kPleaseWaitTextId, SavingText(name));
  return Write(plugins, picture, name, request, settings);
}

int SavePictureWithDialog(FormatPlugins& plugins, platform::Owner owner, RasterImage& picture,
                          SavePictureRequest& request, const SaveSettings& settings) {
  request.error.clear();
  std::optional<std::string> chosen =
      AskName(plugins.platform(), owner, request.separations, picture.isCmyk != 0);
  // Cancel returns before the picture is locked or touched.
  if (!chosen) return 1;
  return Write(plugins, picture, *chosen, request, settings);
}

std::vector<std::string> SeparationNames(const std::string& name, bool cmyk) {
  static const char* const kRgb[] = {"-r", "-g", "-b"};
  static const char* const kCmyk[] = {"-y", "-m", "-c", "-k"};
  const std::size_t slash = name.rfind('/');
  // A dot before the last slash belongs to a directory: "dir.v1/pic" gives "dir.v1/pic-r", while
  // "out/pic.tif" gives "out/pic-r.tif". Without a slash, the last dot always counts.
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && slash != std::string::npos && dot < slash)
    dot = std::string::npos;
  // With no extension the suffix goes at the end, so "pic" becomes "pic-y" and so on.
  const std::size_t at = dot == std::string::npos ? name.size() : dot;
  std::vector<std::string> names;
  for (const char* suffix :
       cmyk ? std::span<const char* const>(kCmyk) : std::span<const char* const>(kRgb)) {
    names.push_back(name.substr(0, at) + suffix + name.substr(at));
  }
  return names;
}

}  // namespace vexa::image
