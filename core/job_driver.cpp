// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/job_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/regular_file.h"
#include "core/input_preparation.h"
#include "core/interlacer.h"
#include "core/job_record.h"
#include "core/process_setup.h"
#include "core/resampler.h"
#include "core/streamed_output.h"
#include "image/save_picture.h"
#include "platform/messages.h"

namespace vexa::core {
namespace {

using image::FileType;
using image::RasterImage;

constexpr int kErrorCaption = 152;          // "ERROR!"
constexpr int kObjectsNotHere = 208;        // "3D objects cannot be processed in this type of image!\n\n%s"
constexpr int kCannotProceedFile = 155;     // "Cannot Proceed, Error Processing File!\n\n%s"
constexpr int kModesMixed = 158;            // "Cannot Proceed!\n\nRGB and CMYK image modes cannot be mixed!"
constexpr int kSizeErrorCaption = 21;       // "Image Size Error!"
constexpr int kNoImages = 264;              // "... there are no images to interlace!"
constexpr int kNoLineScreen = 265;          // "... the line screen must be greater than zero!"
constexpr int kNoSize = 266;                // "... the output width and height must be ..."
constexpr int kBelowOneLenticule = 267;     // "... smaller than one lenticule ..."
constexpr int kTooLarge = 268;              // "... would be too large ...: %s pixels!"
constexpr int kBadResamplePpi = 269;        // "The resample resolution must be ..., not %g!"
constexpr int kCannotResampleAt = 270;      // "... cannot be resampled at %g pixels per unit ..."
constexpr int kCannotProceedAnim = 157;     // "Cannot Proceed, Error Processing ANIM File:\n\n%s"
constexpr int kCannotCreate = 24;           // "Unable to create output image %s!"
constexpr int kCreationCaption = 25;        // "Creation Error!"

// The first RGB and the first CMYK row (1-based) decide the colour model.
void NoteColourModel(const RasterImage& picture, std::size_t row, JobGeometry& g) {
  int& first = picture.isCmyk ? g.firstCmykRow : g.firstRgbRow;
  if (first == 0) first = static_cast<int>(row) + 1;
}

void Select(JobRequest& r, std::size_t row) { r.platform.SelectListRow(static_cast<int>(row)); }

int Refuse(JobRequest& r, int text, int caption, const std::string& argument = {}) {
  platform::ShowMessage(r.platform, r.owner, text, caption, platform::kErrorOk, argument);
  return 1;
}

// What a save under `name` put on disk.
std::vector<std::string> WrittenFiles(const ProcessSettings& s, const JobGeometry& g,
                                      const std::string& name) {
  if (!s.colourSeparations) return {name};
  return image::SeparationNames(name, g.IsCmyk());
}

// Saves the in-memory picture under `name` (empty: the save dialog) as
// `describe` says. 0, or 1 after reporting the failure.
int SaveResult(JobRequest& r, const JobGeometry& g, const InMemorySave& describe,
               const std::string& name) {
  JobResult& result = r.result;
  image::SavePictureRequest save = describe.request;
  save.fileName = name;
  if (image::SavePicture(r.plugins, r.owner, result.picture, save, describe.how) == 0) {
    result.fileName = save.fileName;
    result.files = save.separations ? image::SeparationNames(save.fileName, g.IsCmyk())
                                    : std::vector<std::string>{save.fileName};
    return 0;
  }
  if (!result.picture.failed) return 1;  // the person cancelled the save dialog
  std::string what = save.fileName.empty() ? name : save.fileName;
  if (!save.error.empty()) what += " (" + save.error + ")";
  platform::ShowMessage(r.platform, r.owner, kCannotCreate, kCreationCaption, platform::kErrorOk, what);
  result.picture.failed = 0;
  return 1;
}

// The 2D finish: the record tells `recordSettings` (without resampling when
// it failed and the picture was kept).
int Finish(JobRequest& r, const JobGeometry& g, int count, int mode,
           const ProcessSettings& recordSettings) {
  InMemorySave save;
  DescribeInMemorySave(recordSettings, g, count, save.request, save.how);
  return FinishJob(r, g, count, mode, save);
}

// The size the settings ask for, in pixels as far as they go, for the message.
int RefuseTooLarge(JobRequest& r, const ProcessSettings& s, const JobGeometry& g) {
  const double perUnit = s.boost * g.pixelsPerUnit;
  char size[96];
  std::snprintf(size, sizeof size, "%.0f x %.0f", s.outputWidth * perUnit,
                s.outputHeight * perUnit);
  return Refuse(r, kTooLarge, kSizeErrorCaption, size);
}

}  // namespace

std::string WithOpenFailure(const std::string& name) {
  std::string why;
  if (OpenRegularFile(name, &why)) return name;
  return name + " (" + why + ")";
}

// Mode 0: a picture made in memory; 1: the streaming member's file is the
// result; 2: the picture was resampled after streaming and is written again
// under the file name already chosen.
int FinishJob(JobRequest& r, const JobGeometry& g, int count, int mode, const InMemorySave& save) {
  const ProcessSettings& s = r.settings;
  JobResult& result = r.result;
  result.count = count;
  result.geometry = g;
  result.save = save;
  if (mode == 2) {
    result.saveEnabled = true;
    if (SaveResult(r, g, save, result.fileName) != 0) return 1;
  } else if (mode == 0 && result.picture.block()) {
    result.saveEnabled = true;
    if (s.saveAfterProcessing || !r.outputName.empty()) {
      // A script asked for exactly this file: a failed save fails the job.
      if (SaveResult(r, g, save, r.outputName) != 0 && !r.outputName.empty()) return 1;
    }
  }
  const bool rgbJob = g.firstRgbRow != 0 && !s.colourSeparations;
  result.printEnabled = rgbJob;
  if (rgbJob && s.printAfterProcessing && r.print) r.print(result);
  return 0;
}

int ListCheck(JobRequest& r, JobGeometry& g) {
  g.firstRgbRow = g.firstCmykRow = 0;
  g.bitsPerPixel = 24;
  g.bytesPerPixel = 3;
  const bool mode3D = (r.settings.productMode & kMode3D) != 0;
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    RasterImage& row = r.rows[i];
    if (row.fileName.empty()) continue;
    const int failedHeader = row.ReadHeader(r.plugins);
    if (row.fileType == FileType::kSeparatorEntry || row.fileType == FileType::kObjectEntry) {
      if (!mode3D) {
        Select(r, i);
        return Refuse(r, kObjectsNotHere, kErrorCaption, row.fileName);
      }
      if (row.fileType == FileType::kSeparatorEntry) continue;
      // An animation object is its frames: each must be a picture, and each
      // counts for the colour model under the object's row.
      for (RasterImage& frame : row.children) {
        if (frame.ReadHeader(r.plugins) != 0 || frame.failed ||
            frame.fileType == FileType::kSeparatorEntry ||
            frame.fileType == FileType::kObjectEntry) {
          Select(r, i);
          return Refuse(r, kCannotProceedAnim, kErrorCaption, WithOpenFailure(frame.fileName));
        }
        NoteColourModel(frame, i, g);
      }
      continue;
    }
    if (failedHeader != 0 || row.failed) {
      Select(r, i);
      return Refuse(r, kCannotProceedFile, kErrorCaption, WithOpenFailure(row.fileName));
    }
    NoteColourModel(row, i, g);
  }
  if (g.firstRgbRow != 0 && g.firstCmykRow != 0) {
    Select(r, static_cast<std::size_t>(std::max(g.firstRgbRow, g.firstCmykRow) - 1));
    return Refuse(r, kModesMixed, kErrorCaption);
  }
  if (g.firstCmykRow != 0) {
    g.bitsPerPixel = 32;
    g.bytesPerPixel = 4;
  }
  return CheckAspects(r.rows, r.selectedRow, g.firstCmykRow != 0, r.dialogs, g);
}

