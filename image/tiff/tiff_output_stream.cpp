// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/tiff/tiff_output_stream.h"

#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vexa::image {

namespace {

// The largest offset a classic TIFF can hold.
constexpr std::uint64_t kClassicLimit = 0xFFFFFFFFull;
// Header, directory entries, resolutions, colour map (at most 1.5 KiB) and
// the offsets libtiff aligns to: generously more than any of our files has.
constexpr std::uint64_t kTagHeadroom = 64 * 1024;
// libtiff's LZW clears its table after 4096 − 258 new codes.
constexpr std::uint64_t kCodesPerClear = 3838;

struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

bool NeedsBigTiff(std::uint64_t width, std::uint64_t height, int bits, bool lzw,
                  std::uint32_t rowsPerStrip, std::uint64_t textBytes) {
  if (bits <= 0 || rowsPerStrip == 0) return false;
  // Any side beyond 2^32 cannot be a TIFF at all; the caller's size check
  // says so. Below that these products stay far inside 64 bits.
  const std::uint64_t rowBytes = (width * static_cast<std::uint64_t>(bits) + 7) / 8;
  const std::uint64_t data = rowBytes * height;
  const std::uint64_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
  std::uint64_t stored = data;
  if (lzw) stored = data + data / 2 + (data / kCodesPerClear) * 2 + data / 1024 + strips * 8;
  const std::uint64_t total = stored + strips * 8 + kTagHeadroom + textBytes;
  return total > kClassicLimit;
}

struct TiffOutputStream::Procs {
  static TiffOutputStream& Of(thandle_t handle) { return *static_cast<TiffOutputStream*>(handle); }

  static void Remember(TiffOutputStream& s, int error) {
    if (s.systemError_ == 0) s.systemError_ = error;
  }

  static tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size) {
    TiffOutputStream& s = Of(handle);
    auto* p = static_cast<char*>(buffer);
    tmsize_t done = 0;
    while (done < size) {
      const ssize_t got = ::read(s.fd_, p + done, static_cast<std::size_t>(size - done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  static tmsize_t Write(thandle_t handle, void* buffer, tmsize_t size) {
    TiffOutputStream& s = Of(handle);
    const auto* p = static_cast<const char*>(buffer);
    tmsize_t done = 0;
    while (done < size) {
      const ssize_t put = ::write(s.fd_, p + done, static_cast<std::size_t>(size - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        // A short write is followed by the failing one that says why.
        Remember(s, put < 0 ? errno : EIO);
        return -1;
      }
      done += put;
    }
    return done;
  }

  static toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    TiffOutputStream& s = Of(handle);
    const off_t at = ::lseek(s.fd_, static_cast<off_t>(offset), whence);
    if (at < 0) {
      Remember(s, errno);
      return static_cast<toff_t>(-1);
    }
    return static_cast<toff_t>(at);
  }

  // The descriptor belongs to the caller, who still has to sync and link it.
  static int Close(thandle_t) { return 0; }

  static toff_t Size(thandle_t handle) {
    struct stat st {};
    if (::fstat(Of(handle).fd_, &st) != 0) return 0;
    return static_cast<toff_t>(st.st_size);
  }

  static int Map(thandle_t, void**, toff_t*) { return 0; }
  static void Unmap(thandle_t, void*, toff_t) {}

  static int KeepError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto& s = *static_cast<TiffOutputStream*>(user);
    if (s.libraryError_.empty()) {
      char text[512];
      std::vsnprintf(text, sizeof text, format, args);
      s.libraryError_ = module && *module ? std::string(module) + ": " + text : std::string(text);
    }
    return 1;  // handled: libtiff's default handler would print to stderr
  }

  static int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
};

TiffOutputStream::~TiffOutputStream() {
  Abandon();
}

TIFF* TiffOutputStream::Open(int fd, const std::string& name, bool bigTiff) {
  Abandon();
  ClearErrors();
  fd_ = fd;
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) {
    libraryError_ = "out of memory";
    return nullptr;
  }
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Procs::KeepError, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Procs::IgnoreWarning, nullptr);
  // "m": no memory mapping, which a file being written cannot use anyway.
  tif_ = TIFFClientOpenExt(name.c_str(), bigTiff ? "w8m" : "wm", this, Procs::Read, Procs::Write,
                           Procs::Seek, Procs::Close, Procs::Size, Procs::Map, Procs::Unmap,
                           options.get());
  return tif_;
}

bool TiffOutputStream::Close() {
  if (!tif_) return false;
  const bool flushed = TIFFFlush(tif_) != 0;
  TIFFClose(tif_);
  tif_ = nullptr;
  return flushed && !HasFailed();
}

void TiffOutputStream::Abandon() {
  if (tif_) TIFFClose(tif_);
  tif_ = nullptr;
}

void TiffOutputStream::ClearErrors() {
  systemError_ = 0;
  libraryError_.clear();
}

std::string TiffOutputStream::Describe(const std::string& what) const {
  std::string text = what;
  if (!libraryError_.empty()) text += ": " + libraryError_;
  if (systemError_ != 0) {
    text += libraryError_.empty() ? ": " : " (";
    text += std::strerror(systemError_);
    if (!libraryError_.empty()) text += ")";
  }
  return text;
}

}  // namespace vexa::image
