// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/png/png_row_reader.h"

#include <png.h>

#include <array>
#include <cstdio>

#include "base/regular_file.h"

namespace vexa::image {
namespace {

constexpr png_uint_32 kMaxSide = 65535;

// libpng ends a fatal error with a longjmp, so its text is kept in a plain
// buffer: nothing that allocates or throws may run on the way out.
struct ErrorText {
  char text[256] = {};
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<ErrorText*>(png_get_error_ptr(png));
  if (sink && sink->text[0] == '\0') {
    std::snprintf(sink->text, sizeof sink->text, "%s", message ? message : "libpng error");
  }
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// png_struct and png_info, created and destroyed together.
class PngReadHandle {
 public:
  explicit PngReadHandle(ErrorText* sink)
      : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, sink, OnPngError, OnPngWarning)) {
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngReadHandle() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }
  PngReadHandle(const PngReadHandle&) = delete;
  PngReadHandle& operator=(const PngReadHandle&) = delete;

  explicit operator bool() const { return png_ && info_; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// How the file's pixels become bitmap pixels; the PNG plug-in decides the same
// way, and a streamed input must read exactly as a loaded one.
enum class Output { kPalette, kGrey, kRgb, kRgba };

// What the chunks before the pixel data say and how rows will come out of
// libpng. Plain values only: the wrapper that fills it may be left by longjmp.
struct Setup {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colourType = 0;
  int interlace = 0;
  Output output = Output::kRgb;
  int outBits = 0;
  bool paletteMissing = false;
  std::size_t paletteSize = 0;
  std::array<std::uint32_t, 256> palette{};
  // As libpng reports them once the transformations are set.
  std::size_t libraryRowBytes = 0;
  int channels = 0;
  int depth = 0;
};

void ChoosePlan(Setup& s, bool transparency) {
  switch (s.colourType) {
    case PNG_COLOR_TYPE_PALETTE:
      if (transparency) {
        s.output = Output::kRgba;
        s.outBits = 32;
      } else {
        s.output = Output::kPalette;
        s.outBits = s.bitDepth == 1 ? 1 : s.bitDepth <= 4 ? 4 : 8;
      }
      return;
    case PNG_COLOR_TYPE_GRAY:
      s.output = transparency ? Output::kRgba : Output::kGrey;
      s.outBits = transparency ? 32 : 8;
      return;
    case PNG_COLOR_TYPE_RGB:
      s.output = transparency ? Output::kRgba : Output::kRgb;
      s.outBits = transparency ? 32 : 24;
      return;
    default:  // grey + alpha, RGBA
      s.output = Output::kRgba;
      s.outBits = 32;
      return;
  }
}

// Reads the chunks before the pixel data and sets libpng up to deliver rows
// in the bitmap layout. Only plain values live in this frame: libpng may
// longjmp out of any call in it.
bool ReadHeaderAndSetUp(png_structp png, png_infop info, std::FILE* file, Setup& s) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_init_io(png, file);
  png_read_info(png, info);
  png_get_IHDR(png, info, &s.width, &s.height, &s.bitDepth, &s.colourType, &s.interlace, nullptr,
               nullptr);
  if (s.interlace != PNG_INTERLACE_NONE) return true;  // refused by the caller
  ChoosePlan(s, png_get_valid(png, info, PNG_INFO_tRNS) != 0);
  switch (s.output) {
    case Output::kPalette: {
      png_colorp entries = nullptr;
      int count = 0;
      if (!png_get_PLTE(png, info, &entries, &count)) {
        s.paletteMissing = true;
        return true;
      }
      s.paletteSize = std::size_t{1} << s.outBits;
      for (int i = 0; i < count && static_cast<std::size_t>(i) < s.paletteSize; ++i) {
        s.palette[static_cast<std::size_t>(i)] = (std::uint32_t{entries[i].red} << 16) |
                                                 (std::uint32_t{entries[i].green} << 8) |
                                                 entries[i].blue;
      }
      break;
    }
    case Output::kGrey:
      s.paletteSize = 256;
      for (std::uint32_t level = 0; level < 256; ++level) s.palette[level] = level * 0x010101u;
      if (s.bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
      break;
    case Output::kRgb:
      png_set_bgr(png);
      break;
    case Output::kRgba:
      png_set_expand(png);  // palette to RGB, low grey depths to 8, tRNS to alpha
      if (s.colourType == PNG_COLOR_TYPE_GRAY || s.colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
      }
      png_set_bgr(png);
      break;
  }
  if (s.bitDepth == 16) png_set_scale_16(png);
  png_read_update_info(png, info);
  s.libraryRowBytes = png_get_rowbytes(png, info);
  s.channels = png_get_channels(png, info);
  s.depth = png_get_bit_depth(png, info);
  return true;
}

// One row of libpng's output into `row` (libraryRowBytes). Plain values only,
// as above.
bool ReadLibraryRow(png_structp png, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_row(png, row, nullptr);
  return true;
}

// The chunks after the pixel data: checks the CRC of the last data chunk and
// that the file ends properly, as the whole-picture read does.
bool ReadTrailer(png_structp png) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_end(png, nullptr);
  return true;
}

// Widens a row of 2-bit indexes to 4-bit nibbles.
void WidenTwoBitRow(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x) {
    const unsigned index = (in[x / 4] >> (6 - 2 * (x % 4))) & 3u;
    out[x / 2] = (x % 2) ? static_cast<std::uint8_t>(out[x / 2] | index)
                         : static_cast<std::uint8_t>(index << 4);
  }
}

std::size_t BitsToBytes(std::uint64_t bits) {
  return static_cast<std::size_t>((bits + 7) / 8);
}

}  // namespace

