// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/jpeg/jpeg_row_reader.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>
#include <sys/stat.h>

#include "base/regular_file.h"

namespace vexa::image {
namespace {

// The limits and the tolerance for damaged data below are the JPEG plug-in's:
// a file the plug-in refuses must fail when streamed too, and the other way
// round.
constexpr JDIMENSION kMaxSide = 65535;
// A real progressive file has about ten scans; thousands of tiny scans are a
// known way to make a small file take minutes.
constexpr int kMaxScans = 1000;
// Working memory libjpeg may take (the coefficients of a progressive picture
// are held whole).
constexpr long kMaxDecoderMemory = 2000L << 20;
// Every 8 × 8 block of every scan costs at least a bit: a picture claiming
// more than 1024 pixels a byte of its file is lying. Small pictures pass.
constexpr std::uint64_t kPixelsPerByte = 1024;
constexpr std::uint64_t kAlwaysPlausible = 1u << 20;

// libjpeg ends a fatal error with a longjmp, so everything the handlers touch
// is plain: the message lands in a fixed buffer.
struct ErrorManager {
  jpeg_error_mgr base;  // first, so libjpeg's pointer is ours too
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX] = {};
  // Set once jpeg_start_decompress has returned: the end of the file while
  // rows are read only means the end marker is missing.
  bool readingRows = false;
};

ErrorManager& ErrorsOf(j_common_ptr cinfo) {
  return *reinterpret_cast<ErrorManager*>(cinfo->err);
}

[[noreturn]] void Abandon(j_common_ptr cinfo) {
  ErrorManager& errors = ErrorsOf(cinfo);
  if (errors.text[0] == '\0') cinfo->err->format_message(cinfo, errors.text);
  std::longjmp(errors.jump, 1);
}

// Warnings that mean pixels were made up because data is missing end the
// decode; the rest (stray bytes between markers and the like) do not. Entropy
// data that runs short warns JWRN_HIT_MARKER, which ends it.
void OnJpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  const int code = cinfo->err->msg_code;
  if ((code == JWRN_JPEG_EOF && !ErrorsOf(cinfo).readingRows) || code == JWRN_HIT_MARKER ||
      code == JWRN_MUST_RESYNC) {
    Abandon(cinfo);
  }
}

void OnJpegOutput(j_common_ptr) {}

void OnJpegProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    ErrorManager& errors = ErrorsOf(cinfo);
    std::snprintf(errors.text, sizeof errors.text, "more than %d scans", kMaxScans);
    std::longjmp(errors.jump, 1);
  }
}

std::uint64_t FileBytes(std::FILE* file) {
  struct stat st {};
  if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

// What the header says and how rows come out. Plain values only: the function
// that fills it may be left by longjmp.
struct Setup {
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  int bits = 0;
  bool inverted = false;  // Adobe's marker: CMYK values stored inverted
  bool multiScan = false;
  bool refused = false;  // a JPEG, but not one the plug-in reads
};

}  // namespace

struct JpegRowReader::State {
  // Declared before the decompressor that uses them, so they outlive it.
  vexa::UniqueFile file;
  ErrorManager errors{};
  jpeg_progress_mgr progress{};
  jpeg_decompress_struct cinfo{};
  bool created = false;

  Setup setup;
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> skipped;  // rows decoded and dropped
  std::size_t rowBytes = 0;
  bool started = false;
  int lastRow = -1;
  bool broken = false;
  std::string error;

  State() = default;
  ~State() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  bool Fail(const std::string& what) {
    broken = true;
    error = what;
    if (errors.text[0] != '\0') error += std::string(": ") + errors.text;
    return false;
  }
};

namespace {

// Creates the decompressor and reads the markers before the first scan. Only
// plain values live in this frame: libjpeg may longjmp out of any call in it.
bool ReadHeader(JpegRowReader::State& s) {
  s.cinfo.err = jpeg_std_error(&s.errors.base);
  s.errors.base.error_exit = Abandon;
  s.errors.base.emit_message = OnJpegMessage;
  s.errors.base.output_message = OnJpegOutput;
  if (setjmp(s.errors.jump)) return false;
  jpeg_create_decompress(&s.cinfo);
  s.created = true;
  s.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  s.progress.progress_monitor = OnJpegProgress;
  s.cinfo.progress = &s.progress;
  jpeg_stdio_src(&s.cinfo, s.file.get());
  Setup& u = s.setup;
  if (jpeg_read_header(&s.cinfo, TRUE) != JPEG_HEADER_OK || s.cinfo.data_precision != 8) {
    u.refused = true;  // 12-bit needs another libjpeg build
    return true;
  }
  switch (s.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
      s.cinfo.out_color_space = JCS_GRAYSCALE;
      u.bits = 8;
      break;
    case JCS_YCbCr:
    case JCS_RGB:
      s.cinfo.out_color_space = JCS_EXT_BGR;
      u.bits = 24;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      s.cinfo.out_color_space = JCS_CMYK;
      u.bits = 32;
      break;
    default:
      u.refused = true;
      return true;
  }
  u.width = s.cinfo.image_width;
  u.height = s.cinfo.image_height;
  u.inverted = s.cinfo.saw_Adobe_marker;
  u.multiScan = jpeg_has_multiple_scans(&s.cinfo);
  return true;
}

// Starts decoding: a multi-scan file is read whole here. Plain values only.
bool Start(JpegRowReader::State& s) {
  if (setjmp(s.errors.jump)) return false;
  jpeg_start_decompress(&s.cinfo);
  s.errors.readingRows = true;
  return s.cinfo.output_width == s.setup.width && s.cinfo.output_height == s.setup.height &&
         s.cinfo.output_components * 8 == s.setup.bits;
}

// The next row of libjpeg's output into `row`. Plain values only.
bool ReadScanline(JpegRowReader::State& s, JSAMPROW row) {
  if (setjmp(s.errors.jump)) return false;
  return jpeg_read_scanlines(&s.cinfo, &row, 1) == 1;
}

// Reads to the end marker, as the whole-picture decode does.
bool FinishDecompress(JpegRowReader::State& s) {
  if (setjmp(s.errors.jump)) return false;
  jpeg_finish_decompress(&s.cinfo);
  return true;
}

}  // namespace

