// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/scripted/scripted_platform.h"

#include <cstdio>
#include <cstdlib>

#include "platform/progress_layouts.h"

namespace vexa::platform {
namespace {

// A progress window or control that the real windows lack would be a fault
// the person meets in the middle of a job; the test that reaches it stops
// here, naming what was asked for.
[[noreturn]] void RefuseProgress(int layoutId, const char* what, int controlId) {
  // A control id of 0 means the layout itself is unknown, not one of its controls.
  if (controlId == 0) {
    std::fprintf(stderr, "Progress layout %d is not in platform/progress_layouts.cpp\n", layoutId);
  } else {
    std::fprintf(stderr,
                 "Progress layout %d has no %s c%d (platform/progress_layouts.cpp lists "
                 "what each window holds)\n",
                 layoutId, what, controlId);
  }
  std::fflush(stderr);
  // Aborting rather than throwing stops the test even where the caller catches exceptions.
  std::abort();
}

}  // namespace

class ScriptedProgressWindow : public ProgressWindow {
 public:
  ScriptedProgressWindow(ScriptedPlatform& platform, int layoutId)
      : platform_(platform), layoutId_(layoutId) {
    // The layout is checked before anything is recorded, so an unknown layout leaves no kOpen
    // event.
    if (!FindProgressLayout(layoutId)) RefuseProgress(layoutId, "", 0);
    // Each window logs kOpen here and kClose when it is destroyed, so its calls are bracketed in
    // the shared event list.
    platform_.progress_.push_back({ProgressEvent::Kind::kOpen, layoutId_, 0, 0, 0, {}});
  }
  ~ScriptedProgressWindow() override {
    platform_.progress_.push_back({ProgressEvent::Kind::kClose, layoutId_, 0, 0, 0, {}});
  }
  void SetRange(int barId, int low, int high) override {
    // The bar is checked before logging, so a bad call stops the test without adding an event.
    RequireBar(barId);
    platform_.progress_.push_back({ProgressEvent::Kind::kRange, layoutId_, barId, low, high, {}});
  }
  void SetPosition(int barId, int position) override {
    RequireBar(barId);
    // The position goes in the first value field; the second stays 0.
    platform_.progress_.push_back({ProgressEvent::Kind::kPosition, layoutId_, barId, position, 0, {}});
  }
  void SetText(int controlId, std::string_view text) override {
    if (!ProgressLayoutHas(layoutId_, controlId, ProgressControl::kText)) {
      RefuseProgress(layoutId_, "text line", controlId);
    }
    platform_.progress_.push_back(
        {ProgressEvent::Kind::kText, layoutId_, controlId, 0, 0, std::string(text)});
  }

 private:
  void RequireBar(int barId) const {
    if (!ProgressLayoutHas(layoutId_, barId, ProgressControl::kBar)) {
      RefuseProgress(layoutId_, "bar", barId);
    }
  }

  ScriptedPlatform& platform_;
  int layoutId_;
};

class ScriptedPrintDocument : public PrintDocument {
 public:
  // The printer answer is copied, so the document keeps its dots and failures after the answer
  // queue moves on.
  ScriptedPrintDocument(ScriptedPlatform& platform, const PrinterAnswer& printer)
      : platform_(platform), printer_(printer) {}
  ~ScriptedPrintDocument() override {
    // A document dropped while open logs kAbort, as the Qt document aborts in that case.
    if (open_) Abort();
  }

  int DotsPerInchX() const override { return printer_.dpiX; }
  int DotsPerInchY() const override { return printer_.dpiY; }
  int PrintableWidth() const override { return printer_.printableWidth; }
  int PrintableHeight() const override { return printer_.printableHeight; }

  bool DrawPicture(const PrintPicture& picture, const PrintRect& target) override {
    if (!ValidPrintPicture(picture) || target.width <= 0 || target.height <= 0) return false;
    PrintCall call{PrintCall::Kind::kPicture};
    call.rect = target;
    call.picture = picture;
    // The caller's row buffer may not outlive the record, so rows is cleared and the bytes are
    // kept in pixels: stride 12 and height 4 copy 48 bytes.
    call.picture.rows = nullptr;
    const std::size_t bytes = picture.stride * static_cast<std::size_t>(picture.height);
    call.pixels.assign(picture.rows, picture.rows + bytes);
    platform_.printCalls_.push_back(std::move(call));
    return true;
  }

  void DrawText(std::string_view text, const PrintRect& box, int pixelHeight) override {
    PrintCall call{PrintCall::Kind::kText};
    call.text = std::string(text);
    call.rect = box;
    call.pixelHeight = pixelHeight;
    platform_.printCalls_.push_back(std::move(call));
  }

  bool EndPage() override {
    // The page end is logged even when failEndPage makes it report failure.
    platform_.printCalls_.push_back({PrintCall::Kind::kEndPage});
    return !printer_.failEndPage;
  }
  bool EndDocument() override {
    // Ending always succeeds here, and the document then counts as closed, so the destructor logs
    // no abort.
    open_ = false;
    platform_.printCalls_.push_back({PrintCall::Kind::kEndDocument});
    return true;
  }
  void Abort() override {
    open_ = false;
    platform_.printCalls_.push_back({PrintCall::Kind::kAbort});
  }