struct PngRowReader::State {
  // Declared before the handles that use them, so they outlive them.
  ErrorText libraryError;
  vexa::UniqueFile file;
  PngReadHandle handle{&libraryError};

  Setup setup;
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> libraryRow;  // skipped rows, and 2-bit rows before widening
  std::size_t rowBytes = 0;
  int nextRow = 0;  // the row libpng delivers next
  int lastRow = -1;
  bool broken = false;
  std::string error;

  bool Fail(const std::string& what) {
    broken = true;
    error = what;
    if (libraryError.text[0] != '\0') error += std::string(": ") + libraryError.text;
    return false;
  }
};

PngRowReader::PngRowReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
PngRowReader::~PngRowReader() = default;

std::unique_ptr<PngRowReader> PngRowReader::Open(const std::string& path, std::string& error) {
  auto state = std::make_unique<State>();
  // Only a regular file: a named pipe would block fopen() for ever.
  std::string why;
  state->file = OpenRegularFileStream(path, &why);
  if (!state->file) {
    error = "cannot open " + path + ": " + why;
    return nullptr;
  }
  return Finish(std::move(state), error);
}

std::unique_ptr<PngRowReader> PngRowReader::OpenMemory(std::span<const std::uint8_t> bytes,
                                                       std::string& error) {
  auto state = std::make_unique<State>();
  state->file = OpenMemoryStream(bytes, &error);
  if (!state->file) return nullptr;
  return Finish(std::move(state), error);
}

std::unique_ptr<PngRowReader> PngRowReader::Finish(std::unique_ptr<State> state,
                                                   std::string& error) {
  error.clear();
  State& s = *state;
  if (!s.handle) {
    error = "libpng could not start";
    return nullptr;
  }
  Setup& u = s.setup;
  if (!ReadHeaderAndSetUp(s.handle.png(), s.handle.info(), s.file.get(), u)) {
    s.Fail("cannot read the PNG header");
    error = s.error;
    return nullptr;
  }
  if (u.interlace != PNG_INTERLACE_NONE) {
    error = "interlaced PNG: its rows exist only once every pass is read";
    return nullptr;
  }
  if (u.paletteMissing) {
    error = "palette PNG without a palette";
    return nullptr;
  }
  // libpng must deliver exactly the row ReadRow converts.
  const int libraryBits = u.output == Output::kPalette ? u.bitDepth : u.outBits;
  const int expectedChannels = u.output == Output::kRgba ? 4 : u.output == Output::kRgb ? 3 : 1;
  if (u.width == 0 || u.height == 0 || u.width > kMaxSide || u.height > kMaxSide ||
      u.channels != expectedChannels ||
      u.depth != (u.output == Output::kPalette ? u.bitDepth : 8) ||
      u.libraryRowBytes != BitsToBytes(std::uint64_t{u.width} * libraryBits)) {
    error = "unexpected row layout from libpng";
    return nullptr;
  }
  s.palette.assign(u.palette.begin(),
                   u.palette.begin() + static_cast<std::ptrdiff_t>(u.paletteSize));
  s.rowBytes = BitsToBytes(std::uint64_t{u.width} * static_cast<std::uint64_t>(u.outBits));
  s.libraryRow.resize(u.libraryRowBytes);
  return std::unique_ptr<PngRowReader>(new PngRowReader(std::move(state)));
}

int PngRowReader::width() const {
  return static_cast<int>(state_->setup.width);
}
int PngRowReader::height() const {
  return static_cast<int>(state_->setup.height);
}
int PngRowReader::bitsPerPixel() const {
  return state_->setup.outBits;
}
bool PngRowReader::hasAlpha() const {
  return state_->setup.output == Output::kRgba;
}
const std::vector<std::uint32_t>& PngRowReader::palette() const {
  return state_->palette;
}
std::size_t PngRowReader::rowBytes() const {
  return state_->rowBytes;
}
const std::string& PngRowReader::error() const {
  return state_->error;
}

bool PngRowReader::ReadRow(int row, std::uint8_t* out) {
  State& s = *state_;
  if (s.broken || row < 0 || row >= height() || row <= s.lastRow) return false;
  s.lastRow = row;
  png_structp png = s.handle.png();
  for (; s.nextRow < row; ++s.nextRow) {
    if (!ReadLibraryRow(png, s.libraryRow.data())) {
      return s.Fail("cannot read row " + std::to_string(s.nextRow));
    }
  }
  const bool widen = s.setup.output == Output::kPalette && s.setup.bitDepth == 2;
  if (!ReadLibraryRow(png, widen ? s.libraryRow.data() : out)) {
    return s.Fail("cannot read row " + std::to_string(row));
  }
  ++s.nextRow;
  if (widen) WidenTwoBitRow(s.libraryRow.data(), out, s.setup.width);
  // A whole-picture read refuses a file whose end is damaged; a streamed job
  // must fail on the same file, and the last row is where that shows.
  if (row == height() - 1 && !ReadTrailer(png)) {
    return s.Fail("damaged end of file after row " + std::to_string(row));
  }
  return true;
}

}  // namespace vexa::image
