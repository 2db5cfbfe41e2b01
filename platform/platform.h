// SPDX-License-Identifier: GPL-3.0-or-later
// The one door through which the engines reach a person or the desktop:
// messages, the choices a dialog would ask for, progress windows and the abort
// flag. The desktop application, vexa-cli and the tests each supply their own
// implementation; the engines never know which one they talk to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::platform {

/// Message box flags. The values are those every caller has always passed.
enum MessageFlags : unsigned {
  kOkCancel = 1,            ///< OK and Cancel, no icon
  kRetryCancel = 5,         ///< Retry and Cancel, no icon
  kErrorOk = 16,            ///< error icon, OK
  kExclamationOk = 48,      ///< exclamation icon, OK
  kExclamationYesNo = 52,   ///< exclamation icon, Yes and No; callers test for Yes
};

/// The button that ended a message box (the values of the classic button ids).
enum class Button : int { kOk = 1, kCancel = 2, kRetry = 4, kYes = 6, kNo = 7 };

/// The window a message or dialog belongs to; null for none (start-up).
/// Only the platform that created a window knows what the handle points at.
struct Owner {
  void* window = nullptr;
};

/// Everything a message box shows, as the engine asked for it.
struct Message {
  int textId = 0;
  int captionId = 0;
  unsigned flags = kErrorOk;
  std::string text;     ///< the formatted text
  std::string caption;  ///< the plain caption
};

/// A choice among numbered options that a dialog would offer (the aspect
/// choice, a crop thumbnail, an enhancement level...). `dialogId` is the
/// layout id of the dialog that stands for the question.
struct ChoiceRequest {
  int dialogId = 0;
  std::string title;
  std::vector<std::string> options;  ///< shown texts, index = answer
  std::vector<bool> enabled;         ///< empty: all enabled
  int initial = 0;                   ///< preselected option
};

/// A request for a file name from an open or save dialog.
struct FileRequest {
  int filterId = 0;             ///< catalogue id of the filter text
  std::string suggestedName;    ///< initial name (save) or folder
  std::string defaultExtension; ///< added by the save dialog when the user types none
  bool multiple = false;        ///< open: several files may be chosen
  bool confirmOverwrite = true; ///< save: ask before replacing an existing file
  int selectedFilter = 0;       ///< the filter pair chosen when the dialog opens (0: the first)
};

/// What to do about a file a project names that cannot be opened.
enum class MissingFileAnswer {
  kSpecifyLocation,      ///< the caller asks for the file with an open-file dialog
  kLoadAnyway,           ///< keep the row with the name as stored
  kLoadWithoutChecking,  ///< keep it, and look for no further files in this open
  kCancel,               ///< stop opening the project
};

/// A colour chooser request. Colours are 0x00BBGGRR, the packed colour layout.
struct ColourRequest {
  std::uint32_t initial = 0;
  std::array<std::uint32_t, 16> customColours{};  ///< updated in place when chosen
};

/// Text rendered for drawing into a picture: one line, 8-bit coverage (0 paper,
/// 255 full ink), rows top-down, `width` bytes a row with no padding. The top
/// row is the top of the font's line cell (its ascent above the baseline).
struct TextBitmap {
  int width = 0;                       ///< pixels
  int height = 0;                      ///< rows
  std::vector<std::uint8_t> coverage;  ///< width × height bytes
};

/// What a print job is called in the printer's queue.
struct PrintRequest {
  std::string documentName;
};

/// A picture handed to a printer, described without any image type: packed
/// rows as in a device-independent bitmap. The pixels are borrowed for the
/// duration of one DrawPicture call.
struct PrintPicture {
  std::int32_t width = 0;   ///< pixels
  std::int32_t height = 0;  ///< rows
  /// 1, 4 or 8 (palette indices; 1- and 4-bit pixels packed from the most
  /// significant bit) or 24 (bytes blue, green, red).
  int bitsPerPixel = 24;
  std::size_t stride = 0;  ///< bytes from one memory row to the next
  bool bottomUp = false;   ///< memory row 0 is the bottom row of the picture
  const std::uint8_t* rows = nullptr;  ///< memory row 0; not owned
  /// Palette of a 1-8 bit picture, 0x00BBGGRR (red in the low byte); at most
  /// 2^bits entries, indices past its end print black.
  std::vector<std::uint32_t> palette;
};

/// Whether `picture` can be read as described: a positive size, a depth of
/// 1, 4, 8 or 24, rows present and a stride that holds a row.
inline bool ValidPrintPicture(const PrintPicture& picture) {
  const int bits = picture.bitsPerPixel;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
  if (picture.width <= 0 || picture.height <= 0 || !picture.rows) return false;
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(picture.width) * bits + 7) / 8;
  return picture.stride >= rowBytes && picture.palette.size() <= 256;
}

