// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt_print/qt_print_document.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPrinterInfo>
#include <QRect>
#include <QString>
#include <vector>

namespace vexa::platform {
namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

QVector<QRgb> ColourTable(const PrintPicture& picture) {
  // The table has 2^bitsPerPixel entries, all black at first. A shorter palette leaves the rest
  // black, and a longer one is cut off: a 4-bit picture with three palette colours gets entries
  // 0–2 filled and 13 black.
  QVector<QRgb> table(1 << picture.bitsPerPixel, qRgb(0, 0, 0));
  for (std::size_t i = 0; i < picture.palette.size() && i < static_cast<std::size_t>(table.size());
       ++i) {
    const std::uint32_t c = picture.palette[i];
    // Palette entries are packed 0x00BBGGRR with red in the low byte, so 0x0000FF00 becomes
    // qRgb(0, 255, 0).
    table[static_cast<int>(i)] = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }
  return table;
}

// The picture as a QImage, top row first. 1-, 8- and 24-bit rows are read in
// place when they already run top-down; 4-bit rows (which QImage lacks) and
// bottom-up rows are copied.
QImage ImageOf(const PrintPicture& picture) {
  // The image refers to picture.rows without copying them (the 1-, 8- and 24-bit cases), so the
  // rows must stay valid until DrawPicture has drawn it.
  const int w = picture.width, h = picture.height;
  const auto bpl = static_cast<qsizetype>(picture.stride);
  QImage image;
  switch (picture.bitsPerPixel) {
    case 24:
      image = QImage(picture.rows, w, h, bpl, QImage::Format_BGR888);
      break;
    case 8:
      image = QImage(picture.rows, w, h, bpl, QImage::Format_Indexed8);
      image.setColorTable(ColourTable(picture));
      break;
    case 1:
      image = QImage(picture.rows, w, h, bpl, QImage::Format_Mono);
      image.setColorTable(ColourTable(picture));
      break;
    case 4: {
      // Each 4-bit pixel is unpacked into one byte, the high nibble being the left pixel: a byte
      // 0x3A gives index 3 at an even x and index 10 at the next x.
      image = QImage(w, h, QImage::Format_Indexed8);
      // A failed allocation gives a null image, which DrawPicture treats as a failed draw.
      if (image.isNull()) return image;
      image.setColorTable(ColourTable(picture));
      for (int y = 0; y < h; ++y) {
        const std::uint8_t* from = picture.rows + static_cast<std::size_t>(y) * picture.stride;
        uchar* to = image.scanLine(y);
        for (int x = 0; x < w; ++x) to[x] = (x % 2 == 0) ? from[x / 2] >> 4 : from[x / 2] & 0x0F;
      }
      break;
    }
    default:
      // Any other depth gives a null image, so DrawPicture returns false.
      return QImage();
  }
  // mirrored() returns a copy flipped top to bottom, so a bottom-up picture no longer depends on
  // picture.rows.
  if (picture.bottomUp) return image.mirrored(false, true);
  return image;
}

}  // namespace

std::unique_ptr<QPrinter> MakePrinter(const PrinterTarget& target, std::string* error) {
  // HighResolution makes the logical DPI equal the printer's resolution, so dots and DPI agree.
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // A PDF path wins over any printer name.
  if (!target.pdfPath.empty()) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QFile::decodeName(QByteArray::fromStdString(target.pdfPath)));
    // A resolution of 0 gives kDefaultPdfResolution, 600 dots per inch.
    printer->setResolution(target.resolution > 0 ? target.resolution : kDefaultPdfResolution);
  } else {
    const QPrinterInfo info =
        target.printerName.empty()
            ? QPrinterInfo::defaultPrinter()
            : QPrinterInfo::printerInfo(QString::fromStdString(target.printerName));
    // A null info means the named queue, or any default printer, is not known to the system.
    if (info.isNull()) {
      SetError(error, target.printerName.empty() ? "no default printer is set up"
                                                 : "no printer named " + target.printerName);
      return nullptr;
    }
    printer->setOutputFormat(QPrinter::NativeFormat);
    printer->setPrinterName(info.printerName());
    // Leaving a resolution of 0 keeps the printer's own resolution.
    if (target.resolution > 0) printer->setResolution(target.resolution);
  }
  if (target.landscape) printer->setPageOrientation(QPageLayout::Landscape);
  printer->setFullPage(false);
  return printer;
}

QtPrintDocument::QtPrintDocument(std::unique_ptr<QPrinter> printer)
    : printer_(std::move(printer)) {}

QtPrintDocument::~QtPrintDocument() {
  // Dropping a document that was never ended aborts it, so no job is left half sent and no partial
  // PDF remains.
  if (open_) Abort();
}

