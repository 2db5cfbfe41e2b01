// SPDX-License-Identifier: GPL-3.0-or-later
// RasterImage: the one image object. It is a row of the image list (a file
// name and its header facts), a whole picture in memory, a one-row-at-a-time
// reader of a TIFF or PNG file, and the owner of a layer's mask and depth images and
// of an animation object's frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/file_type.h"
#include "image/packed_colour.h"
#include "image/pixel_block.h"

namespace vexa::image {

class FormatPlugins;
class RowReader;

/// The longest file name a row keeps, in bytes.
inline constexpr std::size_t kMaxFileName = 511;

class RasterImage {
 public:
  /// `fillColour` is what reads outside a placed picture return, and the
  /// colour of a separator entry: the separator colour of the live settings.
  explicit RasterImage(PackedColour fillColour);
  RasterImage() : RasterImage(0x7F7F7F) {}
  ~RasterImage();
  RasterImage(RasterImage&&) noexcept;
  RasterImage& operator=(RasterImage&&) noexcept;
  RasterImage(const RasterImage&) = delete;
  RasterImage& operator=(const RasterImage&) = delete;

  // ---- Storage and lifecycle ------------------------------------------------

  /// A blank top-down picture in memory; 1- and 4-bit pictures get the fixed
  /// palettes (1-bit: white, black). Result 0, or 1 with `failed` set.
  int Create(int width, int height, int bits);
  /// The same with a palette of packed colours (red low) for 1 to 8 bits.
  int Create(int width, int height, int bits, const std::vector<PackedColour>& palette);

  /// Brackets pixel access: sets the row pointers from the block's own header.
  void Lock();
  void Unlock();
  bool Locked() const { return rows_ != nullptr; }

  /// Frees the pixel block, the streamed file and its row buffer.
  void FreeBuffers();
  /// FreeBuffers, and back to a row with only a name and its settings.
  void Release();
  /// Release of the mask and depth images, every frame, then this object.
  void ReleaseTree();

  /// Bytes the picture needs in memory: bits × width × rows ÷ 8, rows being
  /// the height, or 1 for the streamed footprint of an input OpenStream reads
  /// by rows (TIFF, non-interlaced PNG). Reads the header first when it is
  /// not known yet.
  std::uint64_t MemoryFootprint(FormatPlugins& plugins, bool streamed);

  /// Decides `fileType` from the name; an unrecognised one sets `failed`.
  FileType DecideFileType();

  /// Reads size and depth through the plug-in (nothing when a block exists).
  /// Result 0, or 1 with `failed` set and the facts cleared.
  int ReadHeader(FormatPlugins& plugins);
  /// Reads the header, then the whole picture (bottom-up) through the plug-in.
  int LoadPicture(FormatPlugins& plugins);

  /// Opens the picture for row reading: a TIFF file or a non-interlaced PNG
  /// one row at a time, anything else (an interlaced PNG too) loaded whole
  /// and locked. Result 0, or 1 with `failed` set.
  int OpenStream(FormatPlugins& plugins);
  /// Moves the stream to top-down row `row` (mask and depth images too).
  /// A stream read by rows never reads backwards: a row at or below the
  /// current one reads nothing. Result 0, or 1 with `failed` set on a read
  /// error.
  int AdvanceToRow(int row);
  /// Rows come from the file one at a time (not from a whole picture).
  bool Streaming() const { return rowReader_ != nullptr; }

  // ---- Pixel accessors on memory rows (no bounds checks) -------------------

  PackedColour PixelAt(int x, int y) const;
  /// With `placementOn` the offsets apply and reads outside give `fillColour`.
  PackedColour PixelAtPlaced(int x, int y) const;
  /// The colour and the alpha byte after the three colour bytes of an RGB
  /// pixel with an extra channel; alpha 0 for pixels without one: palette
  /// pixels, CMYK pixels (a CMYK picture has no alpha) and pixels of a block
  /// too shallow to hold the byte its header promised.
  PackedColour PixelAndAlphaAt(int x, int y, std::uint8_t& alpha) const;
  PackedColour PixelClamped(int x, int y) const;
  /// The raw palette index of a 1-, 4- or 8-bit pixel.
  int IndexAt(int x, int y) const;
  void SetPixel(int x, int y, PackedColour value);
  void CopyRow(int to, int from);
  void CopyColumn(int to, int from);

  // ---- Accessors on the streamed row (`currentRow`) -------------------------