/// A rectangle on a printed page in printer dots, relative to the top left
/// corner of the printable area. It may reach past the printable area.
struct PrintRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

/// One printed document of one page, open from the platform's StartPrint
/// until EndDocument or Abort. Dropping it unfinished aborts it.
class PrintDocument {
 public:
  virtual ~PrintDocument() = default;

  /// The printer's horizontal and vertical resolutions, dots per inch.
  virtual int DotsPerInchX() const = 0;
  virtual int DotsPerInchY() const = 0;
  /// The printable area of the page, in dots.
  virtual int PrintableWidth() const = 0;
  virtual int PrintableHeight() const = 0;

  /// Copies the whole of `picture` stretched onto `target`, pixel for pixel
  /// with no smoothing. False, with nothing drawn, when the description is
  /// inconsistent or the target is empty.
  virtual bool DrawPicture(const PrintPicture& picture, const PrintRect& target) = 0;
  /// Draws one line of black text (UTF-8) in a plain sans-serif face whose
  /// characters are `pixelHeight` dots high, centred across `box` with the
  /// top of its line at the box's top. Text wider than the box overhangs it.
  virtual void DrawText(std::string_view text, const PrintRect& box, int pixelHeight) = 0;

  /// Ends the page; false when the printer refused it (the caller aborts).
  virtual bool EndPage() = 0;
  /// Ends the document, handing it to the printer; false when that failed.
  virtual bool EndDocument() = 0;
  /// Drops the document: nothing of it is printed.
  virtual void Abort() = 0;
};

/// A modeless progress window opened by layout id (131, 147, 156, 159, 160 ...).
/// Bars and texts are addressed by their control ids within that layout.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  virtual void SetRange(int barId, int low, int high) = 0;
  virtual void SetPosition(int barId, int position) = 0;
  virtual void SetText(int controlId, std::string_view text) = 0;
};

/// The platform. One exists per process; engines receive it by reference.
class Platform {
 public:
  virtual ~Platform() = default;

  /// Shows a message box and returns the button that closed it.
  virtual Button ShowMessageBox(Owner owner, const Message& message) = 0;

  /// A numbered choice; nullopt when the person cancelled.
  virtual std::optional<int> Choose(Owner owner, const ChoiceRequest& request) = 0;

  /// A file name to save to; nullopt when cancelled.
  virtual std::optional<std::string> AskSaveFileName(Owner owner, const FileRequest& request) = 0;

  /// File names to open (one unless `multiple`); nullopt when cancelled.
  virtual std::optional<std::vector<std::string>> AskOpenFileNames(Owner owner,
                                                                   const FileRequest& request) = 0;

  /// A colour from the colour chooser; nullopt when cancelled.
  virtual std::optional<std::uint32_t> ChooseColour(Owner owner, ColourRequest& request) = 0;

  /// Opens the progress window of this layout; it closes when the pointer dies.
  virtual std::unique_ptr<ProgressWindow> OpenProgress(Owner owner, int layoutId) = 0;

  /// Lets the desktop handle pending events (a Cancel click raises the abort
  /// flag here). Engines call it after every strip or row.
  virtual void Pump() = 0;

  /// The "Cannot Find File!" question, asked while a project opens for each
  /// file it names that cannot be opened for reading; `name` is the full
  /// path looked for. A platform that cannot ask keeps the row as stored.
  virtual MissingFileAnswer AskMissingFile(Owner owner, const std::string& name) {
    (void)owner;
    (void)name;
    return MissingFileAnswer::kLoadAnyway;
  }

  /// Renders `text` (UTF-8, one line) in a plain sans-serif face whose
  /// characters are `pixelHeight` pixels high (the em size, as a font of
  /// negative height asks for). The default uses FreeType with the face
  /// fontconfig finds (platform/text/freetype_text.h). False, with `out`
  /// empty, when no face can be had or the height is not positive.
  virtual bool RenderText(std::string_view text, int pixelHeight, TextBitmap& out);

  /// Shows the print dialog (no page ranges, no selection, printing to a
  /// file offered, copies left to the printer) and opens a one-page document
  /// on the printer chosen. nullptr when the person cancelled or no printer
  /// could be opened; a platform without printers always answers nullptr.
  virtual std::unique_ptr<PrintDocument> StartPrint(Owner owner, const PrintRequest& request) {
    (void)owner;
    (void)request;
    return nullptr;
  }

  /// Marks the list row at `row` (0-based) as the one a message is about.
  virtual void SelectListRow(int row) { (void)row; }

  /// The process-wide abort flag: raised by a progress window's Cancel,
  /// tested by the engines right after each Pump().
  bool AbortRequested() const { return abortRequested_; }
  void RaiseAbort() { abortRequested_ = true; }
  void ClearAbort() { abortRequested_ = false; }

 private:
  bool abortRequested_ = false;
};

}  // namespace vexa::platform
