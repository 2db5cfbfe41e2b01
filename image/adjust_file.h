// SPDX-License-Identifier: GPL-3.0-or-later
// Adjust File: makes an output file print for a lens of another pitch by
// rewriting its resolution tags and its processing record; the pixels stay
// as they are, so the same picture prints at a new size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vexa::image {

/// Catalogue ids of the command and its messages.
inline constexpr int kAdjustFilterId = 198;          ///< "All Files" / "TIFF Files  (*.tif)"
inline constexpr int kAdjustNoRecordId = 199;        ///< "This file cannot be processed..."
inline constexpr int kAdjustErrorCaptionId = 200;    ///< "Adjust Error!"
inline constexpr int kAdjustWarningCaptionId = 100;  ///< "Warning!"
inline constexpr int kAdjustQuestionId = 101;        ///< "This procedure will modify the file..."
inline constexpr int kAdjustOpenCaptionId = 102;     ///< "Open Error!"
inline constexpr int kAdjustOpenErrorId = 103;       ///< "Unable to open file file %s!"
inline constexpr int kAdjustTagsCaptionId = 104;     ///< "Error!"
inline constexpr int kAdjustTagsErrorId = 105;  ///< "Cannot process file!\nUnable to locate..."

/// How the dialog shows its numbers.
struct AdjustUnits {
  bool metricUnits = false;         ///< widths and heights in cm
  bool lineScreenInInches = false;  ///< with metric units, the line screen still per inch
};

/// What the "From File" column shows, read from the file's record.
struct AdjustSource {
  std::string path;
  double width = 0;        ///< inches, or cm with metric units
  double height = 0;       ///< same unit
  double lineScreen = 0;   ///< lines per inch, or per cm when shown so
  double xResolution = 0;  ///< pixels per inch, as the file says
  double yResolution = 0;
};

/// Reads the record of `path` (values required) into `source`. A file
/// without a usable record, or one whose line screen is not a positive
/// number: message 199 / 200 (error icon), result 1. Result 0 otherwise.
int LoadAdjustSource(platform::Platform& platform, platform::Owner owner, const std::string& path,
                     const AdjustUnits& units, AdjustSource& source);

/// The "Adjust to" size for a line screen typed in the dialog's unit: the
/// From-File size × (From-File line screen ÷ `newLineScreen`).
struct AdjustedSize {
  double width = 0;
  double height = 0;
};
AdjustedSize AdjustedSizeFor(const AdjustSource& source, double newLineScreen);

/// How a dialog shows a number: "%g", and nothing at all for zero.
std::string ShownNumber(double value);

/// A resolution stored as a TIFF RATIONAL.
struct Rational {
  std::uint32_t numerator = 0;
  std::uint32_t denominator = 1;
};

/// The encoding: from v/1, numerator and denominator are multiplied by 8
/// while both stay below 2^28, then the numerator is rounded (300 becomes
/// 629145600 / 2097152). nullopt for a value that is not finite, is
/// negative, or does not fit 32 bits.
std::optional<Rational> EncodeRational(double value);

/// The record of an adjusted file, from the old record text and the ratio
/// r = new line screen ÷ old: "ADJ: IMAGES=%d BOOST=%d LPI=%g X=%g%s Y=%g%s"
/// with LPI × r, X ÷ r, Y ÷ r and "cm" or "in" as X's unit said.
std::string AdjustedRecord(std::string_view oldRecord, double ratio);

/// The old record's bytes replaced for a field of `count` bytes: the new
/// text NUL-padded, or cut so that its last byte is still the terminating
/// NUL TIFF strings need. Always exactly `count` bytes.
std::string FitRecordToField(const std::string& record, std::size_t count);

/// What became of the OK button.
enum class AdjustOutcome {
  kAdjusted,  ///< the file now carries the new resolutions and record
  kDeclined,  ///< No to the question: nothing done, the dialog stays open
  kFailed,    ///< reported; the file is as it was
};

/// The OK button of the "Adjust File" dialog: asks 101 / 100 (Yes/No) and on
/// Yes rewrites the file (RewriteAdjustedFile) for `newLineScreen`, typed in
/// the dialog's unit. A line screen that is not a positive number declines
/// without asking.
AdjustOutcome AdjustFile(platform::Platform& platform, platform::Owner owner,
                         const AdjustSource& source, double newLineScreen);

/// The file work of Adjust File, without the question, for ratio `ratio`
/// (new ÷ old line screen): XResolution and YResolution become `ratio` × the
/// source's, and the Artist record is rewritten at its place with its old
/// length. Only little-endian classic TIFF files are edited; big-endian and
/// BigTIFF files, a missing or malformed XResolution, YResolution or Artist
/// entry, or a resolution that does not fit a RATIONAL: message 105 / 104.
/// A file that cannot be opened for reading and writing, or a failure while
/// writing: message 103 / 102 with the path (and the system's reason).
/// The edit is made on a copy beside the file that replaces it only when
/// completely written and synced, so every failure leaves the file
/// byte-identical. Result 0, or 1 after the message.
int RewriteAdjustedFile(platform::Platform& platform, platform::Owner owner,
                        const AdjustSource& source, double ratio);

}  // namespace vexa::image
