// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "platform/console/console_platform.h"
#include "platform/messages.h"

namespace vexa::platform {
namespace {

// Captures what the console platform writes to its error stream.
class ConsoleCapture {
 public:
  // std::tmpfile gives an unnamed update-mode file, which is deleted when the destructor closes
  // it.
  ConsoleCapture() : file_(std::tmpfile()) {}
  ~ConsoleCapture() { std::fclose(file_); }
  std::FILE* file() { return file_; }
  std::string Text() {
    // Flushes pending writes and rewinds, so Text returns everything written since construction.
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) out.append(buffer, n);
    return out;
  }

 private:
  std::FILE* file_;
};

// One row of the answer table: the first ConsolePolicy member, the message flags, and the button
// ShowMessage must return.
struct PolicyCase {
  bool answerYes;
  unsigned flags;
  Button expected;
};

class ConsoleAnswers : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(ConsoleAnswers, FollowThePolicy) {
  ConsoleCapture capture;
  ConsolePlatform platform(ConsolePolicy{GetParam().answerYes}, capture.file());
  EXPECT_EQ(ShowMessage(platform, Owner{}, 101, 100, GetParam().flags), GetParam().expected);
}

// Without the first policy member, yes/no answers No and OK/Cancel answers Cancel; with it, they
// answer Yes and OK. Retry/Cancel gives Cancel and an error box gives OK either way.
INSTANTIATE_TEST_SUITE_P(
    Policy, ConsoleAnswers,
    ::testing::Values(PolicyCase{false, kExclamationYesNo, Button::kNo},
                      PolicyCase{true, kExclamationYesNo, Button::kYes},
                      PolicyCase{false, kOkCancel, Button::kCancel},
                      PolicyCase{true, kOkCancel, Button::kOk},
                      PolicyCase{true, kRetryCancel, Button::kCancel},
                      PolicyCase{false, kErrorOk, Button::kOk}));

TEST(ConsolePlatform, WritesCaptionThenText) {
  ConsoleCapture capture;
  ConsolePlatform platform(ConsolePolicy{}, capture.file());
  ShowMessage(platform, Owner{}, 153, 152, kErrorOk, "a.tif");
  ShowMessage(platform, Owner{}, 101, 100, kExclamationYesNo);
  // Each message is one line made of the caption, a colon and the formatted text; a question also
  // shows the answer taken, in brackets.
  EXPECT_EQ(capture.Text(),
            "ERROR!: Error processing file: a.tif!\n"
            "Warning!: This procedure will modify the file on your disk to change the line "
            "screen.\n\nAre you sure you want to do this? [No]\n");
}

TEST(ConsolePlatform, CtrlCRaisesTheAbortFlagAndConfirmsIt) {
  ConsoleCapture capture;
  ConsolePlatform platform(ConsolePolicy{}, capture.file());
  std::raise(SIGINT);
  // The signal alone does not set the flag; Pump is what turns a pending Ctrl-C into
  // AbortRequested.
  EXPECT_FALSE(platform.AbortRequested());
  platform.Pump();
  EXPECT_TRUE(platform.AbortRequested());
  // The person already asked to stop: the abort question is answered Yes even without --yes.
  EXPECT_TRUE(ConfirmAbort(platform, Owner{}));
}

TEST(ConsolePlatform, ChoicesComeFromFlagsOrNameTheMissingFlag) {
  ConsoleCapture capture;
  ConsolePolicy policy;
  // choices holds answers keyed by choice id; choiceFlags names the option that would supply an
  // answer for an id.
  policy.choices[150] = 4;
  policy.choiceFlags[140] = "--aspect";
  ConsolePlatform platform(policy, capture.file());
  EXPECT_EQ(platform.Choose(Owner{}, ChoiceRequest{150, "crop"}), 4);
  // Choice 140 has a flag but no answer, so it is cancelled and the output says which option to
  // give.
  EXPECT_EQ(platform.Choose(Owner{}, ChoiceRequest{140, "Files Have Different Aspect Ratios!"}),
            std::nullopt);
  EXPECT_NE(capture.Text().find("give --aspect"), std::string::npos);
}

}  // namespace
}  // namespace vexa::platform
