// SPDX-License-Identifier: GPL-3.0-or-later
// A platform that answers from a queue and records everything it was asked,
// so every dialog flow of the engines can be driven and checked in a test.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/platform.h"

namespace vexa::platform {

/// Answers, consumed in order by the calls that need one.
struct ChoiceAnswer {
  int value;
};
struct FileAnswer {
  std::vector<std::string> names;
};
struct ColourAnswer {
  std::uint32_t colour;
};
struct MissingFileChoice {
  MissingFileAnswer answer;
};
/// The printer chosen in the print dialog: a recording fake with these
/// properties, so the placement on the page can be checked without a printer.
struct PrinterAnswer {
  int dpiX = 600;
  int dpiY = 600;
  int printableWidth = 4800;   ///< dots (8 inches at 600)
  int printableHeight = 6000;  ///< dots (10 inches at 600)
  bool failEndPage = false;    ///< EndPage reports failure
};
struct Cancelled {};
using ScriptedAnswer = std::variant<Button, ChoiceAnswer, FileAnswer, ColourAnswer,
                                    MissingFileChoice, PrinterAnswer, Cancelled>;

/// One call on a scripted print document, in the order it happened.
struct PrintCall {
  enum class Kind { kStart, kPicture, kText, kEndPage, kEndDocument, kAbort };
  Kind kind;
  std::string text;     ///< the document name (kStart) or the text drawn (kText)
  PrintRect rect;       ///< the picture's target or the text's box
  int pixelHeight = 0;  ///< the text's character height
  /// A drawn picture as described, its rows copied into `pixels` (the
  /// description's `rows` is left null).
  PrintPicture picture;
  std::vector<std::uint8_t> pixels;

  /// The colour of a recorded picture's pixel, (0, 0) being its top left
  /// corner: 0x00BBGGRR, through the palette for 1-8 bits.
  std::uint32_t PixelAt(int x, int y) const;
};

/// One call of a progress window, in the order it happened.
struct ProgressEvent {
  enum class Kind { kOpen, kClose, kRange, kPosition, kText };
  Kind kind;
  int layoutId = 0;
  int controlId = 0;
  int low = 0;   ///< range low, or the position
  int high = 0;  ///< range high
  std::string text;
};

class ScriptedPlatform : public Platform {
 public:
  /// Queues the answer for the next question, choice, file or colour request.
  void Answer(ScriptedAnswer answer) { answers_.push_back(std::move(answer)); }

  /// Called on every Pump() with the count of pumps so far (1 for the first),
  /// so a test can press Cancel at an exact strip or row.
  void OnPump(std::function<void(int)> hook) { onPump_ = std::move(hook); }

  Button ShowMessageBox(Owner owner, const Message& message) override;
  std::optional<int> Choose(Owner owner, const ChoiceRequest& request) override;
  std::optional<std::string> AskSaveFileName(Owner owner, const FileRequest& request) override;
  std::optional<std::vector<std::string>> AskOpenFileNames(Owner owner,
                                                           const FileRequest& request) override;
  std::optional<std::uint32_t> ChooseColour(Owner owner, ColourRequest& request) override;
  /// A window of platform/progress_layouts.h that records every call into
  /// progress(). A layout that table lacks, or a bar or text line its row
  /// does not list, ends the test program with a message naming both: the
  /// real window would not have it.
  std::unique_ptr<ProgressWindow> OpenProgress(Owner owner, int layoutId) override;
  void Pump() override;
  /// Cancelled, or nothing queued, answers kCancel.
  MissingFileAnswer AskMissingFile(Owner owner, const std::string& name) override;
  void SelectListRow(int row) override { selectedRows_.push_back(row); }
  /// Consumes a PrinterAnswer (Cancelled, or none queued, cancels) and
  /// returns a document that records every call into printCalls().
  std::unique_ptr<PrintDocument> StartPrint(Owner owner, const PrintRequest& request) override;

  const std::vector<Message>& messages() const { return messages_; }
  const std::vector<ChoiceRequest>& choices() const { return choices_; }
  const std::vector<FileRequest>& fileRequests() const { return fileRequests_; }
  const std::vector<ProgressEvent>& progress() const { return progress_; }
  const std::vector<int>& selectedRows() const { return selectedRows_; }
  /// The names the missing-file question was asked about, in order.
  const std::vector<std::string>& missingFiles() const { return missingFiles_; }
  int pumpCount() const { return pumpCount_; }
  /// Print dialogs shown (answered or not) and the calls on their documents.
  int printDialogs() const { return printDialogs_; }
  const std::vector<PrintCall>& printCalls() const { return printCalls_; }
  /// Answers still queued: a test that expects every question asked checks it is 0.
  std::size_t pendingAnswers() const { return answers_.size(); }
  /// Calls that found no answer, or an answer of the wrong kind, described.
  const std::vector<std::string>& unanswered() const { return unanswered_; }

 private:
  friend class ScriptedProgressWindow;
  friend class ScriptedPrintDocument;
  template <class T>
  const T* Next(const char* what, bool& cancelled);

  std::deque<ScriptedAnswer> answers_;
  std::function<void(int)> onPump_;
  std::vector<Message> messages_;
  std::vector<ChoiceRequest> choices_;
  std::vector<FileRequest> fileRequests_;
  std::vector<ProgressEvent> progress_;
  std::vector<int> selectedRows_;
  std::vector<std::string> missingFiles_;
  std::vector<std::string> unanswered_;
  int pumpCount_ = 0;
  int printDialogs_ = 0;
  std::vector<PrintCall> printCalls_;
  ScriptedAnswer current_;
};

}  // namespace vexa::platform
