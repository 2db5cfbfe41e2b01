// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/console/console_platform.h"

#include <unistd.h>

#include <csignal>

namespace vexa::platform {
namespace {

// Set only by the SIGINT handler and cleared by Pump; sig_atomic_t makes the single write from the
// handler well-defined.
volatile std::sig_atomic_t gInterrupted = 0;
void OnInterrupt(int) { gInterrupted = 1; }

// The abort question's text ids; Ctrl-C has already answered it.
bool IsAbortQuestion(int textId) { return textId == 28 || textId == 180; }

// Gives the label echoed after a question so that the log shows which answer was picked.
const char* ButtonName(Button b) {
  switch (b) {
    case Button::kOk: return "OK";
    case Button::kCancel: return "Cancel";
    case Button::kRetry: return "Retry";
    case Button::kYes: return "Yes";
    case Button::kNo: return "No";
  }
  return "?";
}

// Draws one text bar on the error stream, redrawn in place with a carriage return and an
// erase-line escape.
class ConsoleProgressWindow : public ProgressWindow {
 public:
  ConsoleProgressWindow(std::FILE* err, bool show) : err_(err), show_(show) {}
  // Clears the bar's line so that later output does not land after the last drawn bar.
  ~ConsoleProgressWindow() override {
    if (show_ && drawn_) std::fputs("\r\033[K", err_);
  }
  void SetRange(int barId, int low, int high) override {
    // The bar follows the last bar given a range: the finest-grained one.
    barId_ = barId;
    low_ = low;
    high_ = high;
  }
  void SetPosition(int barId, int position) override {
    // Positions for any bar other than the last one given a range are dropped.
    if (barId != barId_) return;
    position_ = position;
    Draw();
  }
  void SetText(int, std::string_view text) override {
    // The label is cut to 40 characters to keep the bar on one line.
    label_ = std::string(text.substr(0, 40));
    Draw();
  }

 private:
  void Draw() {
    if (!show_) return;
    int span = high_ - low_;
    // The 64-bit product keeps position times 100 from overflowing. For example, low 0, high 200
    // and position 50 give 25 percent, while an empty or inverted range shows 0.
    int percent = span > 0 ? static_cast<int>(100LL * (position_ - low_) / span) : 0;
    // Skipping unchanged frames keeps frequent SetPosition calls from flooding the terminal.
    if (percent == lastPercent_ && label_ == lastLabel_) return;
    lastPercent_ = percent;
    lastLabel_ = label_;
    // There are 25 cells of 4 percent each, so 25 percent fills 6 cells and pads 19 with spaces.
    int filled = percent / 4;
    std::fprintf(err_, "\r\033[K[%.*s%*s] %3d%% %s", filled, "#########################", 25 - filled,
                 "", percent, label_.c_str());
    std::fflush(err_);
    drawn_ = true;
  }

  std::FILE* err_;
  bool show_;
  bool drawn_ = false;
  int barId_ = 0, low_ = 0, high_ = 0, position_ = 0, lastPercent_ = -1;
  std::string label_, lastLabel_;
};

}  // namespace

ConsolePlatform::ConsolePlatform(ConsolePolicy policy, std::FILE* err)
    : policy_(std::move(policy)), err_(err) {
  // Bars are drawn only to a terminal and only when not quiet; a log file still gets messages, but
  // no bars.
  showBars_ = !policy_.quiet && ::isatty(::fileno(err_));
  std::signal(SIGINT, OnInterrupt);
}

// Restores default Ctrl-C handling so that later interrupts are no longer routed to Pump.
ConsolePlatform::~ConsolePlatform() { std::signal(SIGINT, SIG_DFL); }

Button ConsolePlatform::ShowMessageBox(Owner, const Message& message) {
  Button answer = Button::kOk;
  switch (message.flags) {
    case kExclamationYesNo:
      // Yes to the abort question follows from the Ctrl-C that Pump turned into an abort.
      answer = (policy_.answerYes || IsAbortQuestion(message.textId)) ? Button::kYes : Button::kNo;
      break;
    case kOkCancel:
      answer = policy_.answerYes ? Button::kOk : Button::kCancel;
      break;
    case kRetryCancel:
      // Nothing changes between two tries of a script, so Retry would loop.
      answer = Button::kCancel;
      break;
    default:
      break;
  }
  std::fprintf(err_, "%s: %s", message.caption.c_str(), message.text.c_str());
  if (message.flags == kExclamationYesNo || message.flags == kOkCancel ||
      message.flags == kRetryCancel) {
    std::fprintf(err_, " [%s]", ButtonName(answer));
  }
  std::fputc('\n', err_);
  return answer;
}

std::optional<int> ConsolePlatform::Choose(Owner, const ChoiceRequest& request) {
  auto it = policy_.choices.find(request.dialogId);
  if (it != policy_.choices.end()) {
    const int last = static_cast<int>(request.options.size()) - 1;
    // Choices are zero-based indices printed one-based. With 3 options and a stored 5, this prints
    // "choice 6 ... using 3" and returns 2.
    if (last >= 0 && it->second > last) {
      // A level above the highest offered takes the highest, and says so.
      std::fprintf(err_, "%s: choice %d is not offered, using %d\n", request.title.c_str(),
                   it->second + 1, last + 1);
      return last;
    }
    return it->second;
  }
  auto flag = policy_.choiceFlags.find(request.dialogId);
  std::fprintf(err_, "%s: an answer is needed", request.title.c_str());
  if (flag != policy_.choiceFlags.end()) std::fprintf(err_, " (give %s)", flag->second.c_str());
  std::fputc('\n', err_);
  // No answer is given, so the caller sees the dialog as unanswered.
  return std::nullopt;
}

std::optional<std::string> ConsolePlatform::AskSaveFileName(Owner, const FileRequest&) {
  // An empty configured name counts as no name given.
  if (policy_.saveFileName.empty()) return std::nullopt;
  return policy_.saveFileName;
}

std::optional<std::vector<std::string>> ConsolePlatform::AskOpenFileNames(Owner,
                                                                          const FileRequest&) {
  return std::nullopt;
}

std::optional<std::uint32_t> ConsolePlatform::ChooseColour(Owner, ColourRequest&) {
  return std::nullopt;
}

std::unique_ptr<ProgressWindow> ConsolePlatform::OpenProgress(Owner, int) {
  return std::make_unique<ConsoleProgressWindow>(err_, showBars_);
}

void ConsolePlatform::Pump() {
  if (gInterrupted) {
    gInterrupted = 0;
    // The flag is cleared first so that one Ctrl-C raises exactly one abort.
    RaiseAbort();
  }
}

MissingFileAnswer ConsolePlatform::AskMissingFile(Owner, const std::string& name) {
  // A script cannot pick a replacement; the job itself reports the file if it needs it.
  std::fprintf(err_, "Cannot Find File!: %s\n", name.c_str());
  // Loading goes ahead without the file.
  return MissingFileAnswer::kLoadAnyway;
}

}  // namespace vexa::platform
