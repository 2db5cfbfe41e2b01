// SPDX-License-Identifier: GPL-3.0-or-later
// printf formatting over typed arguments. The catalogue's format strings are
// data (a language module may replace them), so they are never handed to the
// C library together with a raw argument list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace vexa::resources {

/// One argument of a printf-style format: an integer, a floating value or a text.
class FormatArg {
 public:
  FormatArg() : value_(std::monostate{}) {}
  FormatArg(int v) : value_(static_cast<long long>(v)) {}
  FormatArg(long v) : value_(static_cast<long long>(v)) {}
  FormatArg(long long v) : value_(v) {}
  FormatArg(unsigned v) : value_(static_cast<long long>(v)) {}
  FormatArg(unsigned long v) : value_(static_cast<long long>(v)) {}
  FormatArg(unsigned long long v) : value_(static_cast<long long>(v)) {}
  FormatArg(char v) : value_(static_cast<long long>(static_cast<unsigned char>(v))) {}
  FormatArg(double v) : value_(v) {}
  FormatArg(const char* v) : value_(std::string(v ? v : "")) {}
  FormatArg(std::string_view v) : value_(std::string(v)) {}
  FormatArg(const std::string& v) : value_(v) {}

  long long AsInteger() const;
  double AsDouble() const;
  std::string AsText() const;

 private:
  std::variant<std::monostate, long long, double, std::string> value_;
};

/// Formats `format` as printf would with `args`. Conversions d i u o x X c f F
/// e E g G a A s and %% are understood, with flags, width, precision and the
/// "*" forms; length modifiers are accepted and ignored. A missing argument
/// formats as 0 or as an empty text; an unknown conversion is copied as written.
std::string FormatPrintf(std::string_view format, std::span<const FormatArg> args);

}  // namespace vexa::resources