  PackedColour PixelInRow(int x) const;
  int IndexInRow(int x) const;
  PackedColour PixelClampedInRow(int x) const;
  /// The alpha byte of column x of the streamed row (as PixelAndAlphaAt);
  /// 0 for pixels without one and outside the placed picture.
  std::uint8_t AlphaInRow(int x) const;
  /// PixelInRow, and AlphaInRow into `alphas` when it is not null, for the
  /// columns first .. first + count − 1 in one pass: the same values, without
  /// a call per pixel where the row is a file's plain colour row.
  void PixelsInRow(int first, int count, PackedColour* colours, std::uint8_t* alphas) const;
  /// IndexInRow for the columns first .. first + count − 1.
  void IndicesInRow(int first, int count, int* indices) const;
  void SetPixelInRow(int x, PackedColour value);
  /// The bytes of the streamed row, for engines that copy whole pixels; null
  /// while placement applies or the row lies outside the picture (then the
  /// accessors above give the fill colour).
  const std::uint8_t* StreamedRowData() const;
  /// Whether rows read from the file (StreamedRowData, rows()) hold 24- or
  /// 32-bit pixels with bytes 0 and 2 exchanged: red or cyan first, as the
  /// file stores them. The accessors above put them back in place.
  bool StreamsRedFirst() const { return rowsRedFirst_; }

  // ---- Neighbour averages (for the in-between strips enhancement creates) ---

  void SmoothHorizontally(int x, int y);
  PackedColour AverageOfColumns(int x1, int x2, int y) const;
  void SmoothVertically(int x, int y);
  PackedColour AverageOfRows(int y1, int y2, int x) const;
  void SmoothCurrentRow(int x);
  PackedColour AverageInCurrentRow(int x1, int x2) const;

  /// The name cut for a field of `limit` characters: the whole name when
  /// shorter, else "..." and the longest tail from a "/" that fits.
  static std::string DisplayName(const std::string& name, std::size_t limit);

  /// The pixel block (empty when none); rows() and rowStride() need a lock.
  const PixelBlock& block() const { return block_; }
  std::uint8_t* rows() const { return rows_; }
  std::size_t rowStride() const { return rowStride_; }
  /// The palette of a locked 1-8 bit picture, as packed colours.
  PackedColour PaletteEntry(int index) const;

  // ---- Fields -----------------------------------------------------------------
  std::string fileName;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t aspectPermille = 0;  ///< height × 1000 ÷ width
  std::uint32_t bitsPerPixel = 0;
  std::uint32_t failed = 0;  ///< sticky until Release
  FileType fileType = FileType::kTiff;
  std::uint32_t isCmyk = 0;
  std::uint32_t bytesPerPixel = 0;
  std::uint32_t hasExtraChannel = 0;  ///< an alpha byte follows the colour bytes (RGB only)

  std::int32_t cropLeft = 0, cropRightLimit = 0, cropTop = 0, cropBottomLimit = 0, innerWidth = 0;

  double recordLineScreen = 0;  ///< read back from the processing record
  double recordWidth = 0, recordHeight = 0;
  double recordXResolution = 0, recordYResolution = 0;

  std::unique_ptr<RasterImage> maskImage;
  std::unique_ptr<RasterImage> depthImage;
  std::vector<RasterImage> children;  ///< frames of an animation object

  std::int32_t currentRow = -1;
  std::int32_t placedWidth = 0, placedHeight = 0;
  std::int32_t offsetX = 0, offsetY = 0, rowOffset = 0;
  std::uint32_t placementOn = 0;
  PackedColour fillColour;
  std::uint32_t fromProject = 0;  ///< the layer settings came from a project file

  // Layer settings of a 3D job; zero means not decided yet.
  std::uint32_t transparencyMode = 0;  ///< 1 mask file, 2 alpha channel, 3 key colour
  std::uint32_t variableTransparency = 0;
  std::uint32_t colourVariation = 0;
  std::uint32_t invertTransparency = 0;
  PackedColour keyColour = 0;
  std::uint32_t depthMode = 0;  ///< 1 fixed depth, 2 depth map
  std::int32_t depth = 0;       ///< tenths of a percent: 0 rear plane, 1000 front plane
  std::uint32_t depthEdited = 0;
  std::int32_t depthLow = 0, depthHigh = 0;
  std::uint32_t zeroLock = 0;
  std::uint32_t scaledDepth = 0;
  std::int32_t scaledBack = 0, scaledForward = 0;

 private:
  /// Whether pixels of the block carry an alpha byte (always at byte 3).
  bool PixelsHoldAlpha() const;
  PackedColour ReadPacked(const std::uint8_t* row, int x) const;
  int ReadIndex(const std::uint8_t* row, int x) const;
  void WritePacked(std::uint8_t* row, int x, PackedColour value);
  std::uint8_t* MemoryRow(int y) const { return rows_ + static_cast<std::size_t>(y) * rowStride_; }
  /// The memory row the whole-picture streamed accessors read, or -1 outside.
  int StreamedMemoryRow() const;
  /// Pixel x of the row the reader delivered, in the packed layout.
  PackedColour ReadStreamed(int x) const;
  void ClearFacts();

  PixelBlock block_;
  std::uint8_t* rows_ = nullptr;
  std::uint8_t* palette_ = nullptr;
  std::size_t rowStride_ = 0;
  int blockBits_ = 0;
  std::unique_ptr<RowReader> rowReader_;
  bool rowsRedFirst_ = false;  // the reader delivers bytes 0 and 2 exchanged
  int heldRow_ = -1;           // the file row the streamed row buffer holds
};

}  // namespace vexa::image
