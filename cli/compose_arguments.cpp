// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/compose_arguments.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>

#include "core/job_geometry.h"
#include "resources/text_services.h"

namespace vexa::cli {
namespace {

// Text resource numbers of the names given to separator and animation-object rows; AppendRow cuts
// the loaded text to image::kMaxFileName.
constexpr int kSeparatorRowText = 204;  // "*** New 3D Image ***"
constexpr int kAnimationRowText = 205;  // "/// 3D Animation Object ... ///"

// These values are copied as they are into layer.transparencyMode by ApplyPending, so they are the
// stored numbers.
enum Transparency : std::uint32_t { kNone = 0, kMask = 1, kAlpha = 2, kKey = 3 };

// The layer flags read since the last file; they go to the next one.
struct PendingLayer {
  // Set by Layer to the first flag of the pending layer, so Empty() is false from the first layer
  // flag until AddFile resets the struct.
  std::string first;  // the first flag given, for messages
  // Tenths of a percent from DepthFromPercent, 0 .. 1000.
  std::optional<std::int32_t> depth;
  std::optional<double> parallax;  // in the job's unit; a depth once the travels are known
  bool zeroLock = false;
  bool depthMap = false;
  // Both ends are in tenths of a percent, e.g. "20:80" is stored as (200, 800).
  std::optional<std::pair<std::int32_t, std::int32_t>> scaled;  // back, forward
  std::uint32_t transparency = kNone;
  // Copied to the layer only when transparency is kKey.
  image::PackedColour keyColour = 0;
  bool variation = false;
  bool variable = false;
  bool invert = false;