 private:
  ScriptedPlatform& platform_;
  PrinterAnswer printer_;
  bool open_ = true;
};

std::uint32_t PrintCall::PixelAt(int x, int y) const {
  // Bottom-up rows are stored last row first: with height 10, y = 0 reads stored row 9.
  const int row = picture.bottomUp ? picture.height - 1 - y : y;
  const std::uint8_t* p = pixels.data() + static_cast<std::size_t>(row) * picture.stride;
  if (picture.bitsPerPixel == 24) {
    const std::uint8_t* px = p + static_cast<std::size_t>(x) * 3;
    // 24-bit pixels are stored blue, green, red; the bytes 10, 20, 30 give 0x000A141E in the
    // palette's 0x00BBGGRR form.
    return px[2] | (px[1] << 8) | (static_cast<std::uint32_t>(px[0]) << 16);
  }
  const int bits = picture.bitsPerPixel;
  const int perByte = 8 / bits;
  // The leftmost pixel sits in the high bits: at 4 bits x = 3 reads the low nibble of byte 1, and
  // at 1 bit x = 0 shifts by 7.
  const int shift = (perByte - 1 - x % perByte) * bits;
  const std::size_t index = (p[x / perByte] >> shift) & ((1u << bits) - 1);
  // An index outside the palette reads as 0.
  return index < picture.palette.size() ? picture.palette[index] : 0;
}

// Takes the next answer when it is of kind T. A Cancelled answer, a missing
// one or one of another kind all count as cancel; the last two are recorded
// so the test sees that the script and the flow disagree.
template <class T>
const T* ScriptedPlatform::Next(const char* what, bool& cancelled) {
  cancelled = false;
  if (answers_.empty()) {
    unanswered_.push_back(std::string(what) + ": no answer queued");
    cancelled = true;
    return nullptr;
  }
  // The answer is kept in current_ because the returned pointer points into it; it stays valid
  // until the next call of Next.
  current_ = std::move(answers_.front());
  answers_.pop_front();
  // A Cancelled answer is what the script asked for, so it is not logged as unanswered.
  if (std::holds_alternative<Cancelled>(current_)) {
    cancelled = true;
    return nullptr;
  }
  if (const T* answer = std::get_if<T>(&current_)) return answer;
  unanswered_.push_back(std::string(what) + ": queued answer is of another kind");
  cancelled = true;
  return nullptr;
}

Button ScriptedPlatform::ShowMessageBox(Owner, const Message& message) {
  messages_.push_back(message);
  // A box with only an OK button asks nothing.
  if (message.flags == kErrorOk || message.flags == kExclamationOk || message.flags == 0) {
    return Button::kOk;
  }
  bool cancelled = false;
  const Button* button = Next<Button>("message", cancelled);
  if (button) return *button;
  // Without an answer a Yes/No exclamation box gives No and every other box gives Cancel.
  return message.flags == kExclamationYesNo ? Button::kNo : Button::kCancel;
}

std::optional<int> ScriptedPlatform::Choose(Owner, const ChoiceRequest& request) {
  choices_.push_back(request);
  bool cancelled = false;
  const ChoiceAnswer* answer = Next<ChoiceAnswer>("choice", cancelled);
  if (!answer) return std::nullopt;
  return answer->value;
}

std::optional<std::string> ScriptedPlatform::AskSaveFileName(Owner, const FileRequest& request) {
  fileRequests_.push_back(request);
  bool cancelled = false;
  const FileAnswer* answer = Next<FileAnswer>("save file name", cancelled);
  // An answer without names counts as cancel for a save; only the first name is used.
  if (!answer || answer->names.empty()) return std::nullopt;
  return answer->names.front();
}

std::optional<std::vector<std::string>> ScriptedPlatform::AskOpenFileNames(
    Owner, const FileRequest& request) {
  fileRequests_.push_back(request);
  bool cancelled = false;
  const FileAnswer* answer = Next<FileAnswer>("open file names", cancelled);
  if (!answer) return std::nullopt;
  // Opening gives back the names as queued, even an empty list.
  return answer->names;
}

// The request's custom colours are left as they are.
std::optional<std::uint32_t> ScriptedPlatform::ChooseColour(Owner, ColourRequest&) {
  bool cancelled = false;
  const ColourAnswer* answer = Next<ColourAnswer>("colour", cancelled);
  if (!answer) return std::nullopt;
  return answer->colour;
}

std::unique_ptr<ProgressWindow> ScriptedPlatform::OpenProgress(Owner, int layoutId) {
  // The window's constructor stops the test for a layout that the real windows lack.
  return std::make_unique<ScriptedProgressWindow>(*this, layoutId);
}

void ScriptedPlatform::Pump() {
  ++pumpCount_;
  // The callback gets the running count, which is 1 at the first pump.
  if (onPump_) onPump_(pumpCount_);
}

MissingFileAnswer ScriptedPlatform::AskMissingFile(Owner, const std::string& name) {
  missingFiles_.push_back(name);
  bool cancelled = false;
  const MissingFileChoice* answer = Next<MissingFileChoice>("missing file", cancelled);
  // A missing, cancelled or wrongly typed answer cancels.
  if (!answer) return MissingFileAnswer::kCancel;
  return answer->answer;
}

std::unique_ptr<PrintDocument> ScriptedPlatform::StartPrint(Owner, const PrintRequest& request) {
  // Every print dialog is counted, including those cancelled.
  ++printDialogs_;
  bool cancelled = false;
  const PrinterAnswer* printer = Next<PrinterAnswer>("print dialog", cancelled);
  if (!printer) return nullptr;
  // kStart, with the document's name, is logged only when a printer answer was queued.
  printCalls_.push_back({PrintCall::Kind::kStart, request.documentName});
  return std::make_unique<ScriptedPrintDocument>(*this, *printer);
}

}  // namespace vexa::platform