bool HoldInMemory(const ProcessSettings& s, const JobGeometry& g, std::vector<RasterImage>& rows,
                  image::FormatPlugins& plugins) {
  if (MustStayInMemory(s)) return true;
  const std::uint64_t bytesPerPixel = g.IsCmyk() ? 4 : 3;
  std::uint64_t largestWhole = 0, streamed = 0;
  for (RasterImage& row : rows) {
    if (row.fileName.empty() || row.fileType == FileType::kSeparatorEntry) continue;
    largestWhole = std::max(largestWhole, row.MemoryFootprint(plugins, false));
    streamed += row.MemoryFootprint(plugins, true);
  }
  const std::uint64_t inMemory = static_cast<std::uint64_t>(g.OutputHeight()) *
                                     static_cast<std::uint64_t>(g.OutputWidth()) * bytesPerPixel +
                                 largestWhole;
  return inMemory < streamed;
}

int Dispatch2D(JobRequest& r, JobGeometry& g) {
  ProcessSettings& s = r.settings;
  if (DeriveMargins(s, g) != GeometryFit::kFits) return RefuseTooLarge(r, s, g);
  // Both families build whole rows in memory, so a row has a picture's limit.
  if (g.OutputWidth() > image::kMaxPictureSide) return RefuseTooLarge(r, s, g);
  // A resampled picture is saved again whole after the resampler: with
  // separations that save is the in-memory one.
  const bool wholeSave = s.colourSeparations && s.resampleOutput;
  bool inMemory = HoldInMemory(s, g, r.rows, r.plugins) || wholeSave;
  if (r.engine == EngineChoice::kMemory) inMemory = true;
  if (r.engine == EngineChoice::kStream) {
    if (!MustStayInMemory(s) && !wholeSave) {
      inMemory = false;
    } else if (r.note) {
      r.note(wholeSave ? "this job is made in memory: resampled colour separations are saved from "
                         "the whole picture"
                       : "this job is made in memory: horizontal jobs with blended separators or "
                         "an inverted enhanced focus need their rows out of order");
    }
  }

  InterlaceJob job{s, g, r.rows, r.platform, r.plugins, r.owner};
  ResampleJob resample{s, g, r.platform, r.plugins, r.owner};
  ProcessSettings told = s;  // what the record will say
  r.result = JobResult{};
  if (inMemory) {
    if (InterlaceInMemory(job, r.result.picture) != 0) return 1;
    if (s.resampleOutput &&
        ResampleAfterInMemoryJob(resample, r.result.picture) == ResampleOutcome::kKeptUnresampled) {
      told.resampleOutput = 0;
    }
    return Finish(r, g, g.imageCount, 0, told);
  }
  std::string written;
  if (!s.resampleOutput) {
    if (InterlaceToFile(job, r.outputName, written) != 0) return 1;
    r.result.fileName = written;
    r.result.files = WrittenFiles(s, g, written);
    return Finish(r, g, g.imageCount, 1, told);
  }
  // The unresampled picture is only a step: it stays without a name, so the
  // output name receives the finished file or keeps what it had.
  ReplacementFile streamed;
  if (InterlaceToFile(job, r.outputName, written, &streamed) != 0) return 1;
  const StreamedResampleResult resampled =
      ResampleAfterStreamingJob(resample, r.result.picture, streamed.ReadPath(), written);
  streamed.Abandon();
  if (resampled.outcome != ResampleOutcome::kResampled) return 1;  // reported
  r.result.fileName = written;
  r.result.files = WrittenFiles(s, g, written);
  return Finish(r, g, g.imageCount, resampled.finishMode, told);
}

