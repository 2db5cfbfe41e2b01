// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/row_reader.h"

#include "image/jpeg/jpeg_row_reader.h"
#include "image/png/png_row_reader.h"
#include "image/tiff/tiff_row_reader.h"

namespace vexa::image {
namespace {

// The format readers share their interface by shape, not by a base class:
// the TIFF one is also built into the TIFF plug-in, which has no use for it.
template <class Reader>
class ReaderOf final : public RowReader {
 public:
  // Takes ownership of the format reader; every call below forwards to it.
  explicit ReaderOf(std::unique_ptr<Reader> reader) : reader_(std::move(reader)) {}

  int width() const override { return reader_->width(); }
  int height() const override { return reader_->height(); }
  int bitsPerPixel() const override { return reader_->bitsPerPixel(); }
  bool isCmyk() const override {
    // Checked per Reader type at compile time: a reader without isCmyk never delivers CMYK rows,
    // so false stands in for it.
    if constexpr (requires(const Reader& r) { r.isCmyk(); }) {
      return reader_->isCmyk();
    } else {
      return false;
    }
  }
  const std::vector<std::uint32_t>& palette() const override { return reader_->palette(); }
  bool ReadRow(int row, std::uint8_t* out) override { return reader_->ReadRow(row, out); }
  bool OfferRedFirstRows() override {
    // A reader without OfferRedFirstRows keeps the default blue-first layout, as the base class
    // would.
    if constexpr (requires(Reader& r) { r.OfferRedFirstRows(); }) {
      return reader_->OfferRedFirstRows();
    } else {
      return false;
    }
  }
  bool buffersWholePicture() const override {
    // A reader without buffersWholePicture is taken to hold only the current row.
    if constexpr (requires(const Reader& r) { r.buffersWholePicture(); }) {
      return reader_->buffersWholePicture();
    } else {
      return false;
    }
  }

 private:
  std::unique_ptr<Reader> reader_;
};

template <class Reader>
std::unique_ptr<RowReader> Wrap(std::unique_ptr<Reader> reader) {
  // A refused open stays null, so OpenRowReader's caller gets nullptr with the reader's own error
  // text.
  if (!reader) return nullptr;
  return std::make_unique<ReaderOf<Reader>>(std::move(reader));
}

}  // namespace

std::unique_ptr<RowReader> OpenRowReader(FileType type, const std::string& path,
                                         std::string& error) {
  switch (type) {
    case FileType::kTiff:
      return Wrap(TiffRowReader::Open(path, error));
    case FileType::kPng:
      return Wrap(PngRowReader::Open(path, error));
    case FileType::kJpeg:
      return Wrap(JpegRowReader::Open(path, error));
    default:
      // Every format other than the three above ends here, with the reason set.
      error = "this kind of file is not read by rows";
      return nullptr;
  }
}

// A TIFF counts without being opened. A PNG or JPEG is opened only to read its header, and the
// reader is dropped on return. A JPEG also needs a reader that does not hold the whole picture.
bool StreamsByRows(FileType type, const std::string& path) {
  if (type == FileType::kTiff) return true;
  std::string error;
  if (type == FileType::kPng) return PngRowReader::Open(path, error) != nullptr;
  if (type != FileType::kJpeg) return false;
  const auto jpeg = JpegRowReader::Open(path, error);
  return jpeg && !jpeg->buffersWholePicture();
}

}  // namespace vexa::image
