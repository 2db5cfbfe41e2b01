// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text/freetype_text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <strings.h>
// FreeType names its headers through macros defined by ft2build.h.
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace vexa::platform {
namespace {

struct ConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using ConfigHandle = std::unique_ptr<FcConfig, ConfigDeleter>;
using PatternHandle = std::unique_ptr<FcPattern, PatternDeleter>;

struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryHandle = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using FaceHandle = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

// fontconfig always answers with its best match, which for an absent family is
// some other face; `exactFamily` makes the absent family count as not found so
// the next preference gets its turn.
FontLocation Match(FcConfig* config, const char* family, bool exactFamily) {
  PatternHandle pattern(FcPatternCreate());
  if (!pattern) return {};
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return {};
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternHandle match(FcFontMatch(config, pattern.get(), &result));
  if (!match || result != FcResultMatch) return {};
  if (exactFamily) {
    FcChar8* matched = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &matched) != FcResultMatch || !matched ||
        ::strcasecmp(reinterpret_cast<const char*>(matched), family) != 0) {
      return {};
    }
  }
  FcBool scalable = FcFalse;
  if (FcPatternGetBool(match.get(), FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) {
    return {};
  }
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return {};
  FontLocation location;
  location.file = reinterpret_cast<const char*>(file);
  int index = 0;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) {
    location.faceIndex = index;
  }
  return location;
}

FontLocation FindSansSerif() {
  ConfigHandle config(FcInitLoadConfigAndFonts());
  if (!config) return {};
  for (const char* family : {"DejaVu Sans", "Liberation Sans"}) {
    FontLocation found = Match(config.get(), family, true);
    if (!found.file.empty()) return found;
  }
  return Match(config.get(), "sans-serif", false);
}

// The next code point of `text` from `at`; a byte that does not start a valid
// UTF-8 sequence stands for itself (Latin-1).
std::uint32_t NextCodePoint(std::string_view text, std::size_t& at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  const std::size_t extra = lead >= 0xF0 && lead <= 0xF4  ? 3
                            : lead >= 0xE0 && lead < 0xF0 ? 2
                            : lead >= 0xC2 && lead < 0xE0 ? 1
                                                          : 0;
  if (extra == 0 || at + extra >= text.size()) {
    ++at;
    return lead;
  }
  std::uint32_t cp = lead & (0x3Fu >> extra);
  for (std::size_t i = 1; i <= extra; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) {
      ++at;
      return lead;
    }
    cp = (cp << 6) | (next & 0x3Fu);
  }
  at += extra + 1;
  return cp;
}

struct Glyph {
  int x = 0;    // left edge of the ink, from the pen origin of the line
  int top = 0;  // rows of ink above the baseline
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> coverage;
};

// Copies FreeType's bitmap (8-bit grey or 1-bit mono) into plain coverage bytes.
bool CopyBitmap(const FT_Bitmap& bitmap, Glyph& glyph) {
  glyph.width = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  glyph.coverage.assign(static_cast<std::size_t>(glyph.width) * glyph.rows, 0);
  for (int y = 0; y < glyph.rows; ++y) {
    const unsigned char* source =
        bitmap.pitch >= 0
            ? bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch
            : bitmap.buffer + static_cast<std::ptrdiff_t>(glyph.rows - 1 - y) * (-bitmap.pitch);
    std::uint8_t* target = glyph.coverage.data() + static_cast<std::size_t>(y) * glyph.width;
    for (int x = 0; x < glyph.width; ++x) {
      switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_GRAY:
          target[x] = static_cast<std::uint8_t>(
              bitmap.num_grays > 1 ? source[x] * 255 / (bitmap.num_grays - 1) : source[x]);
          break;
        case FT_PIXEL_MODE_MONO:
          target[x] = (source[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
          break;
        default:
          return false;
      }
    }
  }
  return true;
}

}  // namespace

const FontLocation& SansSerifFont() {
  // Scanning the font folders takes a noticeable moment; faces do not come
  // and go while a job runs.
  static const FontLocation location = FindSansSerif();
  return location;
}

bool RenderTextWithFreeType(std::string_view text, int pixelHeight, TextBitmap& out) {
  out = TextBitmap{};
  if (pixelHeight < 1 || pixelHeight > kMaxTextPixelHeight) return false;
  const FontLocation& font = SansSerifFont();
  if (font.file.empty()) return false;

  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) return false;
  LibraryHandle library(rawLibrary);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(library.get(), font.file.c_str(), font.faceIndex, &rawFace) != 0) return false;
  FaceHandle face(rawFace);
  if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(pixelHeight)) != 0) return false;

  const FT_Size_Metrics& metrics = face->size->metrics;
  const int ascent = static_cast<int>((metrics.ascender + 63) / 64);
  const int descent = static_cast<int>((-metrics.descender + 63) / 64);

  // First every glyph is rendered and placed on the pen line, then the line
  // is as wide as the pen travelled or the ink reached, whichever is more.
  std::vector<Glyph> glyphs;
  FT_Pos pen = 0;  // 26.6 fixed point
  int left = 0, right = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::uint32_t cp = NextCodePoint(text, at);
    if (FT_Load_Char(face.get(), cp, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    Glyph glyph;
    if (!CopyBitmap(slot->bitmap, glyph)) continue;
    glyph.x = static_cast<int>((pen + 32) / 64) + slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    if (glyph.width > 0) {
      left = std::min(left, glyph.x);
      right = std::max(right, glyph.x + glyph.width);
    }
    pen += slot->advance.x;
    glyphs.push_back(std::move(glyph));
  }
  right = std::max(right, static_cast<int>((pen + 32) / 64));

  out.width = right - left;
  out.height = std::max(ascent + descent, 1);
  out.coverage.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  for (const Glyph& glyph : glyphs) {
    for (int gy = 0; gy < glyph.rows; ++gy) {
      const int y = ascent - glyph.top + gy;
      if (y < 0 || y >= out.height) continue;  // ink beyond the line cell is cut, as a box would
      for (int gx = 0; gx < glyph.width; ++gx) {
        const int x = glyph.x - left + gx;
        std::uint8_t& target = out.coverage[static_cast<std::size_t>(y) * out.width + x];
        target = std::max(target, glyph.coverage[static_cast<std::size_t>(gy) * glyph.width + gx]);
      }
    }
  }
  return true;
}

bool Platform::RenderText(std::string_view text, int pixelHeight, TextBitmap& out) {
  return RenderTextWithFreeType(text, pixelHeight, out);
}

}  // namespace vexa::platform
