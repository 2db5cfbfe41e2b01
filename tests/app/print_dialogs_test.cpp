// SPDX-License-Identifier: GPL-3.0-or-later
// The printing windows: Print File and Pitch Test driven by control id with
// the scripted platform's recording printer, and the desktop's own print
// dialog opening a real (PDF) document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "app/print/line_screen_test_dialog.h"
#include "app/print/print_commands.h"
#include "app/print/print_file_dialog.h"
#include "app/ui/layout.h"
#include "tests/app/modal_window.h"
#include "app/ui/layout_ids.h"
#include "image/format_plugins.h"
#include "image/output_tiff.h"
#include "platform/qt/qt_platform.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/support/fixture_images.h"

namespace vexa::app {
namespace {

using platform::PrintCall;
using platform::PrinterAnswer;
using platform::ScriptedPlatform;

using test_windows::WhenModal;

// Going through QAbstractButton lets one helper click push buttons, radio buttons and check boxes
// alike.
void Click(QWidget* root, int id) {
  Control<QAbstractButton>(root, id)->click();
}
QString Field(QWidget* root, int id) {
  return Control<QLineEdit>(root, id)->text();
}

// Starting from zeroed settings means any field that ApplyDefaults leaves alone is 0 rather than
// indeterminate.
core::ProcessSettings Defaults() {
  core::ProcessSettings s = core::ZeroSettings();
  core::ApplyDefaults(s);
  return s;
}

// An output file 10 × 2 inches made for 60 lpi.
std::string TenInchFile(const testing::TempFolder& folder) {
  // The file is 240 × 48 pixels at 24 per inch, which is 10 × 2 inches. The Print File dialog
  // reads width 10, height 2 and line screen 60 back from this file. Each WriteRow and the Open
  // and Close calls must return 0 for the file to be usable.
  const std::string path = folder.File("ten.tif");
  image::OutputFormat format;
  format.width = 240;
  format.height = 48;
  format.xResolution = format.yResolution = 24;
  format.record = "FINAL: IMAGES=4 BOOST=1 LPI=60 X=10inch Y=2inch LPI=60 VERT SEP=0";
  image::OutputTiff out;
  EXPECT_EQ(out.Open(path, format), 0);
  for (int y = 0; y < 48; ++y) EXPECT_EQ(out.WriteRow(), 0);
  EXPECT_EQ(out.Close(), 0);
  return path;
}

// Each picture call adds 1 through the bool-to-int conversion; text and other calls add 0.
int Pictures(const ScriptedPlatform& platform) {
  int n = 0;
  for (const PrintCall& call : platform.printCalls()) n += call.kind == PrintCall::Kind::kPicture;
  return n;
}

// ---- Print File -------------------------------------------------------------------

TEST(PrintFileWindow, WithoutAResultChoosesAFileAtOnceAndRecomputesWhileTyping) {
  // Without a result, Prepare asks for a file at once and takes the queued path. Both source
  // radios are then disabled, disk is checked, and the from-fields hold 10, 2 and 60.
  testing::TempFolder folder;
  const std::string path = TenInchFile(folder);
  ScriptedPlatform platform;
  platform.Answer(platform::FileAnswer{{path}});
  PrintFileDialog dialog({false}, platform, nullptr);
  QWidget* root = dialog.layout();
  dialog.Prepare();
  EXPECT_EQ(platform.fileRequests().size(), 1u);
  EXPECT_TRUE(Control<QRadioButton>(root, PrintFileDialog::kDiskRadioId)->isChecked());
  EXPECT_FALSE(Control<QRadioButton>(root, PrintFileDialog::kOutputRadioId)->isEnabled());
  EXPECT_FALSE(Control<QRadioButton>(root, PrintFileDialog::kDiskRadioId)->isEnabled());
  EXPECT_EQ(Field(root, PrintFileDialog::kFileNameId).toStdString(), path);
  EXPECT_EQ(Field(root, PrintFileDialog::kFromWidthId), "10");
  EXPECT_EQ(Field(root, PrintFileDialog::kFromHeightId), "2");
  EXPECT_EQ(Field(root, PrintFileDialog::kFromLineScreenId), "60");
  EXPECT_EQ(Field(root, PrintFileDialog::kPrintLineScreenId), "60");

  // setText does not emit textEdited, so the signal is emitted by hand to run the recalculation.
  // At 61 lpi the width is 10 × 60 ÷ 61 = 9.83607 and the height 2 × 60 ÷ 61 = 1.96721.
  auto* edit = Control<QLineEdit>(root, PrintFileDialog::kPrintLineScreenId);
  edit->setText("61");
  emit edit->textEdited(edit->text());
  EXPECT_EQ(Field(root, PrintFileDialog::kPrintWidthId), "9.83607");
  EXPECT_EQ(Field(root, PrintFileDialog::kPrintHeightId), "1.96721");
  edit->setText("6x");  // reads as 6: scanf stops at the x
  emit edit->textEdited(edit->text());
  // "6x" reads as 6, so the width becomes 10 × 60 ÷ 6 = 100.
  EXPECT_EQ(Field(root, PrintFileDialog::kPrintWidthId), "100");
  edit->setText("abc");  // no number: the last one stays
  emit edit->textEdited(edit->text());
  EXPECT_EQ(Field(root, PrintFileDialog::kPrintWidthId), "100");

  // The field is reset to 61 before Run. WhenModal clicks OK only after Run's own loop has
  // started, and the returned choice carries the disk file and the recomputed width.
  edit->setText("61");
  emit edit->textEdited(edit->text());
  WhenModal([](QWidget* modal) { Click(modal, kOkId); });
  const std::optional<print::PrintFileChoice> choice = dialog.Run();
  ASSERT_TRUE(choice);
  EXPECT_TRUE(choice->diskFile);
  EXPECT_EQ(choice->fileName, path);
  EXPECT_DOUBLE_EQ(choice->width, 9.83607);
}

TEST(PrintFileWindow, LabelsFollowTheUnitsAndTheOutputRadioLocksSelectFile) {
  ScriptedPlatform platform;
  // This opening starts with a result, so the output radio is chosen. Its labels come out in
  // centimetres, with the barrier line-screen text.
  print::PrintFileOpening opening{true, 10, 15, 20, true, false, true};
  PrintFileDialog dialog(opening, platform, nullptr);
  QWidget* root = dialog.layout();
  EXPECT_EQ(Control<QLabel>(root, PrintFileDialog::kWidthLabelId)->text(), "&Width (cm):");
  EXPECT_EQ(Control<QLabel>(root, PrintFileDialog::kHeightLabelId)->text(), "&Height (cm):");
  EXPECT_EQ(Control<QLabel>(root, PrintFileDialog::kLineScreenLabelId)->text(),
            "&Barriers (bpcm):");
  dialog.Prepare();
  EXPECT_TRUE(platform.fileRequests().empty()) << "with a result nothing is asked at once";
  EXPECT_TRUE(Control<QRadioButton>(root, PrintFileDialog::kOutputRadioId)->isChecked());
  EXPECT_FALSE(Control<QPushButton>(root, PrintFileDialog::kSelectFileId)->isEnabled());
  EXPECT_EQ(Field(root, PrintFileDialog::kPrintWidthId), "10");

  // Disk file with nothing read yet opens the chooser; Cancel leaves it so.
  platform.Answer(platform::Cancelled{});
  Click(root, PrintFileDialog::kDiskRadioId);
  EXPECT_EQ(platform.fileRequests().size(), 1u);
  EXPECT_TRUE(Control<QPushButton>(root, PrintFileDialog::kSelectFileId)->isEnabled());
  EXPECT_EQ(Field(root, PrintFileDialog::kPrintWidthId), "0");

  // Going back to the output radio restores the result's width of 10. Cancelling the window makes
  // Run return an empty optional.
  Click(root, PrintFileDialog::kOutputRadioId);
  EXPECT_EQ(Field(root, PrintFileDialog::kPrintWidthId), "10");
  WhenModal([](QWidget* modal) { Click(modal, kCancelId); });
  EXPECT_FALSE(dialog.Run());
}

// With an empty result, PrintJobResult goes through the Print File window. The queued answers are
// used in order: the file first, then the printer. It reports kNoResult and leaves result.count at
// 0.
TEST(PrintCommands, PrintFileFromTheMenuPrintsTheChosenFileAtTheNewLineScreen) {
  testing::TempFolder folder;
  const std::string path = TenInchFile(folder);
  ScriptedPlatform platform;
  // The plugin directory string needs its trailing slash.
  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  core::ProcessSettings working = Defaults();
  core::JobResult result;
  platform.Answer(platform::FileAnswer{{path}});
  platform.Answer(PrinterAnswer{600, 600, 6600, 6300});
  WhenModal([](QWidget* modal) {
    auto* edit = Control<QLineEdit>(modal, PrintFileDialog::kPrintLineScreenId);
    edit->setText("61");
    emit edit->textEdited(edit->text());
    Click(modal, kOkId);
  });
  // The Print button without a result goes the same way.
  EXPECT_EQ(PrintJobResult(platform, nullptr, plugins, working, result),
            print::PrintOutcome::kNoResult);
  ASSERT_EQ(Pictures(platform), 1);
  for (const PrintCall& call : platform.printCalls()) {
    if (call.kind == PrintCall::Kind::kPicture) {
      // 5902 is 9.83607 × 600 = 5901.6, rounded to the nearest whole dot.
      EXPECT_EQ(call.rect.width, 5902);
    }
  }
  EXPECT_EQ(result.count, 0);
}

// ---- Pitch Test -------------------------------------------------------------------

TEST(PitchTestWindow, OpensAsTheTableSays) {
  // The start field copies working's line screen of 60.5. With to-file unticked, the width,
  // resolution and 24-bit controls are disabled even though they already hold 7.5 and 600.
  ScriptedPlatform platform;
  core::ProcessSettings working = Defaults();
  working.lineScreen = 60.5;
  LineScreenTestDialog dialog(working, platform, nullptr);
  QWidget* root = dialog.layout();
  EXPECT_EQ(dialog.dialog()->windowTitle(), "Pitch Test");
  EXPECT_EQ(Field(root, LineScreenTestDialog::kStartId), "60.5");
  EXPECT_TRUE(Control<QRadioButton>(root, LineScreenTestDialog::kAccuracyIds[2])->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(root, LineScreenTestDialog::kToFileId)->isChecked());
  EXPECT_FALSE(Control<QLineEdit>(root, LineScreenTestDialog::kWidthId)->isEnabled());
  EXPECT_FALSE(Control<QComboBox>(root, LineScreenTestDialog::kResolutionId)->isEnabled());
  EXPECT_FALSE(Control<QCheckBox>(root, LineScreenTestDialog::kTwentyFourBitId)->isEnabled());
  EXPECT_EQ(Field(root, LineScreenTestDialog::kWidthId), "7.5");
  auto* resolution = Control<QComboBox>(root, LineScreenTestDialog::kResolutionId);
  ASSERT_EQ(resolution->count(), 4);
  EXPECT_EQ(resolution->itemText(3), "2400");
  EXPECT_EQ(resolution->currentText(), "600");
  EXPECT_EQ(Control<QComboBox>(root, LineScreenTestDialog::kStripHeightId)->currentText(), "0.5");
  EXPECT_TRUE(Control<QRadioButton>(root, LineScreenTestDialog::kBothId)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(root, LineScreenTestDialog::kWhiteId)->isEnabled());

  // Ticking to-file enables the width and the 24-bit box. The white box is enabled for triplets
  // only: the doublet radio disables it and the triplet radio enables it again.
  Click(root, LineScreenTestDialog::kToFileId);
  EXPECT_TRUE(Control<QLineEdit>(root, LineScreenTestDialog::kWidthId)->isEnabled());
  EXPECT_TRUE(Control<QCheckBox>(root, LineScreenTestDialog::kTwentyFourBitId)->isEnabled());
  Click(root, LineScreenTestDialog::kDoubletId);
  EXPECT_FALSE(Control<QCheckBox>(root, LineScreenTestDialog::kWhiteId)->isEnabled());
  Click(root, LineScreenTestDialog::kTripletId);
  EXPECT_TRUE(Control<QCheckBox>(root, LineScreenTestDialog::kWhiteId)->isEnabled());
}

// Metric units with the line screen per centimetre switch every text to centimetres. The values
// read back from the controls are flagged as per centimetre.
TEST(PitchTestWindow, CentimetreTextsWhenTheLineScreenIsPerCm) {
  ScriptedPlatform platform;
  core::ProcessSettings working = Defaults();
  working.metricUnits = 1;
  working.lineScreenInInches = 0;
  working.lineScreen = 24;
  LineScreenTestDialog dialog(working, platform, nullptr);
  QWidget* root = dialog.layout();
  EXPECT_EQ(Control<QLabel>(root, LineScreenTestDialog::kStartLabelId)->text(),
            "Starting Lines per CM:");
  EXPECT_EQ(Control<QRadioButton>(root, LineScreenTestDialog::kAccuracyIds[0])->text(), "1 LPCM");
  EXPECT_EQ(Control<QRadioButton>(root, LineScreenTestDialog::kAccuracyIds[3])->text(),
            "0.001 LPCM");
  EXPECT_EQ(Control<QLabel>(root, LineScreenTestDialog::kWidthLabelId)->text(), "Width (cm):");
  EXPECT_TRUE(dialog.TestFromControls().perCentimetre);
  EXPECT_DOUBLE_EQ(dialog.TestFromControls().startLineScreen, 24);
}

// The start is 60, the second accuracy radio is chosen, and white is ticked. An all-default
// printer answer is enough to print.
TEST(PitchTestWindow, PrintSendsElevenStripsToThePrinter) {
  ScriptedPlatform platform;
  core::ProcessSettings working = Defaults();
  LineScreenTestDialog dialog(working, platform, nullptr);
  QWidget* root = dialog.layout();
  Control<QLineEdit>(root, LineScreenTestDialog::kStartId)->setText("60");
  Click(root, LineScreenTestDialog::kAccuracyIds[1]);
  Click(root, LineScreenTestDialog::kWhiteId);
  platform.Answer(PrinterAnswer{});
  WhenModal([](QWidget* modal) { Click(modal, kOkId); });
  EXPECT_TRUE(dialog.Run());
  EXPECT_EQ(dialog.lastPageOutcome(), print::PrintOutcome::kPrinted);
  // Each strip gives two picture calls and three text labels. The labels begin at " 60" and end at
  // " 61".
  EXPECT_EQ(Pictures(platform), 2 * print::kStripCount);
  std::vector<std::string> labels;
  for (const PrintCall& call : platform.printCalls()) {
    if (call.kind == PrintCall::Kind::kText) labels.push_back(call.text);
  }
  ASSERT_EQ(labels.size(), 3u * print::kStripCount);
  EXPECT_EQ(labels.front(), " 60");
  EXPECT_EQ(labels.back(), " 61");
  // The white box: the triplet's third part is white.
  for (const PrintCall& call : platform.printCalls()) {
    // Only the wide pictures are checked. With white ticked, their third pixel column, which is
    // the triplet's third part, must be 0xFFFFFF.
    if (call.kind == PrintCall::Kind::kPicture && call.picture.width > 1000) {
      EXPECT_EQ(call.PixelAt(2, 0), 0xFFFFFFu);
    }
  }
}

// With to-file ticked, the file is chosen from the scripted answer and no print dialog opens.
// Index 0 of the resolution list reads back as 300 in the file options.
TEST(PitchTestWindow, PrintToFileWritesTheTestFile) {
  testing::TempFolder folder;
  const std::string path = folder.File("pitch.tif");
  ScriptedPlatform platform;
  LineScreenTestDialog dialog(Defaults(), platform, nullptr);
  QWidget* root = dialog.layout();
  Control<QLineEdit>(root, LineScreenTestDialog::kStartId)->setText("60");
  Click(root, LineScreenTestDialog::kToFileId);
  Control<QLineEdit>(root, LineScreenTestDialog::kWidthId)->setText("3");
  Control<QComboBox>(root, LineScreenTestDialog::kResolutionId)->setCurrentIndex(0);
  platform.Answer(platform::FileAnswer{{path}});
  WhenModal([](QWidget* modal) { Click(modal, kOkId); });
  EXPECT_TRUE(dialog.Run());
  EXPECT_EQ(dialog.lastFileResult(), 0);
  EXPECT_EQ(platform.printDialogs(), 0);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(dialog.FileOptionsFromControls().resolution, 300);
  EXPECT_DOUBLE_EQ(dialog.FileOptionsFromControls().width, 3);
}

// ---- The desktop's print dialog ------------------------------------------------------

TEST(QtPlatformPrinting, CancelPrintsNothingAndOkOpensADocumentThatHoldsTheOwner) {
  // This test uses the real Qt platform. The first dialog is only inspected and rejected: page
  // ranges must be off and print-to-file on. StartPrint then returns null.
  platform::QtPlatform platform(&LoadLayout);
  QWidget owner;
  WhenModal([](QWidget* modal) {
    auto* dialog = qobject_cast<QPrintDialog*>(modal);
    EXPECT_NE(dialog, nullptr) << "the print dialog is the modal window";
    EXPECT_FALSE(dialog && dialog->testOption(QAbstractPrintDialog::PrintPageRange));
    EXPECT_TRUE(dialog && dialog->testOption(QAbstractPrintDialog::PrintToFile));
    if (dialog) dialog->reject();
  });
  EXPECT_EQ(platform.StartPrint(platform::Owner{&owner}, {"Vexa! Image"}), nullptr);

  // No printer is set up here, so the dialog offers printing to a PDF file;
  // its file field says where.
  testing::TempFolder folder;
  const QString pdf = QString::fromStdString(folder.File("dialog.pdf"));
  // The file field is looked up by its object name inside Qt's print dialog. If it is missing, the
  // dialog is rejected so StartPrint cannot block.
  WhenModal([pdf](QWidget* modal) {
    auto* file = modal->findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!file) {
      ADD_FAILURE() << "the print dialog has no file name field";
      static_cast<QDialog*>(modal)->reject();
      return;
    }
    file->setText(pdf);
    static_cast<QDialog*>(modal)->accept();
  });
  std::unique_ptr<platform::PrintDocument> document =
      platform.StartPrint(platform::Owner{&owner}, {"Vexa! Image"});
  ASSERT_NE(document, nullptr);
  // The owner stays disabled for as long as the document is open. EndDocument enables it again and
  // leaves the PDF on disk.
  EXPECT_FALSE(owner.isEnabled()) << "the owner waits while the document is open";
  EXPECT_GT(document->DotsPerInchX(), 0);
  // The text box is one inch wide, taken from the document's own dots per inch.
  document->DrawText(" 60", {0, 0, document->DotsPerInchX(), 100}, 50);
  EXPECT_TRUE(document->EndPage());
  EXPECT_TRUE(document->EndDocument());
  EXPECT_TRUE(owner.isEnabled());
  EXPECT_TRUE(std::filesystem::exists(pdf.toStdString()));
}

TEST(QtPlatformPrinting, ThePrinterStatusCancelOnlyClosesTheWindow) {
  platform::QtPlatform platform(&LoadLayout);
  // ClearAbort runs first so that the final AbortRequested check shows only what the Cancel button
  // did.
  platform.ClearAbort();
  QWidget owner;
  std::unique_ptr<platform::ProgressWindow> status =
      platform.OpenProgress(platform::Owner{&owner}, kPrinterStatusLayout);
  owner.setEnabled(false);  // as the printing does
  QWidget* window = nullptr;
  // The status window is found among the top-level widgets by its layout-id property, and it must
  // be visible. The last match wins.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->property(platform::kLayoutIdProperty).toInt() == kPrinterStatusLayout &&
        top->isVisible()) {
      window = top;
    }
  }
  ASSERT_NE(window, nullptr);
  // Cancel stays enabled even though the owner is disabled. Clicking it hides the window without
  // requesting an abort.
  EXPECT_TRUE(Control<QPushButton>(window, kCancelId)->isEnabled());
  Click(window, kCancelId);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(platform.AbortRequested()) << "the printing goes on";
}

}  // namespace
}  // namespace vexa::app
