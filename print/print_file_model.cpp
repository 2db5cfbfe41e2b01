// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_file_model.h"

#include <cstdio>

#include "base/pixel_math.h"
#include "image/process_record.h"
#include "platform/messages.h"

namespace vexa::print {
namespace {

// Catalogue ids of the labels.
constexpr int kWidthCmId = 47, kHeightCmId = 48;
constexpr int kBarriersPerCmId = 49, kLinesPerCmId = 50;
constexpr int kBarriersPerInchId = 51, kLinesPerInchId = 52;

// A value as a read-only field shows it ("%g", six significant digits) and
// as the dialog's OK reads it back.
double AsShown(double value) {
  // Whatever "%g" produces, such as "-1.23457e+308", fits well within 64 bytes.
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  double read = 0;
  // For example, 12.3456789 is shown as "12.3457" and read back as 12.3457. If the parse fails,
  // the unrounded value is kept.
  return std::sscanf(text, "%lg", &read) == 1 ? read : value;
}

}  // namespace

PrintFileModel::PrintFileModel(const PrintFileOpening& opening) : opening_(opening) {
  if (opening_.haveResult) {
    printSource = 1;
    radiosEnabled = true;
    selectFileEnabled = false;
  } else {
    printSource = 0;
    radiosEnabled = false;
    selectFileEnabled = true;
    // Without a result, the output values are zeroed so that the from-fields and print-at fields
    // open at 0.
    opening_.outputWidth = opening_.outputHeight = opening_.lineScreen = 0;
  }
  fromWidth = printWidth = opening_.outputWidth;
  fromHeight = printHeight = opening_.outputHeight;
  fromLineScreen = printLineScreen = opening_.lineScreen;
  recordPresent = true;
  printLineScreenEnabled = true;
}

PrintFileModel::SelectOutcome PrintFileModel::SelectFile(platform::Platform& platform,
                                                         platform::Owner owner) {
  platform::FileRequest request;
  request.filterId = kPrintFileFilterId;
  request.selectedFilter = 1;  // "TIFF Files  (*.tif)"
  request.multiple = false;
  const auto names = platform.AskOpenFileNames(owner, request);
  // A name longer than the dialog's buffer never comes back from it.
  if (!names || names->empty() || names->front().size() > image::kMaxFileName) {
    return SelectOutcome::kCancelled;
  }
  const std::string path = names->front();
  // A fresh image is used so that no record values from an earlier file survive a failed read.
  file = image::RasterImage();
  file.fileName = path;
  if (image::ReadRecord(path, true, opening_.metricUnits, file) != 0) {
    platform::ShowMessage(platform, owner, kNoRecordErrorId, kPrintErrorCaptionId,
                          platform::kErrorOk);
    // Nothing of the refused file stays, so the Disk file radio asks again.
    file = image::RasterImage();
    fileName.clear();
    return SelectOutcome::kNoRecord;
  }
  fileName = path;
  fromWidth = file.recordWidth;
  fromHeight = file.recordHeight;
  // The print line screen is reset to the file's own, so Recompute gives a ratio of 1 and print-at
  // equals the record size until a new line screen is typed.
  fromLineScreen = printLineScreen = file.recordLineScreen;
  recordPresent = true;
  lineScreensEmpty = false;
  printLineScreenEnabled = true;
  Recompute();
  return SelectOutcome::kChosen;
}

void PrintFileModel::ChooseOutput() {
  printSource = 1;
  selectFileEnabled = false;
  printLineScreenEnabled = true;
  lineScreensEmpty = false;
  recordPresent = true;
  fromWidth = opening_.outputWidth;
  fromHeight = opening_.outputHeight;
  fromLineScreen = printLineScreen = opening_.lineScreen;
  Recompute();
}

bool PrintFileModel::ChooseDisk() {
  printSource = 0;
  selectFileEnabled = true;
  fromWidth = file.recordWidth;
  fromHeight = file.recordHeight;
  // A zero record size means no file has been read yet, so the caller should run SelectFile.
  if (fromWidth == 0 || fromHeight == 0) {
    Recompute();
    return true;
  }
  image::RasterImage probe;
  // The record is read again into a throwaway probe only to test that it is still readable; the
  // values in `file` are the ones used.
  recordPresent = image::ReadRecord(file.fileName, true, opening_.metricUnits, probe) == 0;
  if (recordPresent) {
    fromLineScreen = file.recordLineScreen;
    lineScreensEmpty = false;
  } else {
    // Without a record, the line screen fields go blank and can't be edited, and Recompute falls
    // back to a ratio of 1.
    lineScreensEmpty = true;
    printLineScreenEnabled = false;
  }
  Recompute();
  return false;
}

void PrintFileModel::SetPrintLineScreenShown(double shown) {
  printLineScreen = Stored(shown);
  Recompute();
}

void PrintFileModel::Recompute() {
  // For example, from 60 and print 62 gives a ratio of 0.9677, so a width of 10 prints at 9.677.
  const double ratio = recordPresent ? fromLineScreen / printLineScreen : 1.0;
  printWidth = fromWidth * ratio;
  printHeight = fromHeight * ratio;
}

PrintFileChoice PrintFileModel::Accept() const {
  PrintFileChoice choice;
  choice.width = AsShown(printWidth);
  choice.height = AsShown(printHeight);
  // printSource 0 is the Disk file radio.
  choice.diskFile = printSource == 0;
  choice.fileName = fileName;
  return choice;
}

PrintFileLabels PrintFileModel::Labels() const {
  PrintFileLabels labels;
  if (opening_.metricUnits) {
    labels.width = kWidthCmId;
    labels.height = kHeightCmId;
  }
  // Line screens are per cm only with cm units and no per-inch override; every other case uses the
  // per-inch labels.
  if (opening_.metricUnits && !opening_.lineScreenInInches) {
    labels.lineScreen = opening_.barrier ? kBarriersPerCmId : kLinesPerCmId;
  } else {
    labels.lineScreen = opening_.barrier ? kBarriersPerInchId : kLinesPerInchId;
  }
  return labels;
}

double PrintFileModel::Shown(double lineScreen) const {
  // With cm units but per-inch display, 40 lines per cm is shown as 101.6 per inch.
  return opening_.metricUnits && opening_.lineScreenInInches ? lineScreen * vexa::kCmPerInch
                                                             : lineScreen;
}

double PrintFileModel::Stored(double shown) const {
  return opening_.metricUnits && opening_.lineScreenInInches ? shown / vexa::kCmPerInch : shown;
}

}  // namespace vexa::print
