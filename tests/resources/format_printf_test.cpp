// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "resources/format_printf.h"

namespace vexa::resources {
namespace {

// A format string, the FormatArg values passed to it, and the output FormatPrintf must give.
struct FormatCase {
  const char* format;
  std::vector<FormatArg> args;
  const char* expected;
};

class FormatPrintfCase : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatPrintfCase, FormatsAsPrintfWould) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatPrintf(c.format, c.args), c.expected);
}

// %g keeps six significant digits (0.39370078740157477 gives 0.393701); with mismatched arguments
// a missing %s prints nothing and a missing %d prints 0, %n and %p are copied literally, a lone
// trailing '%' stays, and 2.9 passed to %d truncates to 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatPrintfCase,
    ::testing::Values(
        FormatCase{"%g", {10.0}, "10"}, FormatCase{"%g", {0.39370078740157477}, "0.393701"},
        FormatCase{" %g", {25.4}, " 25.4"}, FormatCase{"%lg", {118.11023622}, "118.11"},
        FormatCase{"%.3lg", {2.54}, "2.54"}, FormatCase{"%.3lg", {123.456}, "123"},
        FormatCase{"%03d", {7}, "007"}, FormatCase{"%d\t%s", {3, "a.tif"}, "3\ta.tif"},
        FormatCase{"%c", {'v'}, "v"}, FormatCase{"%5.1f|%-4d|", {3.14159, 2}, "  3.1|2   |"},
        FormatCase{"100%%", {}, "100%"}, FormatCase{"%x", {255}, "ff"},
        FormatCase{"%*d", {4, 9}, "   9"},
        // A text whose conversions do not fit its arguments stays harmless.
        FormatCase{"%s and %d", {}, " and 0"}, FormatCase{"%d", {"text"}, "0"},
        FormatCase{"%s", {42}, "42"}, FormatCase{"%n%p", {1, 2}, "%n%p"},
        FormatCase{"tail %", {}, "tail %"}, FormatCase{"%d", {2.9}, "2"}));

// A width of 999999999 must not make the output grow past 4096 characters.
TEST(FormatPrintf, CapsHugeWidths) {
  std::string out = FormatPrintf("%999999999d", std::vector<FormatArg>{1});
  EXPECT_LE(out.size(), 4096u);
}

}  // namespace
}  // namespace vexa::resources