JpegRowReader::JpegRowReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
JpegRowReader::~JpegRowReader() = default;

std::unique_ptr<JpegRowReader> JpegRowReader::Open(const std::string& path, std::string& error) {
  auto state = std::make_unique<State>();
  std::string why;
  state->file = OpenRegularFileStream(path, &why);
  if (!state->file) {
    error = "cannot open " + path + ": " + why;
    return nullptr;
  }
  return Finish(std::move(state), error);
}

std::unique_ptr<JpegRowReader> JpegRowReader::OpenMemory(std::span<const std::uint8_t> bytes,
                                                         std::string& error) {
  auto state = std::make_unique<State>();
  state->file = OpenMemoryStream(bytes, &error);
  if (!state->file) return nullptr;
  return Finish(std::move(state), error);
}

std::unique_ptr<JpegRowReader> JpegRowReader::Finish(std::unique_ptr<State> state,
                                                     std::string& error) {
  error.clear();
  State& s = *state;
  if (!ReadHeader(s)) {
    s.Fail("cannot read the JPEG header");
    error = s.error;
    return nullptr;
  }
  const Setup& u = s.setup;
  if (u.refused) {
    error = "a JPEG of a kind that is not read (12-bit, lossless or an unknown colour space)";
    return nullptr;
  }
  if (u.width == 0 || u.height == 0 || u.width > kMaxSide || u.height > kMaxSide) {
    error = "JPEG size out of range";
    return nullptr;
  }
  const std::uint64_t pixels = std::uint64_t{u.width} * u.height;
  const std::uint64_t fileBytes = FileBytes(s.file.get());
  if (fileBytes != 0 && pixels > kAlwaysPlausible && pixels / kPixelsPerByte > fileBytes) {
    error = "JPEG header claims a picture larger than its file can hold";
    return nullptr;
  }
  s.rowBytes = static_cast<std::size_t>(u.width) * static_cast<std::size_t>(u.bits / 8);
  if (u.bits == 8) {
    s.palette.resize(256);
    for (std::uint32_t level = 0; level < 256; ++level) s.palette[level] = level * 0x010101u;
  }
  return std::unique_ptr<JpegRowReader>(new JpegRowReader(std::move(state)));
}

int JpegRowReader::width() const {
  return static_cast<int>(state_->setup.width);
}
int JpegRowReader::height() const {
  return static_cast<int>(state_->setup.height);
}
int JpegRowReader::bitsPerPixel() const {
  return state_->setup.bits;
}
bool JpegRowReader::isCmyk() const {
  return state_->setup.bits == 32;
}
const std::vector<std::uint32_t>& JpegRowReader::palette() const {
  return state_->palette;
}
std::size_t JpegRowReader::rowBytes() const {
  return state_->rowBytes;
}
bool JpegRowReader::buffersWholePicture() const {
  return state_->setup.multiScan;
}
const std::string& JpegRowReader::error() const {
  return state_->error;
}

bool JpegRowReader::ReadRow(int row, std::uint8_t* out) {
  State& s = *state_;
  if (s.broken || row < 0 || row >= height() || row <= s.lastRow) return false;
  s.lastRow = row;
  // Started at the first row rather than on opening, so that a caller that
  // only asks what the file is never has a progressive file read whole.
  if (!s.started) {
    s.started = true;
    if (!Start(s)) return s.Fail("cannot start decoding");
  }
  while (static_cast<int>(s.cinfo.output_scanline) < row) {
    s.skipped.resize(s.rowBytes);
    if (!ReadScanline(s, s.skipped.data())) {
      return s.Fail("cannot read row " + std::to_string(s.cinfo.output_scanline));
    }
  }
  if (!ReadScanline(s, out)) return s.Fail("cannot read row " + std::to_string(row));
  if (s.setup.bits == 32) {
    // libjpeg gives C, M, Y, K; the bitmap holds Y, M, C, K.
    for (JDIMENSION x = 0; x < s.setup.width; ++x) {
      std::uint8_t* p = out + 4 * static_cast<std::size_t>(x);
      const std::uint8_t cyan = p[0];
      p[0] = p[2];
      p[2] = cyan;
      if (s.setup.inverted) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(255 - p[i]);
      }
    }
  }
  // A whole-picture decode refuses a file whose end is damaged; a streamed job
  // must fail on the same file, and the last row is where that shows.
  if (row == height() - 1 && !FinishDecompress(s)) {
    return s.Fail("damaged end of file after row " + std::to_string(row));
  }
  return true;
}

}  // namespace vexa::image
