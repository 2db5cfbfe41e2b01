// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/raster_image.h"

#include <algorithm>
#include <cstring>

#include "image/format_plugins.h"
#include "image/row_reader.h"

namespace vexa::image {
namespace {

constexpr PackedColour kWhite = 0xFFFFFF;
constexpr PackedColour kBlack = 0x000000;

// Blank 1-bit pictures start white: index 0 is white.
const std::vector<PackedColour>& FixedPalette(int bits) {
  static const std::vector<PackedColour> kOneBit = {kWhite, kBlack};
  static const std::vector<PackedColour> kFourBit = [] {
    std::vector<PackedColour> p = {kWhite, kBlack, PackRgb(255, 0, 0), kBlack};
    for (int i = 4; i < 16; ++i) p.push_back(i % 2 == 0 ? kWhite : kBlack);
    return p;
  }();
  static const std::vector<PackedColour> kNone;
  return bits == 1 ? kOneBit : bits == 4 ? kFourBit : kNone;
}

}  // namespace

RasterImage::RasterImage(PackedColour fill) : fillColour(fill) {}
RasterImage::~RasterImage() = default;
RasterImage::RasterImage(RasterImage&&) noexcept = default;
RasterImage& RasterImage::operator=(RasterImage&&) noexcept = default;

int RasterImage::Create(int w, int h, int bits) { return Create(w, h, bits, FixedPalette(bits)); }

int RasterImage::Create(int w, int h, int bits, const std::vector<PackedColour>& palette) {
  width = w;
  height = h;
  bitsPerPixel = static_cast<std::uint32_t>(bits);
  bytesPerPixel = static_cast<std::uint32_t>((bits + 7) / 8);
  isCmyk = bits == 32;
  hasExtraChannel = 0;
  offsetX = offsetY = rowOffset = 0;
  placementOn = 0;
  Unlock();
  block_ = PixelBlock::Allocate(w, h, bits, palette);
  if (!block_) {
    failed = 1;
    return 1;
  }
  return 0;
}

void RasterImage::Lock() {
  if (!block_) return;
  rows_ = block_.rows();
  palette_ = block_.palette();
  rowStride_ = block_.rowStride();
  blockBits_ = block_.bitCount();
}

void RasterImage::Unlock() {
  rows_ = nullptr;
  palette_ = nullptr;
}

void RasterImage::FreeBuffers() {
  Unlock();
  block_ = PixelBlock();
  rowReader_.reset();
  rowsRedFirst_ = false;
}

void RasterImage::ClearFacts() {
  width = height = aspectPermille = 0;
  bitsPerPixel = isCmyk = bytesPerPixel = hasExtraChannel = 0;
}

void RasterImage::Release() {
  FreeBuffers();
  ClearFacts();
  cropLeft = cropRightLimit = cropTop = cropBottomLimit = innerWidth = 0;
  offsetX = offsetY = rowOffset = 0;
  placementOn = 0;
  failed = 0;
  fileType = FileType::kTiff;
}

void RasterImage::ReleaseTree() {
  if (maskImage) maskImage->Release();
  if (depthImage) depthImage->Release();
  for (RasterImage& child : children) child.ReleaseTree();
  Release();
}

std::uint64_t RasterImage::MemoryFootprint(FormatPlugins& plugins, bool streamed) {
  if (width == 0 || height == 0) ReadHeader(plugins);
  // What OpenStream will do: a picture held whole stays whole, but a TIFF is
  // always read again by rows. A progressive JPEG read by rows still has its
  // whole picture held by libjpeg, as coefficients of about the same size.
  const bool oneRow = streamed && ((rowReader_ && !rowReader_->buffersWholePicture()) ||
                                   fileType == FileType::kTiff ||
                                   (!block_ && StreamsByRows(fileType, fileName)));
  std::uint64_t rows = oneRow ? 1 : static_cast<std::uint64_t>(height);
  return static_cast<std::uint64_t>(bitsPerPixel) * static_cast<std::uint64_t>(width) * rows / 8;
}

FileType RasterImage::DecideFileType() {
  fileType = FileTypeOf(fileName);
  if (fileType == FileType::kUnrecognised) failed = 1;
  return fileType;
}

int RasterImage::ReadHeader(FormatPlugins& plugins) {
  if (block_) return 0;
  DecideFileType();
  if (fileType == FileType::kSeparatorEntry || fileType == FileType::kObjectEntry) return 0;
  if (fileType == FileType::kUnrecognised) {
    ClearFacts();
    return 1;
  }
  auto info = plugins.Information(fileType, fileName);
  if (!info || info->width <= 0 || info->height <= 0) {
    ClearFacts();
    failed = 1;
    return 1;
  }
  width = info->width;
  height = info->height;
  bitsPerPixel = static_cast<std::uint32_t>(PixelBlock::NormaliseBits(info->bitsPerPixel));
  isCmyk = info->isCmyk;
  bytesPerPixel = bitsPerPixel / 8;
  hasExtraChannel = bytesPerPixel > 3 + isCmyk;
  rowStride_ = static_cast<std::size_t>((static_cast<std::int64_t>(width) * bitsPerPixel + 31) / 32) * 4;
  aspectPermille = static_cast<std::int32_t>(static_cast<std::int64_t>(height) * 1000 / width);
  failed = 0;
  return 0;
}

int RasterImage::LoadPicture(FormatPlugins& plugins) {
  if (ReadHeader(plugins) != 0 || failed) return 1;
  if (block_) return 0;
  PixelBlock block = plugins.ReadPicture(fileType, fileName);
  // A block that disagrees with its header would be addressed out of bounds.
  if (!block || block.width() != width || block.height() != height) {
    failed = 1;
    return 1;
  }
  block_ = std::move(block);
  return 0;
}

int RasterImage::OpenStream(FormatPlugins& plugins) {
  const FileType type = DecideFileType();
  // A stream opened before starts again from the top.
  if (rowReader_) FreeBuffers();
  // A PNG or JPEG already held whole (made or prepared in memory) is read from
  // there, as every format but TIFF always is.
  std::string error;
  if (type == FileType::kTiff ||
      ((type == FileType::kPng || type == FileType::kJpeg) && !block_)) {
    rowReader_ = OpenRowReader(type, fileName, error);
  }
  if (!rowReader_ && type == FileType::kTiff) {
    failed = 1;
    return 1;
  }
  if (!rowReader_) {
    // A PNG or JPEG the row reader refuses (an interlaced PNG, or a damaged
    // file: then the plug-in has the last word) is loaded whole, like every
    // other format.
    if (LoadPicture(plugins) == 0) Lock();
    return failed ? 1 : 0;
  }
  // Rows as the file stores them spare the reader a pass; the accessors
  // below and the engines that copy bytes put red and blue back in place.
  rowsRedFirst_ = rowReader_->OfferRedFirstRows();
  width = rowReader_->width();
  height = rowReader_->height();
  bitsPerPixel = static_cast<std::uint32_t>(rowReader_->bitsPerPixel());
  isCmyk = rowReader_->isCmyk();
  bytesPerPixel = bitsPerPixel / 8;
  hasExtraChannel = bytesPerPixel > 3 + isCmyk;
  aspectPermille = static_cast<std::int32_t>(static_cast<std::int64_t>(height) * 1000 / width);
  std::vector<PackedColour> palette;
  for (std::uint32_t rgb : rowReader_->palette()) {
    palette.push_back(PackRgb(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                              static_cast<std::uint8_t>(rgb)));
  }
  block_ = PixelBlock::Allocate(width, 1, static_cast<int>(bitsPerPixel), palette);
  if (!block_) {
    rowReader_.reset();
    failed = 1;
    return 1;
  }
  Lock();
  currentRow = heldRow_ = -1;
  return AdvanceToRow(0);
}

int RasterImage::AdvanceToRow(int row) {
  if (maskImage) maskImage->AdvanceToRow(row);
  if (depthImage) depthImage->AdvanceToRow(row);
  if (!rowReader_) {
    currentRow = row;
    return 0;
  }
  if (placementOn) row += rowOffset;
  if (row < 0 || row >= height) {
    currentRow = row;
    return 0;
  }
  // A placed picture passes rows outside it (above it, for a negative row
  // offset) after the first row was read: coming back into the picture at
  // the row still held must not ask the reader for it a second time.
  if (row == heldRow_) {
    currentRow = row;
    return 0;
  }
  if (row <= currentRow || row < heldRow_) return 0;
  if (!rows_ || !rowReader_->ReadRow(row, rows_)) {
    failed = 1;
    return 1;
  }
  currentRow = heldRow_ = row;
  return 0;
}

// ---- Pixels -------------------------------------------------------------------

PackedColour RasterImage::PaletteEntry(int index) const {
  const std::uint8_t* e = palette_ + 4 * static_cast<std::size_t>(index);
  return PackRgb(e[2], e[1], e[0]);
}

int RasterImage::ReadIndex(const std::uint8_t* row, int x) const {
  switch (blockBits_) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case 8: return row[x];
    default: return 0;
  }
}

