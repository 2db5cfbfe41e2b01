// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>

#include "platform/messages.h"
#include "platform/progress_layouts.h"
#include "platform/scripted/scripted_platform.h"

namespace vexa::platform {
namespace {

TEST(ShowMessage, RecordsIdsFlagsFormattedTextAndPlainCaption) {
  ScriptedPlatform platform;
  Button b = ShowMessage(platform, Owner{}, 153, 152, kErrorOk, "/tmp/in.tif");
  EXPECT_EQ(b, Button::kOk);
  ASSERT_EQ(platform.messages().size(), 1u);
  const Message& m = platform.messages()[0];
  EXPECT_EQ(m.textId, 153);
  EXPECT_EQ(m.captionId, 152);
  // Flags are recorded exactly as passed; kErrorOk is 16.
  EXPECT_EQ(m.flags, 16u);
  // The text is formatted with the trailing arguments, here the file path.
  EXPECT_EQ(m.text, "Error processing file: /tmp/in.tif!");
  EXPECT_EQ(m.caption, "ERROR!");
  // An OK-only box asks nothing, so it takes no answer from the queue.
  EXPECT_TRUE(platform.unanswered().empty());
}

TEST(ShowMessage, CaptionIsNotFormatted) {
  ScriptedPlatform platform;
  // Caption 93 contains printf conversions, so formatting would have changed it; it comes back
  // unchanged.
  ShowMessage(platform, Owner{}, 4, 93, kExclamationOk, 1, 'x');
  EXPECT_EQ(platform.messages()[0].caption, "Enhance=%d%c  (%d times the size w=%d h=%d)");
}

// The answer queue holds buttons, choices and file names together and hands them out in the order
// they were queued, one per question.
TEST(ScriptedPlatform, AnswersQuestionsInOrderAndReportsWhatIsMissing) {
  ScriptedPlatform platform;
  platform.Answer(Button::kYes);
  platform.Answer(ChoiceAnswer{3});
  platform.Answer(FileAnswer{{"/tmp/out.tif"}});
  EXPECT_EQ(ShowMessage(platform, Owner{}, 28, 29, kExclamationYesNo), Button::kYes);
  EXPECT_EQ(platform.Choose(Owner{}, ChoiceRequest{172, "crop", {"a", "b", "c", "d"}}), 3);
  EXPECT_EQ(platform.AskSaveFileName(Owner{}, FileRequest{106}), "/tmp/out.tif");
  // pendingAnswers counts queued answers not yet used; unanswered lists questions that found no
  // usable answer.
  EXPECT_EQ(platform.pendingAnswers(), 0u);
  EXPECT_TRUE(platform.unanswered().empty());

  // Nothing queued: a question gets No, a choice is cancelled, and both are recorded.
  EXPECT_EQ(ShowMessage(platform, Owner{}, 28, 29, kExclamationYesNo), Button::kNo);
  // Both the question and the choice are recorded as unanswered.
  EXPECT_EQ(platform.Choose(Owner{}, ChoiceRequest{}), std::nullopt);
  EXPECT_EQ(platform.unanswered().size(), 2u);

  // An answer of the wrong kind is a cancel too, and is reported.
  platform.Answer(Button::kOk);
  // A queued button does not fit a colour request, so the request is cancelled and recorded,
  // making three.
  EXPECT_EQ(platform.ChooseColour(Owner{}, *std::make_unique<ColourRequest>()), std::nullopt);
  EXPECT_EQ(platform.unanswered().size(), 3u);
  platform.Answer(Cancelled{});
  EXPECT_EQ(platform.AskOpenFileNames(Owner{}, FileRequest{70, "", "", true}), std::nullopt);
  // Cancelled{} is a proper answer, so this cancel is not recorded and the count stays at three.
  EXPECT_EQ(platform.unanswered().size(), 3u);
}

TEST(ScriptedPlatform, RecordsProgressWindowsInOrder) {
  ScriptedPlatform platform;
  {
    auto window = platform.OpenProgress(Owner{}, 131);
    window->SetRange(1118, 0, 3);
    window->SetPosition(1005, 2);
    window->SetText(1011, "Saving...");
  }
  const auto& events = platform.progress();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].kind, ProgressEvent::Kind::kOpen);
  EXPECT_EQ(events[0].layoutId, 131);
  EXPECT_EQ(events[1].kind, ProgressEvent::Kind::kRange);
  EXPECT_EQ(events[1].high, 3);
  // The position event keeps its value in the low field.
  EXPECT_EQ(events[2].low, 2);
  EXPECT_EQ(events[3].text, "Saving...");
  EXPECT_EQ(events[4].kind, ProgressEvent::Kind::kClose);
}

