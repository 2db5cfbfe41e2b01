// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/adjust_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/replacement_file.h"
#include "image/process_record.h"
#include "image/raster_image.h"
#include "platform/messages.h"

namespace vexa::image {
namespace {

// Centimetres per inch, used to scale the recorded line screen when metric units meet a line
// screen given in inches.
constexpr double kCmPerInch = 2.54;
// TIFF tag numbers for XResolution, YResolution and Artist, and the ASCII and RATIONAL field
// types; a RATIONAL is two 32-bit unsigned integers, numerator first.
constexpr std::uint16_t kTagXResolution = 282;
constexpr std::uint16_t kTagYResolution = 283;
constexpr std::uint16_t kTagArtist = 315;
constexpr std::uint16_t kTypeAscii = 2;
constexpr std::uint16_t kTypeRational = 5;
constexpr std::size_t kRecordBuffer = 1024;     // the old record is parsed from at most 1023 bytes
constexpr double kRationalLimit = 268435456.0;  // 2^28


// pread may return fewer bytes than asked, so this loops and retries on EINTR; a zero return at
// end of file fails without setting errno.
bool ReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t got = ::pread(fd, p, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    offset += static_cast<std::uint64_t>(got);
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// A zero-byte write sets errno to EIO, so WithReason always has a reason to show.
bool WriteAt(int fd, std::uint64_t offset, const void* buffer, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t put = ::pwrite(fd, p, size, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return false;
    }
    p += put;
    offset += static_cast<std::uint64_t>(put);
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// Copies in 1 MiB chunks at equal offsets, so the copy matches the original byte for byte up to
// `size`.
bool CopyContents(int from, int to, std::uint64_t size) {
  std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
  for (std::uint64_t at = 0; at < size;) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - at));
    if (!ReadAt(from, at, buffer.data(), chunk)) {
      if (errno == 0) errno = EIO;  // the file shrank under us
      return false;
    }
    if (!WriteAt(to, at, buffer.data(), chunk)) return false;
    at += chunk;
  }
  return true;
}

// Little-endian readers only; PlanEdit accepts nothing but "II" files, so these always match the
// file's byte order.
std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// One directory entry, with where its value lives in the file.
struct Entry {
  std::uint16_t type = 0;
  // The element count: bytes for ASCII, value pairs for RATIONAL.
  std::uint32_t count = 0;
  std::uint64_t valueAt = 0;  // the value itself, or the 4-byte field holding a short one
};

// The places the edit touches, found before anything is written.
struct EditPlan {
  // File offsets where each 8-byte rational is overwritten.
  std::uint64_t xResolutionAt = 0;
  std::uint64_t yResolutionAt = 0;
  std::uint64_t artistAt = 0;
  // Length of the Artist value including its NUL; the new record is fitted to exactly this many
  // bytes, so nothing else in the file moves.
  std::uint32_t artistCount = 0;
};

// Finds the three entries in the first directory of a little-endian classic
// TIFF. Big-endian ("MM") and BigTIFF files are refused rather than edited
// with the wrong byte order or entry size. Every value must lie inside the file.
bool PlanEdit(int fd, std::uint64_t fileSize, EditPlan& plan) {
  std::array<std::uint8_t, 8> header{};
  if (fileSize < header.size() || !ReadAt(fd, 0, header.data(), header.size())) return false;
  // "II" followed by 42 identifies a little-endian classic TIFF.
  if (header[0] != 'I' || header[1] != 'I' || Le16(&header[2]) != 42) return false;
  const std::uint64_t directory = Le32(&header[4]);
  std::array<std::uint8_t, 2> countBytes{};
  if (directory + 2 > fileSize || !ReadAt(fd, directory, countBytes.data(), 2)) return false;
  const std::uint16_t entries = Le16(countBytes.data());
  // Each entry is 12 bytes. For example, 10 entries at offset 8 need the file to reach 8 + 2 + 120
  // = 130 bytes.
  if (entries < 1 || directory + 2 + 12ull * entries > fileSize) return false;
  std::vector<std::uint8_t> table(12u * entries);
  if (!ReadAt(fd, directory + 2, table.data(), table.size())) return false;

  // The first entry with the tag wins; later duplicates are ignored.
  const auto find = [&](std::uint16_t tag, Entry& entry) {
    for (std::uint16_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = table.data() + 12u * i;
      if (Le16(e) != tag) continue;
      entry.type = Le16(e + 2);
      entry.count = Le32(e + 4);
      // The value field follows the 2-byte tag, the 2-byte type and the 4-byte count.
      const std::uint64_t fieldAt = directory + 2 + 12ull * i + 8;
      // TIFF keeps values of up to four bytes in the entry itself.
      const std::uint64_t bytes = entry.type == kTypeRational ? 8ull * entry.count : entry.count;
      entry.valueAt = bytes <= 4 ? fieldAt : Le32(e + 8);
      return true;
    }
    return false;
  };
  Entry x, y, artist;
  if (!find(kTagXResolution, x) || !find(kTagYResolution, y) || !find(kTagArtist, artist)) {
    return false;
  }
  for (const Entry* r : {&x, &y}) {
    if (r->type != kTypeRational || r->count < 1 || r->valueAt + 8 > fileSize) return false;
  }
  // count ≥ 1 leaves room for the NUL that FitRecordToField always places last.
  if (artist.type != kTypeAscii || artist.count < 1 || artist.valueAt + artist.count > fileSize) {
    return false;
  }
  plan.xResolutionAt = x.valueAt;
  plan.yResolutionAt = y.valueAt;
  plan.artistAt = artist.valueAt;
  plan.artistCount = artist.count;
  return true;
}

// Reads the number that follows the first occurrence of `key`. A missing key, no digits, or a
// value outside int all give 0.
int FindInt(const char* text, const char* key) {
  const char* at = std::strstr(text, key);
  if (!at) return 0;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(at + std::strlen(key), &end, 10);
  if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return 0;
  return static_cast<int>(value);
}

// A missing key or a non-finite value gives 0.
double FindDouble(const char* text, const char* key) {
  const char* at = std::strstr(text, key);
  if (!at) return 0;
  const double value = std::strtod(at + std::strlen(key), nullptr);
  return std::isfinite(value) ? value : 0;
}

// "cm" when the first blank, 'c' or 'i' after X's key is a 'c'.
const char* UnitWordAfterX(const char* text) {
  const char* at = std::strstr(text, "X=");
  if (!at) return "in";
  for (; *at; ++at) {
    if (*at == 'c') return "cm";
    if (*at == ' ' || *at == 'i') return "in";
  }
  return "in";
}

// Reads the current errno, so it must run before any call that could change errno.
std::string WithReason(const std::string& path) {
  return path + " (" + std::strerror(errno) + ")";
}

}  // namespace