PackedColour RasterImage::ReadPacked(const std::uint8_t* row, int x) const {
  if (blockBits_ <= 8) return PaletteEntry(ReadIndex(row, x));
  const int bpp = blockBits_ / 8;
  const std::uint8_t* p = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(bpp);
  if (isCmyk && bpp >= 4) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  // RGB, with or without an alpha byte after it: the colour is the first three
  // bytes, so an RGBA input mixes with RGB ones instead of swapping red and blue.
  if (bpp >= 3) return PackRgb(p[2], p[1], p[0]);
  return bpp == 2 ? PackedColour(p[0] | (p[1] << 8)) : 0;
}

void RasterImage::WritePacked(std::uint8_t* row, int x, PackedColour value) {
  switch (blockBits_) {
    case 1: {
      std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
      if (value & 1) row[x >> 3] |= mask;
      else row[x >> 3] &= static_cast<std::uint8_t>(~mask);
      return;
    }
    case 4: {
      std::uint8_t& b = row[x >> 1];
      b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | (value & 0x0F))
                  : static_cast<std::uint8_t>((b & 0x0F) | ((value & 0x0F) << 4));
      return;
    }
    case 8:
      row[x] = static_cast<std::uint8_t>(value);
      return;
    default:
      break;
  }
  const int bpp = blockBits_ / 8;
  std::uint8_t* p = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(bpp);
  if (isCmyk && bpp >= 4) {
    std::memcpy(p, &value, 4);
  } else if (bpp >= 3) {
    p[0] = static_cast<std::uint8_t>(value >> 16);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value);
  }
}