// The scripted windows hold what the real ones hold: every engine test run
// through this platform stops at a control its window lacks.
struct RefusedCase {
  const char* name;
  std::function<void(ScriptedPlatform&)> call;
  const char* report;
};
// Lets gtest print a case by its name instead of the bytes of its std::function.
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}
class ScriptedProgressRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ScriptedProgressRefuses, WhatTheWindowLacks) {
  // The threadsafe style re-runs the test binary for the child process that is expected to die,
  // instead of forking the current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScriptedPlatform platform;
  // The report is a regular expression matched against what the dying call writes to stderr.
  EXPECT_DEATH(GetParam().call(platform), GetParam().report);
}

// The cases cover a layout id missing from the table, a text line asked of a layout without one, a
// bar call on a control that is a text line, and a bar id from another layout; 1005 is a bar of
// layout 131.
INSTANTIATE_TEST_SUITE_P(
    Controls, ScriptedProgressRefuses,
    ::testing::Values(
        RefusedCase{"UnknownLayout", [](ScriptedPlatform& p) { p.OpenProgress(Owner{}, 4242); },
                    "Progress layout 4242 is not in"},
        RefusedCase{
            "TextLineAsked",
            [](ScriptedPlatform& p) { p.OpenProgress(Owner{}, 156)->SetText(1011, "Saving..."); },
            "Progress layout 156 has no text line c1011"},
        RefusedCase{"BarAskedOfATextLine",
                    [](ScriptedPlatform& p) { p.OpenProgress(Owner{}, 131)->SetPosition(1011, 1); },
                    "Progress layout 131 has no bar c1011"},
        RefusedCase{"BarOfAnotherWindow",
                    [](ScriptedPlatform& p) { p.OpenProgress(Owner{}, 159)->SetRange(1005, 0, 9); },
                    "Progress layout 159 has no bar c1005"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// calls counts the events each layout should produce: a range and a position per bar, one event
// per text line, and an open and a close. An equal total shows every listed control was accepted
// and recorded once.
TEST(ScriptedProgress, AcceptsEveryControlTheTableLists) {
  ScriptedPlatform platform;
  std::size_t calls = 0;
  for (const ProgressLayout& row : ProgressLayouts()) {
    // window is destroyed at the end of each pass, which records its close before the next open.
    auto window = platform.OpenProgress(Owner{}, row.layoutId);
    for (int bar : row.bars) {
      window->SetRange(bar, 0, 10);
      window->SetPosition(bar, 5);
      calls += 2;
    }
    for (int text : row.texts) {
      window->SetText(text, "Saving...");
      ++calls;
    }
    calls += 2;  // open and close
  }
  EXPECT_EQ(platform.progress().size(), calls);
}

TEST(ConfirmAbort, NoResumesAndClearsTheFlagAnythingElseAborts) {
  ScriptedPlatform platform;
  // n counts pump calls from 1, so the abort is raised on the second Pump.
  platform.OnPump([&](int n) {
    if (n == 2) platform.RaiseAbort();
  });
  platform.Pump();
  EXPECT_FALSE(platform.AbortRequested());
  platform.Pump();
  ASSERT_TRUE(platform.AbortRequested());

  // No resumes the job: ConfirmAbort returns false and clears the flag.
  platform.Answer(Button::kNo);
  EXPECT_FALSE(ConfirmAbort(platform, Owner{}));
  EXPECT_FALSE(platform.AbortRequested());

  platform.RaiseAbort();
  // Yes confirms: ConfirmAbort returns true and the flag stays raised.
  platform.Answer(Button::kYes);
  EXPECT_TRUE(ConfirmAbort(platform, Owner{}));
  EXPECT_TRUE(platform.AbortRequested());

  // A box closed without an answer is not a No: the job stops.
  platform.Answer(Button::kCancel);
  EXPECT_TRUE(ConfirmAbort(platform, Owner{}));
  // One abort question was asked per ConfirmAbort call.
  ASSERT_EQ(platform.messages().size(), 3u);
  EXPECT_EQ(platform.messages()[0].text, "Are you sure you want to abort?");
  EXPECT_EQ(platform.messages()[0].caption, "Abort!!!");
  EXPECT_EQ(platform.messages()[0].flags, 52u);
}

}  // namespace
}  // namespace vexa::platform
