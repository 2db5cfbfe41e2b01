// SPDX-License-Identifier: GPL-3.0-or-later
// The default text renderer of every platform: FreeType drawing with a plain
// sans-serif face that fontconfig finds, so the engine can put labels into
// pictures without a windowing toolkit.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vexa::platform {

/// A face inside a font file.
struct FontLocation {
  std::string file;   ///< empty when no face was found
  int faceIndex = 0;  ///< the face within a collection file
};

/// The face used for text: fontconfig's match for "DejaVu Sans", else
/// "Liberation Sans", else any scalable sans-serif face. Looked up once per
/// process; `file` is empty when fontconfig offers no scalable face at all.
const FontLocation& SansSerifFont();

/// The largest em size rendered, in pixels; larger requests fail.
inline constexpr int kMaxTextPixelHeight = 4096;

/// Renders `text` (UTF-8, one line; bytes that are not valid UTF-8 are taken
/// as Latin-1) at an em size of `pixelHeight` pixels into `out`: as wide as
/// the pen travels (and any ink beyond it), as high as the face's ascent plus
/// descent, with the baseline at the ascent. Characters the face lacks draw
/// its missing-glyph box. False, with `out` empty, when `pixelHeight` is not
/// in 1..kMaxTextPixelHeight or no face can be loaded; an empty text gives a
/// zero-width bitmap of the line's height.
bool RenderTextWithFreeType(std::string_view text, int pixelHeight, TextBitmap& out);

}  // namespace vexa::platform