std::unique_ptr<QtPrintDocument> QtPrintDocument::Open(std::unique_ptr<QPrinter> printer,
                                                       const std::string& documentName,
                                                       std::string* error) {
  if (!printer) {
    SetError(error, "no printer");
    return nullptr;
  }
  // Full-page mode is switched off again for printers from elsewhere (such as a dialog), so
  // drawing stays relative to the printable area.
  printer->setFullPage(false);
  printer->setDocName(QString::fromStdString(documentName));
  std::unique_ptr<QtPrintDocument> document(new QtPrintDocument(std::move(printer)));
  // On failure the document is destroyed with open_ still false, so its destructor does not call
  // Abort.
  if (!document->painter_.begin(document->printer_.get())) {
    // The reason names the output file for PDF output, else the printer queue.
    const QString where = document->printer_->outputFileName().isEmpty()
                              ? document->printer_->printerName()
                              : document->printer_->outputFileName();
    SetError(error, "cannot start printing on " + where.toStdString());
    return nullptr;
  }
  // open_ is set only once painting has begun; every drawing and ending method tests it.
  document->open_ = true;
  return document;
}

int QtPrintDocument::DotsPerInchX() const {
  return printer_->logicalDpiX();
}
int QtPrintDocument::DotsPerInchY() const {
  return printer_->logicalDpiY();
}

int QtPrintDocument::PrintableWidth() const {
  // The printable area in dots at the printer's resolution: 8 printable inches at 600 dots per
  // inch give 4800.
  return printer_->pageLayout().paintRectPixels(printer_->resolution()).width();
}
int QtPrintDocument::PrintableHeight() const {
  return printer_->pageLayout().paintRectPixels(printer_->resolution()).height();
}

QPoint QtPrintDocument::PrintableOrigin() const {
  // The same rectangle's corner, which is the offset of the printable area from the paper's edge.
  return printer_->pageLayout().paintRectPixels(printer_->resolution()).topLeft();
}

bool QtPrintDocument::DrawPicture(const PrintPicture& picture, const PrintRect& target) {
  // Drawing after EndDocument or Abort, or into an empty target, is refused.
  if (!open_ || !ValidPrintPicture(picture) || target.width <= 0 || target.height <= 0) {
    return false;
  }
  const QImage image = ImageOf(picture);
  if (image.isNull()) return false;
  // With smoothing off a 100-pixel-wide picture drawn into 600 dots becomes solid 6-dot blocks.
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // A lossy encoding would smear the one-pixel strips under the lenticules.
  painter_.setRenderHint(QPainter::LosslessImageRendering, true);
  // The whole picture is scaled from its own size to the target rectangle.
  painter_.drawImage(QRect(target.x, target.y, target.width, target.height), image,
                     QRect(0, 0, picture.width, picture.height));
  return true;
}

void QtPrintDocument::DrawText(std::string_view text, const PrintRect& box, int pixelHeight) {
  // Nothing is drawn once the document is closed, or for a height of zero or less.
  if (!open_ || pixelHeight <= 0) return;
  QFont font;
  // The families are tried in order until one is installed.
  font.setFamilies({QStringLiteral("Ariel"), QStringLiteral("Arial"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  painter_.setFont(font);
  painter_.setPen(Qt::black);
  // Unclipped and on one line: a label wider than its box overhangs both
  // sides evenly, as a centred line of text does on paper.
  painter_.drawText(QRect(box.x, box.y, box.width, box.height),
                    Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

bool QtPrintDocument::EndPage() {
  // With one page there is no next page to start, so EndPage only reports whether the printer is
  // still open and not in error.
  return open_ && printer_->printerState() != QPrinter::Error;
}

bool QtPrintDocument::EndDocument() {
  if (!open_) return false;
  // open_ is cleared before ending, so the destructor does not abort a document whose ending
  // failed.
  open_ = false;
  // Success needs both the painter's end and a printer state other than Error afterwards.
  return painter_.end() && printer_->printerState() != QPrinter::Error;
}

void QtPrintDocument::Abort() {
  if (!open_) return;
  // Clearing open_ first makes a second Abort, or the destructor after it, do nothing.
  open_ = false;
  printer_->abort();
  painter_.end();
  const QString file = printer_->outputFileName();
  // Only output that went to a file is removed.
  if (!file.isEmpty()) QFile::remove(file);
}

std::unique_ptr<QtPrintDocument> OpenPrintDocument(const PrinterTarget& target,
                                                   const std::string& documentName,
                                                   std::string* error) {
  // MakePrinter's reason is passed through to the caller unchanged.
  std::unique_ptr<QPrinter> printer = MakePrinter(target, error);
  if (!printer) return nullptr;
  return QtPrintDocument::Open(std::move(printer), documentName, error);
}

}  // namespace vexa::platform
