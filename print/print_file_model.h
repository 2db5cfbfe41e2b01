// SPDX-License-Identifier: GPL-3.0-or-later
// The state and rules of the "Print File" dialog without its widgets: which
// source is printed (the output just made, or an earlier output file read
// back with its processing record), its size and line screen, and the size
// it prints at for a wanted line screen. Printing a file made for L lines
// per inch at L' scales it by L ÷ L', for a printer whose real pitch differs.
#pragma once

#include <string>

#include "image/raster_image.h"
#include "platform/platform.h"
#include "print/print_outcome.h"

namespace vexa::print {

/// What the dialog opens with.
struct PrintFileOpening {
  bool haveResult = false;  ///< a job's output exists
  double outputWidth = 0;   ///< the job's actual output size, in units
  double outputHeight = 0;
  double lineScreen = 0;  ///< the working line screen, lines per unit
  bool metricUnits = false;
  bool lineScreenInInches = false;  ///< with cm units, line screens shown per inch
  bool barrier = false;             ///< barrier modes: "Barriers" in the labels
};

/// The sizes the dialog's OK hands to the printing, as its fields read.
struct PrintFileChoice {
  double width = 0;       ///< print-at width, units
  double height = 0;      ///< print-at height, units
  bool diskFile = false;  ///< the Disk file radio was chosen (printSource 0)
  std::string fileName;   ///< the chosen disk file
};

/// Catalogue ids the dialog uses.
inline constexpr int kPrintFileFilterId = 53;    ///< "All Files ... TIFF Files  (*.tif)"
inline constexpr int kNoRecordErrorId = 55;      ///< "This file cannot be processed. ..."

/// The labels that follow the units; 0 keeps the layout's own inch text.
struct PrintFileLabels {
  int width = 0;       ///< 47 "&Width (cm):" with cm
  int height = 0;      ///< 48 "&Height (cm):" with cm
  int lineScreen = 0;  ///< 49-52: lpcm or lpi, "Barriers" in barrier modes
};

class PrintFileModel {
 public:
  /// Steps 1 to 3 of opening: radios, from-values and print-at values from
  /// the output (zero without one), `recordPresent` set.
  explicit PrintFileModel(const PrintFileOpening& opening);

  /// Without a result the file chooser opens at once.
  bool SelectFileAtOnce() const { return !opening_.haveResult; }

  enum class SelectOutcome { kCancelled, kNoRecord, kChosen };
  /// "&Select File": the open dialog (TIFF filter preselected). Cancel
  /// changes nothing. A file without a usable processing record: "Print
  /// Error!" (message 55, error icon) and the name is cleared. Otherwise the
  /// from-values and the print line screen come from the record.
  SelectOutcome SelectFile(platform::Platform& platform, platform::Owner owner);
  /// "&Output file": back to the output's values.
  void ChooseOutput();
  /// "&Disk file": the chosen file's values. True when no file has been read
  /// yet, so the caller runs SelectFile.
  bool ChooseDisk();
  /// The print line screen as typed (lines per unit as shown), then Recompute.
  void SetPrintLineScreenShown(double shown);
  /// ratio = from ÷ print line screen with a record, else 1; print-at = from × ratio.
  void Recompute();
  /// OK: the print-at sizes read back as the fields show them ("%g").
  PrintFileChoice Accept() const;

  PrintFileLabels Labels() const;
  /// A line screen (lines per unit) as the dialog shows it, and back.
  double Shown(double lineScreen) const;
  double Stored(double shown) const;

  // ---- State the dialog shows ------------------------------------------------
  int printSource = 1;  ///< 1 the output, 0 a disk file
  double fromWidth = 0, fromHeight = 0, fromLineScreen = 0;
  double printWidth = 0, printHeight = 0, printLineScreen = 0;  ///< line screens per unit
  bool recordPresent = true;
  bool radiosEnabled = true;
  bool selectFileEnabled = false;
  bool printLineScreenEnabled = true;
  bool lineScreensEmpty = false;  ///< the two line screen fields show nothing
  std::string fileName;           ///< the chosen disk file's field
  image::RasterImage file;        ///< the chosen file's name and record

 private:
  PrintFileOpening opening_;
};

}  // namespace vexa::print
