// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/jpg/jpeg_decoder.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

#include "plugins/common/packed_dib.h"

namespace vexa::plugins {
namespace {

// A real progressive file has about ten scans; thousands of tiny scans are a
// known way to make a small file take minutes.
constexpr int kMaxScans = 1000;
// Working memory libjpeg may take besides the bitmap (the coefficients of a
// progressive picture are held whole).
constexpr long kMaxDecoderMemory = 2000L << 20;

struct ErrorManager {
  jpeg_error_mgr base;  // first, so libjpeg's pointer is ours too
  std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Set once jpeg_start_decompress has returned: a multi-scan file has been
// read whole by then, a single-scan one is read while rows are asked for.
struct DecodeStage {
  bool readingRows = false;
};

// Warnings that mean pixels were made up because data is missing end the
// decode; the rest (stray bytes between markers and the like) do not. The
// end of the file while rows are read is harmless by itself (only the end
// marker is missing): entropy data that runs short also warns JWRN_HIT_MARKER.
void OnJpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  const int code = cinfo->err->msg_code;
  const auto* stage = static_cast<const DecodeStage*>(cinfo->client_data);
  const bool endTolerated = stage && stage->readingRows;
  if ((code == JWRN_JPEG_EOF && !endTolerated) || code == JWRN_HIT_MARKER ||
      code == JWRN_MUST_RESYNC) {
    OnJpegError(cinfo);
  }
}

void OnJpegOutput(j_common_ptr) {}

void OnJpegProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    OnJpegError(cinfo);
  }
}

// Everything that must be released however decoding ends. It lives in the
// caller's frame, outside the setjmp frame, so a longjmp never skips its
// destructor.
struct JpegSession {
  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};
  jpeg_progress_mgr progress{};
  bool created = false;
  DecodeStage stage;
  std::uint8_t* block = nullptr;
  JpegFacts facts;

  JpegSession() = default;
  ~JpegSession() {
    if (created) jpeg_destroy_decompress(&cinfo);
    std::free(block);
  }
  JpegSession(const JpegSession&) = delete;
  JpegSession& operator=(const JpegSession&) = delete;
};

// Only plain values live in this frame: libjpeg may longjmp out of any call.
bool Run(JpegSession& s, std::FILE* file, bool decode) {
  s.cinfo.err = jpeg_std_error(&s.errors.base);
  s.errors.base.error_exit = OnJpegError;
  s.errors.base.emit_message = OnJpegMessage;
  s.errors.base.output_message = OnJpegOutput;
  if (setjmp(s.errors.jump)) return false;
  jpeg_create_decompress(&s.cinfo);
  s.created = true;
  s.cinfo.client_data = &s.stage;
  s.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  s.progress.progress_monitor = OnJpegProgress;
  s.cinfo.progress = &s.progress;
  jpeg_stdio_src(&s.cinfo, file);
  if (jpeg_read_header(&s.cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (s.cinfo.data_precision != 8) return false;  // 12-bit needs another libjpeg build
  if (s.cinfo.image_width == 0 || s.cinfo.image_height == 0 || s.cinfo.image_width > kMaxSide ||
      s.cinfo.image_height > kMaxSide) {
    return false;
  }
  int bits = 0;
  switch (s.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
      s.cinfo.out_color_space = JCS_GRAYSCALE;
      bits = 8;
      break;
    case JCS_YCbCr:
    case JCS_RGB:
      s.cinfo.out_color_space = JCS_EXT_BGR;
      bits = 24;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      s.cinfo.out_color_space = JCS_CMYK;
      bits = 32;
      break;
    default:
      return false;
  }
  s.facts.width = static_cast<std::int32_t>(s.cinfo.image_width);
  s.facts.height = static_cast<std::int32_t>(s.cinfo.image_height);
  s.facts.bitCount = static_cast<std::uint16_t>(bits);
  s.facts.cmyk = bits == 32;
  if (!decode) return true;

  jpeg_start_decompress(&s.cinfo);
  s.stage.readingRows = true;
  const JDIMENSION width = s.cinfo.output_width;
  const JDIMENSION height = s.cinfo.output_height;
  if (width != s.cinfo.image_width || height != s.cinfo.image_height ||
      s.cinfo.output_components * 8 != bits) {
    return false;
  }
  std::uint32_t ramp[256];
  GreyRamp(8, ramp);
  // Every 8 × 8 block of every scan costs at least a bit: 512 pixels a byte.
  if (!FitsInFile(width, height, FileBytes(file), 1024)) return false;
  s.block = AllocatePackedDib(width, height, bits,
                              std::span<const std::uint32_t>(ramp, bits == 8 ? 256 : 0));
  if (!s.block) return false;
  const bool inverted = s.cinfo.saw_Adobe_marker;
  while (s.cinfo.output_scanline < height) {
    JSAMPROW row = DibRow(s.block, static_cast<int>(height - 1 - s.cinfo.output_scanline));
    if (jpeg_read_scanlines(&s.cinfo, &row, 1) != 1) return false;
    if (bits == 32) {
      // libjpeg gives C, M, Y, K; the bitmap holds Y, M, C, K.
      for (JDIMENSION x = 0; x < width; ++x) {
        JSAMPLE* p = row + 4 * x;
        JSAMPLE cyan = p[0];
        p[0] = p[2];
        p[2] = cyan;
        if (inverted) {
          for (int i = 0; i < 4; ++i) p[i] = static_cast<JSAMPLE>(255 - p[i]);
        }
      }
    }
  }
  jpeg_finish_decompress(&s.cinfo);
  return true;
}

}  // namespace

bool ReadJpegFacts(std::FILE* file, JpegFacts& facts) {
  if (!file) return false;
  JpegSession session;
  if (!Run(session, file, false)) return false;
  facts = session.facts;
  return true;
}

std::uint8_t* DecodeJpeg(std::FILE* file) {
  if (!file) return nullptr;
  JpegSession session;
  if (!Run(session, file, true)) return nullptr;
  std::uint8_t* block = session.block;
  session.block = nullptr;
  return block;
}

}  // namespace vexa::plugins
