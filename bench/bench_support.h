// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks and their helper programs share: a platform that asks
// nothing and shows nothing, a scratch folder, and writers of photo-like
// input pictures made straight with libpng, libjpeg and libtiff.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace vexa::bench {

/// Answers nothing and shows no progress, so only the engine's own time is
/// measured. Messages still go to stderr: a failing engine must not pass
/// for a fast one.
class QuietPlatform : public platform::Platform {
 public:
  platform::Button ShowMessageBox(platform::Owner, const platform::Message& message) override;
  std::optional<int> Choose(platform::Owner, const platform::ChoiceRequest&) override;
  std::optional<std::string> AskSaveFileName(platform::Owner,
                                             const platform::FileRequest&) override;
  std::optional<std::vector<std::string>> AskOpenFileNames(platform::Owner,
                                                           const platform::FileRequest&) override;
  std::optional<std::uint32_t> ChooseColour(platform::Owner, platform::ColourRequest&) override;
  std::unique_ptr<platform::ProgressWindow> OpenProgress(platform::Owner, int) override;
  void Pump() override {}
};

/// A fresh folder under $TMPDIR (or /tmp), removed with its contents when the
/// object dies. Aborts the program when none can be made.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// The folder of the running program, ending with "/": where the plug-ins are.
std::string ProgramFolder();

/// Red, green, blue of pixel (x, y) of photo-like picture `seed`: smooth
/// gradients with a little noise, so the codecs see neither flat colour
/// (which flatters them) nor white noise (which nothing compresses).
void PhotoPixel(int seed, int x, int y, std::uint8_t rgb[3]);
/// Fills one top-down row of `width` RGB pixels (red first).
void PhotoRow(int seed, int y, int width, std::uint8_t* row);

/// Writers of 8-bit RGB pictures of PhotoPixel(seed). Each returns false
/// (having printed why) when the file cannot be written.
bool WritePhotoPng(const std::string& path, int width, int height, int seed);
bool WritePhotoJpeg(const std::string& path, int width, int height, int seed, int quality);
/// Strips of about 64 KB; `lzw` chooses LZW over no compression.
bool WritePhotoTiff(const std::string& path, int width, int height, int seed, bool lzw);

/// How much of a 3D layer shows at (x, y): 255 inside an ellipse centred on
/// the picture with semi-axes of `extent` ‰ of its half sizes, 0 outside, a
/// ramp of a few pixels between, as a cut-out subject has.
std::uint8_t LayerCoverage(int width, int height, int extent, int x, int y);
/// A photo with an alpha channel of LayerCoverage(extent) (RGBA PNG).
bool WriteLayerPngWithAlpha(const std::string& path, int width, int height, int seed, int extent);
/// An 8-bit grey PNG: LayerCoverage(extent) as a mask, or, with `depthRamp`,
/// a depth map rising from black at the left edge to white at the right
/// inside the ellipse.
bool WriteGreyPng(const std::string& path, int width, int height, int extent, bool depthRamp);

}  // namespace vexa::bench