// Returns 1 after showing a message and leaves `source` untouched; returns 0 once every field is
// filled from the file's record.
int LoadAdjustSource(platform::Platform& platform, platform::Owner owner, const std::string& path,
                     const AdjustUnits& units, AdjustSource& source) {
  RasterImage facts;
  const bool usable = ReadRecord(path, true, units.metricUnits, facts) == 0;
  double lineScreen = facts.recordLineScreen;
  if (units.metricUnits && units.lineScreenInInches) lineScreen *= kCmPerInch;
  // Every later number divides by the line screen. A missing resolution tag
  // is left for the edit itself to find and report.
  if (!usable || !(lineScreen > 0) || !std::isfinite(lineScreen)) {
    platform::ShowMessage(platform, owner, kAdjustNoRecordId, kAdjustErrorCaptionId,
                          platform::kErrorOk);
    return 1;
  }
  source.path = path;
  source.width = facts.recordWidth;
  source.height = facts.recordHeight;
  source.lineScreen = lineScreen;
  source.xResolution = facts.recordXResolution;
  source.yResolution = facts.recordYResolution;
  return 0;
}

// k is old ÷ new. A line screen going from 60 to 75 gives k = 0.8, so 10 × 8 becomes 8 × 6.4.
AdjustedSize AdjustedSizeFor(const AdjustSource& source, double newLineScreen) {
  const double k = source.lineScreen / newLineScreen;
  return {source.width * k, source.height * k};
}