int StartJob(JobRequest& r, JobGeometry& g) {
  r.settings.boost = 1;
  if (r.rows.empty()) return Refuse(r, kNoImages, kSizeErrorCaption);
  return ListCheck(r, g);
}

int Process2D(JobRequest& r, JobGeometry& g) {
  ProcessSettings& s = r.settings;
  const std::int32_t n = static_cast<std::int32_t>(r.rows.size());
  ProcessSetup setup(s, n, g, PreparationRowOf(g));
  if (!r.dialogs.ConfirmProcessSetup(setup)) return 1;
  setup.Store(s, g);
  if (!(s.lineScreen > 0) || !std::isfinite(s.lineScreen)) {
    return Refuse(r, kNoLineScreen, kSizeErrorCaption);
  }
  if (!(s.outputWidth > 0) || !(s.outputHeight > 0)) return Refuse(r, kNoSize, kSizeErrorCaption);
  // A project or USER.cfg can hold any number here; the command line's flag
  // and the dialog only ever store a positive one.
  if (s.resampleOutput && (!(s.resamplePpi > 0) || !std::isfinite(s.resamplePpi))) {
    platform::ShowMessage(r.platform, r.owner, kBadResamplePpi, kSizeErrorCaption,
                          platform::kErrorOk, s.resamplePpi);
    return 1;
  }
  g.pixelsPerUnit = n * s.lineScreen;
  s.boost = ChooseEnhancement(s, r.rows, n, 0, r.dialogs);
  if (DeriveGeometry(s, n, s.boost, g) != GeometryFit::kFits) return RefuseTooLarge(r, s, g);
  if (g.contentWidth < 1 || g.contentHeight < 1)
    return Refuse(r, kBelowOneLenticule, kSizeErrorCaption);
  // Found out now rather than after the whole picture was made.
  if (s.resampleOutput && !ComputeResampleSizes(s, g).valid) {
    platform::ShowMessage(r.platform, r.owner, kCannotResampleAt, kSizeErrorCaption,
                          platform::kErrorOk, s.resamplePpi);
    return 1;
  }
  if (PlaceInputs(r.rows, s, g, r.plugins, r.dialogs) != 0) return 1;
  return Dispatch2D(r, g);
}

void DescribeInMemorySave(const ProcessSettings& s, const JobGeometry& g, int count,
                          image::SavePictureRequest& save, image::SaveSettings& how) {
  save.multiplier = count * s.boost;
  save.record = image::ComposeRecord(JobRecord(s, g, InMemoryRecordVariant(s), count));
  save.separations = s.colourSeparations != 0;
  how.compression = !s.noCompression;
  how.invertSeparations = s.invertSeparations != 0;
  how.resampleOutput = s.resampleOutput != 0;
  how.resamplePpi = s.resamplePpi;
  how.metricUnits = s.metricUnits != 0;
  how.lineScreen = s.lineScreen;
}

}  // namespace vexa::core
