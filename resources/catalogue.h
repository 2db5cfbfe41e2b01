// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

namespace vexa::resources {

/// One text of the built-in catalogue. `text` is a static NUL-terminated string.
struct CatalogueEntry {
  std::uint16_t id;
  const char* text;
};

/// Every built-in text, ascending by id.
std::span<const CatalogueEntry> BuiltInCatalogue();

/// The built-in text with this id, or nullptr when the catalogue has none.
const char* FindBuiltInText(int id);

}  // namespace vexa::resources