// Zero shows as an empty string. %g keeps six significant digits, so 1234567 shows as
// "1.23457e+06".
std::string ShownNumber(double value) {
  if (value == 0) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::optional<Rational> EncodeRational(double value) {
  if (!std::isfinite(value) || value < 0) return std::nullopt;
  double v = value;
  double d = 1;
  // Both values grow by powers of eight until either reaches 2^28. For 300, seven steps give
  // 629145600 ÷ 2097152. The denominator stops at 8^10 = 2^30 at most, so it fits in 32 bits.
  while (v < kRationalLimit && d < kRationalLimit) {
    v *= 8;
    d *= 8;
  }
  const double numerator = std::trunc(v + 0.5);
  // Only values of 2^28 or more skip the loop. With d = 1, a value that rounds above UINT32_MAX is
  // refused.
  if (numerator > static_cast<double>(UINT32_MAX)) return std::nullopt;
  return Rational{static_cast<std::uint32_t>(numerator), static_cast<std::uint32_t>(d)};
}

std::string AdjustedRecord(std::string_view oldRecord, double ratio) {
  // Filled with zeros and given at most 1023 bytes, so the strstr and strto* calls always find a
  // terminating NUL.
  std::array<char, kRecordBuffer> text{};
  const std::size_t length = std::min(oldRecord.size(), text.size() - 1);
  std::memcpy(text.data(), oldRecord.data(), length);
  ProcessRecord record;
  record.variant = RecordVariant::kAdjusted;
  record.images = FindInt(text.data(), "IMAGES=");
  record.boost = FindInt(text.data(), "BOOST=");
  // ratio is new ÷ old line screen. With ratio 1.25, LPI 60 becomes 75 and X 10 becomes 8,
  // matching AdjustedSizeFor.
  record.linesPerInch = FindDouble(text.data(), "LPI=") * ratio;
  record.actualWidth = FindDouble(text.data(), "X=") / ratio;
  record.actualHeight = FindDouble(text.data(), "Y=") / ratio;
  record.unitWord = UnitWordAfterX(text.data());
  return ComposeRecord(record);
}

// Keeps count − 1 characters and pads with NULs to exactly count bytes. Count 5 turns "LPI=75"
// into "LPI=" plus NUL; count 0 gives an empty string.
std::string FitRecordToField(const std::string& record, std::size_t count) {
  std::string field = record.substr(0, count > 0 ? count - 1 : 0);
  field.resize(count, '\0');
  return field;
}

AdjustOutcome AdjustFile(platform::Platform& platform, platform::Owner owner,
                         const AdjustSource& source, double newLineScreen) {
  // An unusable line screen is declined without asking the user; kFailed comes only from a failed
  // rewrite.
  if (!(newLineScreen > 0) || !std::isfinite(newLineScreen)) return AdjustOutcome::kDeclined;
  if (platform::ShowMessage(platform, owner, kAdjustQuestionId, kAdjustWarningCaptionId,
                            platform::kExclamationYesNo) != platform::Button::kYes) {
    return AdjustOutcome::kDeclined;
  }
  const double ratio = newLineScreen / source.lineScreen;
  return RewriteAdjustedFile(platform, owner, source, ratio) == 0 ? AdjustOutcome::kAdjusted
                                                                  : AdjustOutcome::kFailed;
}

int RewriteAdjustedFile(platform::Platform& platform, platform::Owner owner,
                        const AdjustSource& source, double ratio) {
  // Both helpers show a message and return 1; only openError carries the path and reason.
  const auto openError = [&](const std::string& text) {
    platform::ShowMessage(platform, owner, kAdjustOpenErrorId, kAdjustOpenCaptionId,
                          platform::kErrorOk, text);
    return 1;
  };
  const auto tagsError = [&] {
    platform::ShowMessage(platform, owner, kAdjustTagsErrorId, kAdjustTagsCaptionId,
                          platform::kErrorOk);
    return 1;
  };

  // The edit is made on a copy that takes the file's place (the file a link
  // points at, never the link) with the file's permissions, and only once
  // complete and on the disk. What is not a regular file, or may not be
  // changed, is refused here.
  ReplacementFile copy;
  if (!copy.Open(source.path)) return openError(source.path + " (" + copy.error() + ")");
  const std::string& target = copy.target();
  UniqueFd original(::open(target.c_str(), O_RDWR | O_CLOEXEC));
  if (!original) return openError(WithReason(source.path));
  struct stat status {};
  if (::fstat(original.get(), &status) != 0) return openError(WithReason(source.path));
  if (!S_ISREG(status.st_mode)) {
    errno = EINVAL;
    return openError(WithReason(source.path));
  }
  // This size is both the length copied and the bound that PlanEdit checks every offset against.
  const std::uint64_t size = static_cast<std::uint64_t>(status.st_size);

  EditPlan plan;
  if (!PlanEdit(original.get(), size, plan)) return tagsError();
  // The new resolution is the old one times the ratio, so 300 × 1.25 gives 375.
  const std::optional<Rational> x = EncodeRational(ratio * source.xResolution);
  const std::optional<Rational> y = EncodeRational(ratio * source.yResolution);
  if (!x || !y) return tagsError();

  std::array<char, kRecordBuffer> oldText{};
  if (!ReadAt(original.get(), plan.artistAt, oldText.data(),
              std::min<std::size_t>(plan.artistCount, oldText.size() - 1))) {
    return tagsError();
  }
  // Exactly artistCount bytes, so the new record fills the old value's place.
  const std::string field =
      FitRecordToField(AdjustedRecord(oldText.data(), ratio), plan.artistCount);

  std::array<std::uint8_t, 8> xBytes{}, yBytes{};
  PutLe32(&xBytes[0], x->numerator);
  PutLe32(&xBytes[4], x->denominator);
  PutLe32(&yBytes[0], y->numerator);
  PutLe32(&yBytes[4], y->denominator);

  const int fd = copy.fd();
  // Cleared so that a read ending early, which leaves errno alone, is reported as EIO by
  // CopyContents.
  errno = 0;
  // The whole original is copied first, because the copy would overwrite any patch made before it;
  // then the three values are written over their old bytes in the copy.
  const bool written = CopyContents(original.get(), fd, size) &&
                       WriteAt(fd, plan.xResolutionAt, xBytes.data(), xBytes.size()) &&
                       WriteAt(fd, plan.yResolutionAt, yBytes.data(), yBytes.size()) &&
                       WriteAt(fd, plan.artistAt, field.data(), field.size());
  if (!written) return openError(WithReason(source.path));
  // The original is closed before the copy takes its place.
  original.Reset();
  if (!copy.Commit()) return openError(source.path + " (" + copy.error() + ")");
  return 0;
}

}  // namespace vexa::image
