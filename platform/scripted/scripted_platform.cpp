// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/scripted/scripted_platform.h"

namespace vexa::platform {

class ScriptedProgressWindow : public ProgressWindow {
 public:
  ScriptedProgressWindow(ScriptedPlatform& platform, int layoutId)
      : platform_(platform), layoutId_(layoutId) {
    platform_.progress_.push_back({ProgressEvent::Kind::kOpen, layoutId_, 0, 0, 0, {}});
  }
  ~ScriptedProgressWindow() override {
    platform_.progress_.push_back({ProgressEvent::Kind::kClose, layoutId_, 0, 0, 0, {}});
  }
  void SetRange(int barId, int low, int high) override {
    platform_.progress_.push_back({ProgressEvent::Kind::kRange, layoutId_, barId, low, high, {}});
  }
  void SetPosition(int barId, int position) override {
    platform_.progress_.push_back({ProgressEvent::Kind::kPosition, layoutId_, barId, position, 0, {}});
  }
  void SetText(int controlId, std::string_view text) override {
    platform_.progress_.push_back(
        {ProgressEvent::Kind::kText, layoutId_, controlId, 0, 0, std::string(text)});
  }

 private:
  ScriptedPlatform& platform_;
  int layoutId_;
};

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
  current_ = std::move(answers_.front());
  answers_.pop_front();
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
  if (!answer || answer->names.empty()) return std::nullopt;
  return answer->names.front();
}

std::optional<std::vector<std::string>> ScriptedPlatform::AskOpenFileNames(
    Owner, const FileRequest& request) {
  fileRequests_.push_back(request);
  bool cancelled = false;
  const FileAnswer* answer = Next<FileAnswer>("open file names", cancelled);
  if (!answer) return std::nullopt;
  return answer->names;
}

std::optional<std::uint32_t> ScriptedPlatform::ChooseColour(Owner, ColourRequest&) {
  bool cancelled = false;
  const ColourAnswer* answer = Next<ColourAnswer>("colour", cancelled);
  if (!answer) return std::nullopt;
  return answer->colour;
}

std::unique_ptr<ProgressWindow> ScriptedPlatform::OpenProgress(Owner, int layoutId) {
  return std::make_unique<ScriptedProgressWindow>(*this, layoutId);
}

void ScriptedPlatform::Pump() {
  ++pumpCount_;
  if (onPump_) onPump_(pumpCount_);
}

MissingFileAnswer ScriptedPlatform::AskMissingFile(Owner, const std::string& name) {
  missingFiles_.push_back(name);
  bool cancelled = false;
  const MissingFileChoice* answer = Next<MissingFileChoice>("missing file", cancelled);
  if (!answer) return MissingFileAnswer::kCancel;
  return answer->answer;
}

}  // namespace vexa::platform
