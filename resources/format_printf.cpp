// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/format_printf.h"

#include <cstdio>
#include <cstring>

namespace vexa::resources {

// Turns printf-style format strings into text without handing the C library an argument list it
// could misread. FormatPrintf walks the format, copying plain characters and rebuilding each
// conversion from its flags, width and precision. For each conversion it picks a C form that
// matches the type it passes (long long, unsigned long long, int, double or a C string), and reads
// the next argument through FormatArg's As accessors. AppendFormatted runs snprintf into a stack
// buffer, and formats again into a heap string when the result is longer. Arguments are taken
// strictly in order, so a '*' width or precision consumes its argument before the value it applies
// to.
long long FormatArg::AsInteger() const {
  if (auto* i = std::get_if<long long>(&value_)) return *i;
  // A double becomes an integer by truncation toward zero, so 2.9 under %d prints 2; a text or an
  // empty argument yields 0.
  if (auto* d = std::get_if<double>(&value_)) return static_cast<long long>(*d);
  return 0;
}

double FormatArg::AsDouble() const {
  if (auto* d = std::get_if<double>(&value_)) return *d;
  if (auto* i = std::get_if<long long>(&value_)) return static_cast<double>(*i);
  return 0.0;
}

std::string FormatArg::AsText() const {
  // A number asked for with %s is written with %lld or %g, so 3.5 shows as "3.5" and 1e20 as
  // "1e+20"; an empty argument gives an empty text.
  if (auto* s = std::get_if<std::string>(&value_)) return *s;
  char buffer[64];
  if (auto* i = std::get_if<long long>(&value_)) {
    std::snprintf(buffer, sizeof buffer, "%lld", *i);
    return buffer;
  }
  if (auto* d = std::get_if<double>(&value_)) {
    std::snprintf(buffer, sizeof buffer, "%g", *d);
    return buffer;
  }
  return {};
}

namespace {

// Formats one conversion through snprintf with a conversion built here from checked
// parts, so the C library only ever sees a conversion that matches its value.
template <class T>
void AppendFormatted(std::string& out, const std::string& conversion, T value) {
  char small[128];
  int n = std::snprintf(small, sizeof small, conversion.c_str(), value);
  // An encoding error from snprintf leaves out unchanged and drops this conversion.
  if (n < 0) return;
  // n excludes the terminating NUL, so a result of 127 characters still fits the buffer; 128 or
  // more is formatted a second time at full size.
  if (static_cast<std::size_t>(n) < sizeof small) {
    out.append(small, static_cast<std::size_t>(n));
    return;
  }
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), conversion.c_str(), value);
  out.append(big.data(), static_cast<std::size_t>(n));
}

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FormatPrintf(std::string_view format, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(format.size() + 32);
  std::size_t next = 0;
  // Once the arguments run out, an empty FormatArg stands in, which formats as 0, 0.0 or an empty
  // text.
  auto take = [&]() -> FormatArg {
    return next < args.size() ? args[next++] : FormatArg();
  };
  // Width and precision are capped so a hostile text cannot ask for gigabytes.
  auto clampField = [](long long v) { return v < -4096 ? -4096 : (v > 4096 ? 4096 : v); };

  std::size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    // start keeps the position of the '%' so an unfinished or unknown conversion can be copied out
    // exactly as written.
    std::size_t start = i++;
    if (i < format.size() && format[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    std::string conversion = "%";
    while (i < format.size() && IsFlag(format[i])) conversion.push_back(format[i++]);
    if (i < format.size() && format[i] == '*') {
      // A negative '*' width stays negative and so reads as the '-' flag: %*d with -5 becomes
      // %-5lld, left-justified in five columns.
      conversion += std::to_string(clampField(take().AsInteger()));
      ++i;
    } else {
      std::string digits;
      while (i < format.size() && IsDigit(format[i])) digits.push_back(format[i++]);
      // Only the first six digits are read, so stoll cannot overflow; a width of 99999999 is read
      // as 999999 and then clamped to 4096.
      if (!digits.empty()) conversion += std::to_string(clampField(std::stoll(digits.substr(0, 6))));
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      conversion.push_back('.');
      if (i < format.size() && format[i] == '*') {
        long long p = clampField(take().AsInteger());
        // A negative '*' precision is written as 0 here, so %.*f with -3 prints no fractional
        // digits.
        conversion += std::to_string(p < 0 ? 0 : p);
        ++i;
      } else {
        std::string digits;
        while (i < format.size() && IsDigit(format[i])) digits.push_back(format[i++]);
        if (!digits.empty()) conversion += std::to_string(clampField(std::stoll(digits.substr(0, 6))));
      }
    }
    while (i < format.size() && std::strchr("hlLqjzt", format[i]) != nullptr) ++i;
    // A format that ends in the middle of a conversion is copied from its '%' onward unchanged,
    // and formatting stops there.
    if (i >= format.size()) {
      out.append(format.substr(start));
      break;
    }
    char conv = format[i++];
    switch (conv) {
      case 'd':
      case 'i':
        // Every integer conversion passes a long long with the ll modifier, so the value snprintf
        // reads always matches; the length modifiers skipped above play no part.
        AppendFormatted(out, conversion + "lld", take().AsInteger());
        break;
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        AppendFormatted(out, conversion + "ll" + conv,
                        static_cast<unsigned long long>(take().AsInteger()));
        break;
      case 'c':
        // Only the low byte is kept, so 0x141 prints the same character as 0x41.
        AppendFormatted(out, conversion + "c", static_cast<int>(take().AsInteger() & 0xFF));
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        AppendFormatted(out, conversion + conv, take().AsDouble());
        break;
      case 's': {
        std::string text = take().AsText();
        // text outlives both snprintf calls in AppendFormatted, so the c_str pointer stays valid
        // while it is formatted.
        AppendFormatted(out, conversion + "s", text.c_str());
        break;
      }
      default:
        // %n, %p and anything unknown are shown as written, never executed.
        out.append(format.substr(start, i - start));
        break;
    }
  }
  return out;
}

}  // namespace vexa::resources
