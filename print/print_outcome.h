// SPDX-License-Identifier: GPL-3.0-or-later
// How one print ended, for the caller and the tests; the person has been
// told whatever needed telling by then.
#pragma once

namespace vexa::print {

enum class PrintOutcome {
  kPrinted,     ///< the document was handed to the printer
  kCancelled,   ///< the print dialog was cancelled (or no printer could be had)
  kAborted,     ///< the printer refused the page; the document was aborted
  kImpossible,  ///< sizes that make no page (not finite, not positive, beyond 32 bits)
  kNoResult,    ///< there was nothing to print: the Print File dialog ran instead
};

/// The caption of every printing failure the person is shown: "Print Error!".
inline constexpr int kPrintErrorCaptionId = 54;

}  // namespace vexa::print