PackedColour RasterImage::PixelAt(int x, int y) const { return ReadPacked(MemoryRow(y), x); }

PackedColour RasterImage::PixelAtPlaced(int x, int y) const {
  if (placementOn) {
    x += offsetX;
    y += offsetY;
    if (x < 0 || y < 0 || x >= width || y >= height) return fillColour;
  }
  return PixelAt(x, y);
}

bool RasterImage::PixelsHoldAlpha() const {
  // The alpha byte follows three colour bytes, so the block's own pixels
  // must hold a fourth: a header that promised one the block lacks must not
  // read its neighbour's byte. CMYK pixels are four bytes of ink and carry
  // no alpha in this program.
  return hasExtraChannel && !isCmyk && blockBits_ >= 32;
}

PackedColour RasterImage::PixelAndAlphaAt(int x, int y, std::uint8_t& alpha) const {
  alpha = 0;
  if (PixelsHoldAlpha()) {
    const std::size_t bpp = static_cast<std::size_t>(blockBits_ / 8);
    alpha = MemoryRow(y)[static_cast<std::size_t>(x) * bpp + 3];
  }
  return PixelAt(x, y);
}

PackedColour RasterImage::PixelClamped(int x, int y) const {
  return PixelAt(std::clamp(x, 0, std::max(width - 1, 0)), std::clamp(y, 0, std::max(height - 1, 0)));
}

int RasterImage::IndexAt(int x, int y) const { return ReadIndex(MemoryRow(y), x); }

void RasterImage::SetPixel(int x, int y, PackedColour value) { WritePacked(MemoryRow(y), x, value); }

void RasterImage::CopyRow(int to, int from) { std::memmove(MemoryRow(to), MemoryRow(from), rowStride_); }

void RasterImage::CopyColumn(int to, int from) {
  for (int y = 0; y < block_.height(); ++y) SetPixel(to, y, PixelAt(from, y));
}

// ---- The streamed row ----------------------------------------------------------

PackedColour RasterImage::ReadStreamed(int x) const {
  const PackedColour v = ReadPacked(rows_, x);
  return rowsRedFirst_ ? SwapBytes0And2(v) : v;
}

int RasterImage::StreamedMemoryRow() const {
  int base = placementOn ? placedHeight : height;
  return base - 1 - currentRow;
}

PackedColour RasterImage::PixelInRow(int x) const {
  if (rowReader_) {
    if (placementOn) {
      x += offsetX;
      if (x < 0 || x >= width || currentRow < 0 || currentRow >= height) return fillColour;
    }
    return ReadStreamed(x);
  }
  return PixelAtPlaced(x, StreamedMemoryRow());
}

int RasterImage::IndexInRow(int x) const {
  if (rowReader_) {
    if (placementOn) {
      x += offsetX;
      if (x < 0 || x >= width || currentRow < 0 || currentRow >= height) return 0;
    }
    return ReadIndex(rows_, x);
  }
  int y = StreamedMemoryRow();
  if (placementOn) {
    x += offsetX;
    y += offsetY;
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  }
  return IndexAt(x, y);
}

std::uint8_t RasterImage::AlphaInRow(int x) const {
  if (!PixelsHoldAlpha() || !rows_) return 0;
  const std::uint8_t* row = rows_;
  if (rowReader_) {
    if (placementOn) {
      x += offsetX;
      if (x < 0 || x >= width || currentRow < 0 || currentRow >= height) return 0;
    }
  } else {
    int y = StreamedMemoryRow();
    if (placementOn) {
      x += offsetX;
      y += offsetY;
    }
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    row = MemoryRow(y);
  }
  // The alpha byte is neither byte 0 nor byte 2, so the exchange of those
  // two in rows read from a file does not move it.
  const std::size_t bpp = static_cast<std::size_t>(blockBits_ / 8);
  return row[static_cast<std::size_t>(x) * bpp + 3];
}