  // Every per-layer flag passes through Layer, which sets first, so this tells whether any layer
  // flag is waiting for a file.
  bool Empty() const { return first.empty(); }
  // variation, variable and invert count as transparency, so the back layer refuses them too,
  // before ApplyPending would report a missing --key, --mask or --alpha.
  bool AnyTransparency() const { return transparency != kNone || variation || variable || invert; }
};

// The whole text must parse: "12.5" gives 12.5, while "50%" is refused because strtod stops at
// '%', and infinities and NaN fail isfinite.
bool ReadPercent(const std::string& text, double& percent) {
  if (text.empty()) return false;
  char* end = nullptr;
  percent = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(percent) && percent >= 0 && percent <= 100;
}

// Two hex digits starting at `at`; ReadKeyColour has already checked them, so "FF" gives 255.
std::uint32_t HexByte(const std::string& text, std::size_t at) {
  return static_cast<std::uint32_t>(std::strtoul(text.substr(at, 2).c_str(), nullptr, 16));
}

// RRGGBB for an RGB layer, C,M,Y,K (each 0 .. 255) for a CMYK one, packed
// as every pixel accessor returns it.
bool ReadKeyColour(const std::string& text, image::PackedColour& colour) {
  // Six hex digits, with the first pair in the low byte: "FF8000" packs to 0x0080FF.
  if (text.size() == 6 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
    colour = HexByte(text, 0) | HexByte(text, 2) << 8 | HexByte(text, 4) << 16;
    return true;
  }
  // Otherwise exactly four comma-separated items, each 1 to 3 decimal digits and at most 255.
  std::stringstream in(text);
  std::string item;
  std::uint32_t inks[4] = {};
  int count = 0;
  while (std::getline(in, item, ',')) {
    // The count == 4 test refuses a fifth item before inks[4] would be written.
    if (count == 4 || item.empty() || item.size() > 3 ||
        item.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    inks[count] = static_cast<std::uint32_t>(std::strtoul(item.c_str(), nullptr, 10));
    if (inks[count++] > 255) return false;
  }
  // getline drops an empty item after a final comma, so "1,2,3,4," would count four; the back()
  // test refuses it, and count is tested first so empty text never reaches back().
  if (count != 4 || text.back() == ',') return false;
  // Cyan, magenta, yellow, black as typed; stored yellow low, black high.
  colour = inks[3] << 24 | inks[0] << 16 | inks[1] << 8 | inks[2];
  return true;
}

// Reads compose's arguments once, left to right, writing straight into the caller's settings and
// job; after a failure both are left half filled.
class ComposeReader {
 public:
  ComposeReader(const std::vector<std::string>& args, core::ProcessSettings& settings,
                ComposeJob& out)
      : reader_(args), settings_(settings), out_(out) {}

  // Flags are read first, then the whole job is checked, then the depths from --parallax are
  // placed, and only then is the 3D bit added to the product mode.
  std::string Read() {
    settings_.productMode = core::TwoDimensionalMode(settings_.productMode);
    // Every false return from ReadOne comes through Fail, so the loop ends at the first error.
    while (!reader_.Done() && error_.empty()) {
      if (!ReadOne()) break;
    }
    if (!error_.empty()) return error_;
    // A layer flag that no file followed.
    if (!pending_.Empty()) return pending_.first + " must come before the file it applies to";
    if (inObject_) return "--anim needs its --end-anim";
    // With rows present and no layer counted, the last scene flag was --new-image, because
    // NewImage resets the count and --anim counts as a layer.
    if (layersInImage_ == 0) {
      return out_.rows.empty() ? "no layer given" : "--new-image must be followed by a layer";
    }
    if (out_.job.output.empty() && out_.saveProject.empty())
      return "-o or --save-project is needed";
    // Parallaxes are placed last because --forward and --rear may come after the layers that use
    // them.
    if (std::string problem = PlaceByParallax(); !problem.empty()) return problem;
    settings_.productMode |= core::kMode3D;
    settings_.verticalInterlace = 1;  // 3D outputs always interlace columns
    // A line screen typed per inch by a metric user is stored per cm; a
    // saved one is stored already.
    if (lineScreenTyped_) {
      settings_.lineScreen = settings_.lineScreenY =
          core::StoredLineScreen(settings_, settings_.lineScreen);
    }
    return {};
  }

 private:
  // Keeps the message and returns false, so a caller can write return Fail(...).
  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // Marks a layer flag as read; a second one of the same kind is refused.
  bool Layer(const char* flag, bool repeated) {
    if (repeated) return Fail(std::string(flag) + " is given twice for one file");
    // Only the first flag is kept, to name the pending layer in later messages.
    if (pending_.Empty()) pending_.first = flag;
    return true;
  }

  // Reads one flag with its value, or one file, from the front of the arguments; the branches are
  // tried in order, and only the shared answers and settings readers and the positional file come
  // after every compose flag.
  bool ReadOne() {
    std::string text;
    double number = 0;
    bool bad = false;
    if (reader_.Flag("--depth")) {
      // --depth and --parallax fill one slot, so giving both counts as a repeat. --depth 50 stores
      // 500.
      if (!Layer("--depth", pending_.depth.has_value() || pending_.parallax.has_value()))
        return false;
      if (!reader_.Value(text) || !ReadPercent(text, number)) {
        return Fail("--depth takes a percentage from 0 (rear) to 100 (front)");
      }
      pending_.depth = DepthFromPercent(number);
    } else if (reader_.Flag("--parallax")) {
      if (!Layer("--parallax", pending_.depth.has_value() || pending_.parallax.has_value()))
        return false;
      // Any finite shift is taken here; PlaceByParallax checks it against the travels once all
      // flags are read.
      if (!reader_.Value(number) || !std::isfinite(number)) {
        return Fail("--parallax takes a shift in inches (cm with --cm), negative towards the rear");
      }
      pending_.parallax = number;
    } else if (reader_.Flag("--zero-lock")) {
      // The assignment yields true, so a first --zero-lock returns true with the flag set.
      return Layer("--zero-lock", pending_.zeroLock) && (pending_.zeroLock = true);
    } else if (reader_.Flag("--depth-map")) {
      return Layer("--depth-map", pending_.depthMap) && (pending_.depthMap = true);
    } else if (reader_.Flag("--scaled")) {
      if (!Layer("--scaled", pending_.scaled.has_value())) return false;
      // A missing value leaves colon at npos and so falls into the error; "1:2:3" fails because
      // "2:3" is no percentage.
      const std::size_t colon = reader_.Value(text) ? text.find(':') : std::string::npos;
      double back = 0, forward = 0;
      if (colon == std::string::npos || !ReadPercent(text.substr(0, colon), back) ||
          !ReadPercent(text.substr(colon + 1), forward)) {
        return Fail("--scaled takes BACK:FORWARD, two percentages from 0 to 100");
      }
      pending_.scaled = std::make_pair(DepthFromPercent(back), DepthFromPercent(forward));
    } else if (reader_.Flag("--mask")) {
      return SetTransparency("--mask", kMask);
    } else if (reader_.Flag("--alpha")) {
      return SetTransparency("--alpha", kAlpha);
    } else if (reader_.Flag("--key")) {
      // The mode is checked before the colour is read, so --key after --mask fails on the
      // exclusion, not on the value.
      if (!SetTransparency("--key", kKey)) return false;
      if (!reader_.Value(text) || !ReadKeyColour(text, pending_.keyColour)) {
        return Fail("--key takes RRGGBB (hexadecimal) or C,M,Y,K (each 0 to 255)");
      }
    } else if (reader_.Flag("--variation")) {
      return Layer("--variation", pending_.variation) && (pending_.variation = true);
    } else if (reader_.Flag("--variable")) {
      return Layer("--variable", pending_.variable) && (pending_.variable = true);
    } else if (reader_.Flag("--invert")) {
      return Layer("--invert", pending_.invert) && (pending_.invert = true);
    } else if (reader_.Flag("--new-image")) {
      return NewImage();
    } else if (reader_.Flag("--anim")) {
      return BeginObject();
    } else if (reader_.Flag("--end-anim")) {
      return EndObject();
    } else if (reader_.Flag("--views")) {
      int views = 0;
      if (!reader_.Value(views) || views < 2)
        return Fail("--views takes a whole number of 2 or more");
      settings_.viewCount = views;
    } else if (reader_.Flag("--forward")) {
      return Separation("--forward", settings_.forwardSeparation);
    } else if (reader_.Flag("--rear")) {
      return Separation("--rear", settings_.rearSeparation);
    } else if (reader_.Flag("--free-order")) {
      // --free-order and --no-free-order can both be given; the last one wins.
      settings_.freeDepthOrder = 1;
    } else if (reader_.Flag("--no-free-order")) {
      settings_.freeDepthOrder = 0;
    } else if (reader_.Flag("--no-view-files")) {
      settings_.generateViewFiles = 0;
      // The base name is cleared too, so it does not stay from an earlier --view-files.
      out_.job.viewBaseName.clear();
    } else if (reader_.Flag("--view-files")) {
      if (!reader_.Value(out_.job.viewBaseName) || out_.job.viewBaseName.empty()) {
        return Fail("--view-files takes the base name of the view files");
      }
      settings_.generateViewFiles = 1;
    } else if (reader_.Flag("--save-project")) {
      if (!reader_.Value(out_.saveProject) || out_.saveProject.empty()) {
        return Fail("--save-project takes the project's file name");
      }
    } else if (reader_.Current() == "--horizontal" || reader_.Current() == "--separators" ||
               reader_.Current() == "--blend") {
      return Fail(reader_.Current() + " is a setting of 2D jobs; 3D outputs interlace columns");
    } else if (const std::string flag = reader_.Current();
               ReadAnswerFlag(reader_, out_.job, bad) ||
               ReadSettingsFlag(reader_, settings_, bad)) {
      // bad is set by the shared readers when they know the flag but not its value.
      if (bad) return Fail("bad or missing value for " + flag);
      // Remembers whether --lpi was typed, so Read converts only a typed line screen.
      lineScreenTyped_ = lineScreenTyped_ || flag == "--lpi";
    } else if (std::string file; reader_.Positional(file)) {
      return AddFile(file);
    } else {
      return Fail("unknown flag " + reader_.Current());
    }
    return true;
  }

  // The depth whose shift is the parallax given, as the layer dialog's
  // Parallax field computes it: floor((p + rear) × 1000 ÷ (forward + rear) + 0.4999).
  std::string PlaceByParallax() {
    // Uses the travels as they stand after every flag, whatever their position among the
    // arguments.
    const double forward = settings_.forwardSeparation, rear = settings_.rearSeparation;
    for (const Placed& placed : parallaxes_) {
      // Checked in the loop, so zero travels are an error only when some layer was placed by
      // parallax.
      if (!(forward + rear > 0)) return "--parallax needs a forward or rear travel above 0";
      // With forward 0.1 and rear 0.1, a shift of 0.05 gives floor(0.15 × 1000 ÷ 0.2 + 0.4999) =
      // 750, and −0.1 gives 0.
      if (placed.parallax < -rear || placed.parallax > forward) {
        char range[96];
        std::snprintf(range, sizeof range, "--parallax takes a shift from %g (rear) to %g (front)",
                      -rear, forward);
        return range;
      }
      image::RasterImage& row = out_.rows[placed.row];
      // frame −1 means the row itself; any other value indexes the object row's children.
      image::RasterImage& layer =
          placed.frame < 0 ? row : row.children[static_cast<std::size_t>(placed.frame)];
      // The clamp keeps floating-point results at the range ends within 0 .. 1000.
      layer.depth = std::clamp(static_cast<std::int32_t>(std::floor(
                                   (placed.parallax + rear) * 1000 / (forward + rear) + 0.4999)),
                               0, 1000);
    }
    return {};
  }

  // A travel of 0 is allowed; only the sum must be above 0, and only when a parallax is used.
  bool Separation(const char* flag, double& value) {
    if (!reader_.Value(value) || !std::isfinite(value) || value < 0) {
      return Fail(std::string(flag) + " takes a travel of 0 or more (inches, or cm with --cm)");
    }
    return true;
  }

  // A second transparency flag of any kind, the same one included, fails with the exclusion
  // message rather than "given twice".
  bool SetTransparency(const char* flag, Transparency mode) {
    if (pending_.transparency != kNone) return Fail("--mask, --alpha and --key exclude each other");
    if (!Layer(flag, false)) return false;
    pending_.transparency = mode;
    return true;
  }

  // Refused with a pending layer flag, inside an object, or while the current image has no layer;
  // after that it adds a separator row and starts a new count.
  bool NewImage() {
    if (!pending_.Empty())
      return Fail(pending_.first + " must come before a file, not --new-image");
    if (inObject_) return Fail("--new-image inside --anim ... --end-anim");
    if (layersInImage_ == 0) return Fail("--new-image must follow a layer: a 3D image needs one");
    AppendRow(resources::LoadText(kSeparatorRowText));
    layersInImage_ = 0;
    return true;
  }

  // The object row counts as one layer of the current image; frames go into its children until
  // --end-anim.
  bool BeginObject() {
    if (!pending_.Empty()) return Fail(pending_.first + " must come before a file, not --anim");
    if (inObject_) return Fail("--anim inside --anim: frames cannot hold frames");
    AppendRow(resources::LoadText(kAnimationRowText));
    inObject_ = true;
    // Its frames are drawn as the back layer when the object is one.
    objectIsBack_ = layersInImage_ == 0;
    ++layersInImage_;
    return true;
  }

  bool EndObject() {
    if (!inObject_) return Fail("--end-anim without --anim");
    if (!pending_.Empty()) return Fail(pending_.first + " must come before a file, not --end-anim");
    // Inside an object nothing else adds rows, so rows.back() is the object row.
    if (out_.rows.back().children.empty())
      return Fail("an animation object needs at least one frame");
    inObject_ = false;
    return true;
  }

  // The name is cut to kMaxFileName and its file type is worked out from that name, so the list
  // reads the row as a separator or an object.
  void AppendRow(const std::string& name) {
    image::RasterImage row(settings_.separatorColourRgb);
    row.fileName = name.substr(0, image::kMaxFileName);
    row.fileType = image::FileTypeOf(row.fileName);
    out_.rows.push_back(std::move(row));
  }

  // Checks and builds one layer from the pending flags, then adds it to the open object's frames
  // or as a new row.
  bool AddFile(const std::string& file) {
    if (file.size() > image::kMaxFileName) return Fail("file name too long: " + file);
    // The list reads such names as a separator or an animation object.
    const image::FileType kind = image::FileTypeOf(file);
    if (kind == image::FileType::kSeparatorEntry || kind == image::FileType::kObjectEntry) {
      return Fail("a layer's name cannot begin with '*' or '///': give it as ./" + file +
                  " or with one leading /");
    }
    // A frame takes the back status of its object; any other layer is the back one when it is the
    // first of its image.
    const bool back = inObject_ ? objectIsBack_ : layersInImage_ == 0;
    if (back && pending_.AnyTransparency()) {
      return Fail(
          "the back layer of a 3D image is drawn opaque; transparency flags cannot apply to " +
          file);
    }
    image::RasterImage layer(settings_.separatorColourRgb);
    layer.fileName = file;
    layer.fileType = image::FileTypeOf(file);
    if (!ApplyPending(layer)) return false;
    // Cleared only after ApplyPending succeeds.
    pending_ = PendingLayer{};
    if (inObject_) {
      out_.rows.back().children.push_back(std::move(layer));
    } else {
      out_.rows.push_back(std::move(layer));
      // Frames do not count: the object was already counted as one layer by BeginObject.
      ++layersInImage_;
    }
    return true;
  }

  // The fields the File Transparency Options dialog would have set.
  bool ApplyPending(image::RasterImage& layer) {
    const PendingLayer& p = pending_;
    // --zero-lock counts as a fixed depth as well.
    const bool fixed = p.depth.has_value() || p.parallax.has_value() || p.zeroLock;
    const bool mapped = p.depthMap || p.scaled.has_value();
    if (fixed && mapped) {
      return Fail(
          "a fixed depth (--depth, --zero-lock) and a depth map (--depth-map, --scaled) "
          "exclude each other");
    }
    if (p.variation && p.transparency != kKey) return Fail("--variation needs --key");
    if ((p.variable || p.invert) && p.transparency != kMask && p.transparency != kAlpha) {
      return Fail(std::string(p.variable ? "--variable" : "--invert") + " needs --mask or --alpha");
    }
    // depthMode is 1 for a fixed depth and 2 for a depth map; without either flag it keeps the
    // value it was constructed with.
    if (fixed) layer.depthMode = 1;
    if (mapped) layer.depthMode = 2;
    if (p.depth) {
      layer.depth = *p.depth;
      layer.depthEdited = 1;
    }
    if (p.parallax) {
      layer.depthEdited = 1;  // its depth follows once the travels are read
      // The indices are those the layer gets once AddFile pushes it straight after this call:
      // inside an object, the object row is the last one and the frame index is children.size();
      // otherwise it is the next row.
      parallaxes_.push_back({out_.rows.size() - (inObject_ ? 1 : 0),
                             inObject_ ? static_cast<long>(out_.rows.back().children.size()) : -1L,
                             *p.parallax});
    }
    layer.zeroLock = p.zeroLock;
    if (p.scaled) {
      layer.scaledDepth = 1;
      layer.scaledBack = p.scaled->first;
      layer.scaledForward = p.scaled->second;
      layer.depthEdited = 1;
    }
    layer.transparencyMode = p.transparency;
    if (p.transparency == kKey) layer.keyColour = p.keyColour;
    layer.colourVariation = p.variation;
    layer.variableTransparency = p.variable;
    layer.invertTransparency = p.invert;
    return true;
  }

  ArgumentReader reader_;
  core::ProcessSettings& settings_;
  ComposeJob& out_;
  PendingLayer pending_;
  std::string error_;
  int layersInImage_ = 0;  // layers (objects count as one) of the current 3D image
  bool inObject_ = false;
  bool objectIsBack_ = false;
  bool lineScreenTyped_ = false;
  // Layers placed by parallax: row, frame (-1 for the row itself), parallax.
  struct Placed {
    std::size_t row;
    long frame;
    double parallax;
  };
  std::vector<Placed> parallaxes_;
};

}  // namespace

// Rounds tenths with halves going down: 12.34 gives floor(123.8999) = 123, 12.35 gives
// floor(123.9999) = 123, 12.36 gives 124, and 100 gives 1000.
std::int32_t DepthFromPercent(double percent) {
  return static_cast<std::int32_t>(std::floor(percent * 10 + 0.4999));
}

std::string ReadComposeArguments(const std::vector<std::string>& args,
                                 core::ProcessSettings& settings, ComposeJob& out) {
  // A new reader per call, so the arguments can be read twice over different settings.
  ComposeReader reader(args, settings, out);
  return reader.Read();
}

}  // namespace vexa::cli
