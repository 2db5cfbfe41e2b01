// SPDX-License-Identifier: GPL-3.0-or-later
// vexa-cli info: what the readers see in a picture file, and optionally the
// picture itself written out unchanged, so a reader can be checked by eye or
// with any TIFF tool.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "image/format_plugins.h"
#include "image/output_tiff.h"
#include "image/process_record.h"
#include "image/raster_image.h"
#include "platform/messages.h"

namespace vexa::cli {
namespace {

constexpr int kErrorProcessingFile = 155;  // "Cannot Proceed, Error Processing File!\n\n%s"
constexpr int kErrorCaption = 74;          // "ERROR!"
constexpr int kCannotCreateOutput = 154;   // "Unable to create output image %s!"
constexpr double kDumpResolution = 72.0;

const char* KindName(image::FileType type) {
  switch (type) {
    case image::FileType::kTiff: return "TIFF";
    case image::FileType::kGif: return "GIF";
    case image::FileType::kPcx: return "PCX";
    case image::FileType::kBmp: return "BMP";
    case image::FileType::kTarga: return "Targa";
    case image::FileType::kPng: return "PNG";
    case image::FileType::kJpeg: return "JPEG";
    default: return "unrecognised";
  }
}

// A number after " KEY=" (or at the start) in a record, as the readers find
// keys: the first place the text matches.
std::optional<double> RecordNumber(const std::string& record, const std::string& key) {
  for (std::size_t at = record.find(key); at != std::string::npos; at = record.find(key, at + 1)) {
    if (at > 0 && record[at - 1] != ' ') continue;
    const char* start = record.c_str() + at + key.size();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end != start) return value;
  }
  return std::nullopt;
}

// What a record says beyond the line screen: which writer made it and the
// job figures the utilities do not read back (boost, views, resampling).
void PrintRecordSummary(const std::string& record) {
  const std::string tag = record.substr(0, record.find(':'));
  const char* kind = tag == "FINAL"          ? "final output"
                     : tag == "VIEW"         ? "view file of a 3D job, not yet interlaced"
                     : tag == "ADJ"          ? "output whose line screen was adjusted"
                     : tag == "PREVIEW FILE" ? "preview picture, without processing values"
                     : tag == "PRINT TEST"   ? "line screen test"
                                             : "unrecognised";
  std::printf("record kind: %s\n", kind);
  if (tag != "FINAL" && tag != "VIEW" && tag != "ADJ") return;
  // A final 3D output counts its views as its images.
  if (auto images = RecordNumber(record, "IMAGES=")) std::printf("images or views: %g\n", *images);
  if (auto boost = RecordNumber(record, "BOOST=")) std::printf("boost: %g\n", *boost);
  if (auto resample = RecordNumber(record, "RESAMPLE=")) {
    const bool metric = RecordNumber(record, "LPCM=").has_value();
    std::printf("resampled: %g pixels per %s\n", *resample, metric ? "cm" : "inch");
  }
}

// Exchanges the rows of a locked picture end for end, one row of memory aside.
void FlipRows(const image::RasterImage& picture) {
  const image::PixelBlock& block = picture.block();
  const std::size_t stride = block.rowStride();
  std::vector<std::uint8_t> spare(stride);
  for (std::int64_t top = 0, bottom = block.height() - 1; top < bottom; ++top, --bottom) {
    std::uint8_t* a = block.rows() + stride * static_cast<std::size_t>(top);
    std::uint8_t* b = block.rows() + stride * static_cast<std::size_t>(bottom);
    std::memcpy(spare.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, spare.data(), stride);
  }
}

// Writes the block top row first: the plug-ins hand pictures over bottom-up,
// the writers take the first memory row as the top of the file. The picture
// is turned over on the way.
int Dump(platform::Platform& platform, image::FormatPlugins& plugins, const image::RasterImage& picture,
         const std::string& out) {
  const image::PixelBlock& block = picture.block();
  const std::size_t stride = block.rowStride();
  const int height = block.height();
  std::string error;
  if (block.bitCount() == 32 && !picture.isCmyk) {
    // RGB with alpha: the plug-in writer would call four bytes CMYK.
    image::OutputFormat format;
    format.bits = 32;
    format.width = block.width();
    format.height = height;
    format.xResolution = format.yResolution = kDumpResolution;
    format.rgbAlpha = true;
    image::OutputTiff writer;
    if (writer.Open(out, format) == 0) {
      for (int y = 0; y < height; ++y) {
        std::memcpy(writer.image().rows(), block.rows() + stride * static_cast<std::size_t>(height - 1 - y), stride);
        if (writer.WriteRow() != 0) break;
      }
      if (writer.Close() == 0) return kExitOk;
    }
    error = writer.lastError();
  } else {
    auto library = plugins.Library(image::FileType::kTiff);
    if (!library) return kExitFailed;
    if (library->writeTiffFile()) {
      // The writer takes memory row 0 as the top row: turn the picture over
      // in place rather than copy it, as a picture can fill most of memory.
      FlipRows(picture);
      if (library->writeTiffFile()(out.c_str(), block.data(), kDumpResolution, kDumpResolution, 0,
                                   "Vexa 5.0", "") != 0) {
        return kExitOk;
      }
    }
  }
  platform::ShowMessage(platform, platform::Owner{}, kCannotCreateOutput, kErrorCaption,
                        platform::kErrorOk, error.empty() ? out : out + " (" + error + ")");
  return kExitFailed;
}

int RunInfo(const Context& context, const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--help") {
    std::puts("usage: vexa-cli info FILE [--dump OUT.tif]\n"
              "Shows what the format readers see in FILE; --dump writes the picture as read,\n"
              "top row first, as a TIFF.");
    return kExitOk;
  }
  ArgumentReader reader(args);
  std::string file, dump;
  while (!reader.Done()) {
    if (reader.Flag("--dump")) {
      if (!reader.Value(dump)) return Usage("info FILE [--dump OUT.tif]");
    } else if (!reader.Positional(file)) {
      return Usage("info FILE [--dump OUT.tif]");
    }
  }
  if (file.empty()) return Usage("info FILE [--dump OUT.tif]");