void RasterImage::PixelsInRow(int first, int count, PackedColour* colours,
                              std::uint8_t* alphas) const {
  const bool plainRow = rowReader_ && rows_ && !placementOn && !isCmyk &&
                        (blockBits_ == 24 || blockBits_ == 32) && first >= 0 &&
                        count <= width - first;
  if (!plainRow) {
    for (int i = 0; i < count; ++i) {
      colours[i] = PixelInRow(first + i);
      if (alphas) alphas[i] = AlphaInRow(first + i);
    }
    return;
  }
  const std::size_t bpp = static_cast<std::size_t>(blockBits_ / 8);
  const bool withAlpha = PixelsHoldAlpha();
  const std::uint8_t* p = rows_ + static_cast<std::size_t>(first) * bpp;
  for (int i = 0; i < count; ++i, p += bpp) {
    // ReadStreamed's colour: the first three bytes, exchanged back when the
    // reader delivers red first.
    colours[i] = rowsRedFirst_ ? PackRgb(p[0], p[1], p[2]) : PackRgb(p[2], p[1], p[0]);
    if (alphas) alphas[i] = withAlpha ? p[3] : 0;
  }
}

void RasterImage::IndicesInRow(int first, int count, int* indices) const {
  if (rowReader_ && rows_ && !placementOn && blockBits_ == 8 && first >= 0 &&
      count <= width - first) {
    for (int i = 0; i < count; ++i) indices[i] = rows_[first + i];
    return;
  }
  for (int i = 0; i < count; ++i) indices[i] = IndexInRow(first + i);
}

PackedColour RasterImage::PixelClampedInRow(int x) const {
  x = std::clamp(x, 0, std::max(width - 1, 0));
  if (rowReader_) return ReadStreamed(x);
  return PixelClamped(x, StreamedMemoryRow());
}

const std::uint8_t* RasterImage::StreamedRowData() const {
  if (placementOn || !rows_) return nullptr;
  if (rowReader_) return (currentRow >= 0 && currentRow < height) ? rows_ : nullptr;
  const int memoryRow = StreamedMemoryRow();
  return (memoryRow >= 0 && memoryRow < block_.height()) ? MemoryRow(memoryRow) : nullptr;
}

void RasterImage::SetPixelInRow(int x, PackedColour value) {
  if (rowReader_ || block_.height() == 1) {
    WritePacked(rows_, x, rowsRedFirst_ ? SwapBytes0And2(value) : value);
  } else {
    SetPixel(x, StreamedMemoryRow(), value);
  }
}

// ---- Neighbour averages ----------------------------------------------------------

void RasterImage::SmoothHorizontally(int x, int y) {
  int left = x > 0 ? x - 1 : x;
  int right = x < width - 1 ? x + 1 : x;
  SetPixel(x, y, AverageBytes(PixelAt(left, y), PixelAt(right, y)));
}

PackedColour RasterImage::AverageOfColumns(int x1, int x2, int y) const {
  return AverageBytes(PixelAt(std::max(x1, 0), y), PixelAt(std::min(x2, width - 1), y));
}

void RasterImage::SmoothVertically(int x, int y) {
  int up = std::max(y - 1, 0);
  int down = std::min(y + 1, height - 1);
  SetPixel(x, y, AverageBytes(PixelAt(x, up), PixelAt(x, down)));
}

PackedColour RasterImage::AverageOfRows(int y1, int y2, int x) const {
  return AverageBytes(PixelAt(x, std::max(y1, 0)), PixelAt(x, std::min(y2, height - 1)));
}

void RasterImage::SmoothCurrentRow(int x) {
  int left = x > 0 ? x - 1 : x;
  int right = x < width - 1 ? x + 1 : x;
  SetPixelInRow(x, AverageBytes(PixelClampedInRow(left), PixelClampedInRow(right)));
}

PackedColour RasterImage::AverageInCurrentRow(int x1, int x2) const {
  return AverageBytes(PixelClampedInRow(std::max(x1, 0)), PixelClampedInRow(std::min(x2, width - 1)));
}

std::string RasterImage::DisplayName(const std::string& name, std::size_t limit) {
  if (name.size() < limit) return name;
  for (std::size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    if (name.size() - slash < limit) return "..." + name.substr(slash);
  }
  std::size_t last = name.rfind('/');
  return "..." + (last == std::string::npos ? name : name.substr(last));
}

}  // namespace vexa::image
