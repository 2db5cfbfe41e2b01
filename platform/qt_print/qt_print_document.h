// SPDX-License-Identifier: GPL-3.0-or-later
// A print document on a QPrinter: the page the engines draw pictures and
// labels on, in printer dots from the top left of the printable area. The
// same document serves the desktop's print dialog, vexa-cli's named printer
// and PDF output.
#pragma once

#include <QPainter>
#include <QPoint>
#include <QPrinter>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace vexa::platform {

/// Where a document goes when no dialog asks.
struct PrinterTarget {
  std::string printerName;  ///< a CUPS queue; empty: the default printer (unless pdfPath)
  std::string pdfPath;      ///< print into this PDF file instead of a printer
  /// Dots per inch, both axes. 0: the printer's own resolution, or 600 for a PDF.
  int resolution = 0;
  bool landscape = false;  ///< the paper turned: its long side across
};

/// The resolution of a PDF when none is asked for.
inline constexpr int kDefaultPdfResolution = 600;

/// A QPrinter set up for `target` without any dialog, drawing relative to
/// the printable area. Null, with a reason in `error`, when the named (or
/// default) printer does not exist.
std::unique_ptr<QPrinter> MakePrinter(const PrinterTarget& target, std::string* error);

class QtPrintDocument : public PrintDocument {
 public:
  /// Starts a one-page document called `documentName` on `printer` (taken
  /// over; full-page mode is switched off). Null, with a reason in `error`,
  /// when painting cannot begin (an unwritable file, a printer that refuses).
  static std::unique_ptr<QtPrintDocument> Open(std::unique_ptr<QPrinter> printer,
                                               const std::string& documentName, std::string* error);
  ~QtPrintDocument() override;
  QtPrintDocument(const QtPrintDocument&) = delete;
  QtPrintDocument& operator=(const QtPrintDocument&) = delete;

  int DotsPerInchX() const override;
  int DotsPerInchY() const override;
  int PrintableWidth() const override;
  int PrintableHeight() const override;
  /// QPainter::drawImage into `target` with smoothing off: each source pixel
  /// becomes a block of dots, as a plain stretch does.
  bool DrawPicture(const PrintPicture& picture, const PrintRect& target) override;
  /// "Ariel" as asked for, falling back to the sans-serif faces fontconfig has.
  void DrawText(std::string_view text, const PrintRect& box, int pixelHeight) override;
  bool EndPage() override;
  bool EndDocument() override;
  /// Ends painting and removes a PDF output file. A page already spooled to
  /// CUPS cannot be withdrawn when the print engine refuses to abort.
  void Abort() override;

  /// The printable area's top left corner on the paper, in dots.
  QPoint PrintableOrigin() const;

 private:
  explicit QtPrintDocument(std::unique_ptr<QPrinter> printer);

  std::unique_ptr<QPrinter> printer_;
  QPainter painter_;
  bool open_ = false;
};

/// MakePrinter and Open in one: a document on `target`, or null with a reason.
std::unique_ptr<QtPrintDocument> OpenPrintDocument(const PrinterTarget& target,
                                                   const std::string& documentName,
                                                   std::string* error);

}  // namespace vexa::platform