  platform::ConsolePlatform platform(platform::ConsolePolicy{});
  image::FormatPlugins plugins(platform, ProgramFolderOf(context));
  image::RasterImage picture;
  picture.fileName = file;
  if (picture.LoadPicture(plugins) != 0) {
    platform::ShowMessage(platform, platform::Owner{}, kErrorProcessingFile, kErrorCaption,
                          platform::kErrorOk, file);
    return kExitFailed;
  }
  picture.Lock();
  const image::PixelBlock& block = picture.block();
  std::printf("file: %s\n", file.c_str());
  std::printf("kind: %s\n", KindName(picture.fileType));
  std::printf("size: %d x %d pixels\n", picture.width, picture.height);
  std::printf("bits per pixel: %d\n", block.bitCount());
  if (block.bitCount() <= 8) {
    std::printf("colour: palette of %u entries\n", block.coloursUsed());
  } else if (picture.isCmyk) {
    std::printf("colour: CMYK\n");
  } else {
    std::printf("colour: RGB%s\n", picture.hasExtraChannel ? " with alpha" : "");
  }
  if (picture.fileType == image::FileType::kTiff) {
    std::string record;
    if (image::ReadRecordText(file, record) == 0 && !record.empty()) {
      std::printf("record: %s\n", record.c_str());
      PrintRecordSummary(record);
      image::RasterImage facts;
      if (image::ReadRecord(file, true, false, facts) == 0) {
        std::printf("line screen: %g lpi\n", facts.recordLineScreen);
        std::printf("printed size: %g x %g inch\n", facts.recordWidth, facts.recordHeight);
      }
    }
  }
  if (!dump.empty()) return Dump(platform, plugins, picture, dump);
  return kExitOk;
}

const CommandRegistration kInfo("info", RunInfo);

}  // namespace
}  // namespace vexa::cli
