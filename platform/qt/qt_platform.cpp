// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/qt_platform.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/progress_layouts.h"
#include "platform/qt/control_lookup.h"
#include "platform/qt_print/qt_print_document.h"
#include "resources/text_services.h"

namespace vexa::platform {
namespace {

// The id of every Cancel button. It also acts as the missing-file dialog's result code, which
// MissingFileAnswerFor maps to kCancel by default.
constexpr int kCancelId = 2;
constexpr int kMissingFileLayout = 187;
constexpr int kMissingPathText = 1011;
// Each missing-file button ends the dialog with its own id as the result of exec(), so these ids
// double as the answers MissingFileAnswerFor decodes.
constexpr int kSpecifyLocationId = 1236;
constexpr int kLoadAnywayId = 1066;
constexpr int kLoadWithoutCheckingId = 1235;
// Its progress window's Cancel only hides the window, and the window is placed apart from the
// owner that printing disables.
constexpr int kPrinterStatusLayout = 139;
constexpr int kPrintErrorCaptionId = 54;  // "Print Error!"

// Catalogue texts and request strings are UTF-8.
QString FromUtf8(const std::string& text) {
  return QString::fromStdString(text);
}

// File names go to and from the system in its own encoding, not as UTF-8 text.
std::string PathFromQt(const QString& path) {
  // encodeName converts to the local 8-bit file name encoding, and decodeName below reverses it.
  return QFile::encodeName(path).toStdString();
}
QString PathToQt(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

// Filter catalogue text becomes filter pairs and then Qt name filter strings. The order is kept,
// so FileRequest::selectedFilter indexes this list directly.
QStringList NameFiltersFor(int filterId) {
  QStringList list;
  for (const std::string& filter :
       resources::QtNameFilters(resources::FilterPairs(resources::LoadFilter(filterId)))) {
    list << FromUtf8(filter);
  }
  return list;
}

// An empty name leaves the dialog's own start folder. A folder opens the dialog inside it, and a
// file opens the dialog in its folder with its name preselected.
void StartIn(QFileDialog& dialog, const std::string& suggestedName) {
  if (suggestedName.empty()) return;
  QFileInfo info(PathToQt(suggestedName));
  if (info.isDir()) {
    dialog.setDirectory(info.absoluteFilePath());
  } else {
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
}

// A layout's top widget may be a dialog already; anything else is wrapped in
// one so every dialog is run the same way.
std::unique_ptr<QDialog> AsDialog(std::unique_ptr<QWidget> root, QWidget* owner) {
  // Ownership moves from `root` to `result`; release() comes first so the dialog is not deleted
  // twice. setParent replaces the window flags, so Qt::Dialog is passed along to keep it a
  // separate window rather than a child widget.
  if (auto* dialog = qobject_cast<QDialog*>(root.get())) {
    root.release();
    std::unique_ptr<QDialog> result(dialog);
    result->setParent(owner, result->windowFlags() | Qt::Dialog);
    return result;
  }
  auto dialog = std::make_unique<QDialog>(owner);
  dialog->setWindowTitle(root->windowTitle());
  // Copied so RequireControl can name this layout when it reports a missing control.
  dialog->setProperty(kLayoutIdProperty, root->property(kLayoutIdProperty));
  auto* layout = new QVBoxLayout(dialog.get());
  layout->setContentsMargins(0, 0, 0, 0);
  // Turns a top-level root into an embedded child of the wrapping dialog.
  root->setWindowFlags(Qt::Widget);
  layout->addWidget(root.release());
  return dialog;
}

// The setter is chosen by widget kind; any other widget gets the text as its window title.
void SetControlText(QWidget* control, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else {
    control->setWindowTitle(text);
  }
}

// A progress window must not vanish under a running job: closing it or
// pressing Escape counts as its Cancel.
class CancelOnClose : public QObject {
 public:
  CancelOnClose(Platform& platform, QObject* parent) : QObject(parent), platform_(platform) {}

 protected:
  // Close is ignored and Escape is swallowed, so both leave the window up and only raise the abort
  // flag, exactly as Cancel does.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      event->ignore();
      platform_.RaiseAbort();
      return true;
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      platform_.RaiseAbort();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  Platform& platform_;
};

// Loads the shipped layout when there is one. Otherwise it builds a plain window from the progress
// layout table, which also gains any bar or label it is later asked for.
class QtProgressWindow : public ProgressWindow {
 public:
  // The layout is loaded without a parent and attached to `owner` afterwards, depending on whether
  // it is the printer status window.
  QtProgressWindow(QtPlatform& platform, QWidget* owner, int layoutId) {
    std::unique_ptr<QWidget> root = platform.LoadLayout(layoutId, nullptr);
    if (root) {
      window_ = root.release();
    } else {
      // No layout with this id: a plain window with the bars and text lines
      // the engines address in it, which grows any other one asked for.
      window_ = new QDialog;
      window_->setWindowTitle(QStringLiteral("Progress"));
      window_->setProperty(kLayoutIdProperty, layoutId);
      plainLayout_ = new QVBoxLayout(window_);
      // Cancel is added first so that AddPlain can always insert above it.
      auto* cancel = new QPushButton(QStringLiteral("Cancel"), window_);
      cancel->setObjectName(ControlName(kCancelId));
      plainLayout_->addWidget(cancel, 0, Qt::AlignRight);
      window_->setMinimumWidth(320);
      if (const ProgressLayout* known = FindProgressLayout(layoutId)) {
        window_->setWindowTitle(
            QString::fromUtf8(known->title.data(), static_cast<qsizetype>(known->title.size())));
        for (int id : known->texts) AddPlain<QLabel>(id);
        for (int id : known->bars) AddPlain<QProgressBar>(id);
      }
    }
    if (owner && layoutId == kPrinterStatusLayout) {
      // The printing disables its owner, and with it every window the owner
      // holds: the status window stands apart so its Cancel stays usable.
      window_->setWindowFlags(window_->windowFlags() | Qt::Dialog);
      window_->adjustSize();
      // The window is centred on the owner's top-level window. For example, with that centre at
      // (800,500) and a 320×100 window, whose rect centre is (159,49), it moves to (641,451).
      window_->move(owner->window()->geometry().center() - window_->rect().center());
    } else if (owner) {
      // A child dialog of `owner` is deleted along with it, which is why window_ is a QPointer.
      window_->setParent(owner, window_->windowFlags() | Qt::Dialog);
    }
    auto* cancel = RequireControl<QAbstractButton>(window_, kCancelId);
    if (layoutId == kPrinterStatusLayout) {
      // A page being sent cannot be taken back: the status window's Cancel
      // only puts the window away.
      QWidget* window = window_;
      QObject::connect(cancel, &QAbstractButton::clicked, window, [window] { window->hide(); });
    } else {
      // The window's Cancel only raises the flag; the engine that tests it
      // asks "Are you sure you want to abort?" at its next check.
      QObject::connect(cancel, &QAbstractButton::clicked, [&platform] { platform.RaiseAbort(); });
      // The filter is parented to the window, so it is deleted together with it.
      window_->installEventFilter(new CancelOnClose(platform, window_));
    }
    window_->show();
  }

  // If the owner already deleted the window, data() is null and the delete does nothing.
  ~QtProgressWindow() override { delete window_.data(); }

  void SetRange(int barId, int low, int high) override {
    if (QProgressBar* bar = Bar(barId)) bar->setRange(low, high);
  }
  void SetPosition(int barId, int position) override {
    if (QProgressBar* bar = Bar(barId)) bar->setValue(position);
  }
  void SetText(int controlId, std::string_view text) override {
    if (!window_) return;
    QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (plainLayout_) {
      auto* label = FindControl<QLabel>(window_, controlId);
      if (!label) label = AddPlain<QLabel>(controlId);
      label->setText(value);
      return;
    }
    SetControlText(RequireControl<QWidget>(window_, controlId), value);
  }

 private:
  // Returns null only after the window has been deleted elsewhere, and the setters then do
  // nothing.
  QProgressBar* Bar(int barId) {
    if (!window_) return nullptr;
    if (!plainLayout_) return RequireControl<QProgressBar>(window_, barId);
    auto* bar = FindControl<QProgressBar>(window_, barId);
    return bar ? bar : AddPlain<QProgressBar>(barId);
  }

  template <class T>
  T* AddPlain(int id) {
    auto* control = new T(window_);
    control->setObjectName(ControlName(id));
    // Above the Cancel button, which stays last.
    plainLayout_->insertWidget(plainLayout_->count() - 1, control);
    return control;
  }

  // The owner may delete the window with itself; QPointer notices.
  QPointer<QWidget> window_;
  QVBoxLayout* plainLayout_ = nullptr;
};

// A document whose owner window stays disabled while it is open, so the
// person cannot start a second job on the window that is printing.
class OwnerDisabledDocument : public PrintDocument {
 public:
  // The owner is disabled only if it was enabled. disabled_ records this, so the document
  // re-enables just what it disabled itself.
  OwnerDisabledDocument(std::unique_ptr<QtPrintDocument> inner, QWidget* owner)
      : inner_(std::move(inner)), owner_(owner) {
    if (owner_ && owner_->isEnabled()) {
      owner_->setEnabled(false);
      disabled_ = true;
    }
  }
  ~OwnerDisabledDocument() override {
    // The inner document is aborted before the owner comes back. EnableOwner is a no-op if
    // EndDocument or Abort already ran, because it clears disabled_.
    inner_.reset();  // aborts an unfinished document first
    EnableOwner();
  }

  int DotsPerInchX() const override { return inner_->DotsPerInchX(); }
  int DotsPerInchY() const override { return inner_->DotsPerInchY(); }
  int PrintableWidth() const override { return inner_->PrintableWidth(); }
  int PrintableHeight() const override { return inner_->PrintableHeight(); }
  bool DrawPicture(const PrintPicture& picture, const PrintRect& target) override {
    return inner_->DrawPicture(picture, target);
  }
  void DrawText(std::string_view text, const PrintRect& box, int pixelHeight) override {
    inner_->DrawText(text, box, pixelHeight);
  }
  bool EndPage() override { return inner_->EndPage(); }
  // The owner is re-enabled whether or not handing over succeeded.
  bool EndDocument() override {
    const bool ended = inner_->EndDocument();
    EnableOwner();
    return ended;
  }
  void Abort() override {
    inner_->Abort();
    EnableOwner();
  }

 private:
  void EnableOwner() {
    if (disabled_ && owner_) owner_->setEnabled(true);
    disabled_ = false;
  }

  std::unique_ptr<QtPrintDocument> inner_;
  // The owner may be deleted while printing; QPointer turns it to null so EnableOwner skips it.
  QPointer<QWidget> owner_;
  bool disabled_ = false;
};

// Used when layout 187 cannot be loaded. Its path label and buttons carry the same "c<id>" names,
// so AskMissingFile wires both dialogs alike.
std::unique_ptr<QDialog> PlainMissingFileDialog(QWidget* owner) {
  auto dialog = std::make_unique<QDialog>(owner);
  dialog->setWindowTitle(QStringLiteral("Cannot Find File!"));
  auto* layout = new QVBoxLayout(dialog.get());
  layout->addWidget(
      new QLabel(QStringLiteral("Cannot find project file.  Please choose an option.")));
  auto* path = new QLabel;
  path->setObjectName(ControlName(kMissingPathText));
  path->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(path);
  const std::pair<int, const char*> buttons[] = {
      {kSpecifyLocationId, "&Specify file loaction."},
      {kLoadAnywayId, "&Load file anyway!"},
      {kLoadWithoutCheckingId, "Load &project without checking files!"},
      {kCancelId, "&Cancel"},
  };
  for (const auto& [id, text] : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(text));
    button->setObjectName(ControlName(id));
    layout->addWidget(button);
  }
  return dialog;
}

}  // namespace

// The high nibble picks the icon and the low nibble the buttons. For example, kExclamationYesNo
// (52 = 0x34) gives Warning with Yes/No defaulting to Yes, kErrorOk (16) gives Critical with OK,
// and kRetryCancel (5) gives no icon with Retry/Cancel.
MessageBoxStyle MessageBoxStyleFor(unsigned flags) {
  MessageBoxStyle style;
  switch (flags & 0xF0u) {
    case 0x10:
      style.icon = QMessageBox::Critical;
      break;
    case 0x20:
      style.icon = QMessageBox::Question;
      break;
    case 0x30:
      style.icon = QMessageBox::Warning;
      break;
    case 0x40:
      style.icon = QMessageBox::Information;
      break;
    default:
      style.icon = QMessageBox::NoIcon;
      break;
  }
  switch (flags & 0x0Fu) {
    case 1:
      style.buttons = QMessageBox::Ok | QMessageBox::Cancel;
      style.defaultButton = QMessageBox::Ok;
      break;
    case 3:
      style.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      style.defaultButton = QMessageBox::Yes;
      break;
    case 4:
      style.buttons = QMessageBox::Yes | QMessageBox::No;
      style.defaultButton = QMessageBox::Yes;
      break;
    case 5:
      style.buttons = QMessageBox::Retry | QMessageBox::Cancel;
      style.defaultButton = QMessageBox::Retry;
      break;
    default:
      style.buttons = QMessageBox::Ok;
      style.defaultButton = QMessageBox::Ok;
      break;
  }
  return style;
}

// Only a button the flags actually offer is mapped. Otherwise the answer falls back to Cancel,
// then No, then OK, in that order of availability; for example, a Yes/No box closed without an
// offered button gives kNo.
Button ButtonFromQt(unsigned flags, QMessageBox::StandardButton pressed) {
  const QMessageBox::StandardButtons offered = MessageBoxStyleFor(flags).buttons;
  if (pressed != QMessageBox::NoButton && offered.testFlag(pressed)) {
    switch (pressed) {
      case QMessageBox::Ok:
        return Button::kOk;
      case QMessageBox::Cancel:
        return Button::kCancel;
      case QMessageBox::Retry:
        return Button::kRetry;
      case QMessageBox::Yes:
        return Button::kYes;
      case QMessageBox::No:
        return Button::kNo;
      default:
        break;
    }
  }
  if (offered.testFlag(QMessageBox::Cancel)) return Button::kCancel;
  if (offered.testFlag(QMessageBox::No)) return Button::kNo;
  return Button::kOk;
}

// Red is in the low byte, so 0x00FF8000 gives red 0, green 0x80 and blue 0xFF.
QColor ColourFromPacked(std::uint32_t packed) {
  return QColor(static_cast<int>(packed & 0xFFu), static_cast<int>((packed >> 8) & 0xFFu),
                static_cast<int>((packed >> 16) & 0xFFu));
}

// toRgb converts HSV or other specs before the channels are read.
std::uint32_t PackedFromColour(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return static_cast<std::uint32_t>(rgb.red()) | static_cast<std::uint32_t>(rgb.green()) << 8 |
         static_cast<std::uint32_t>(rgb.blue()) << 16;
}

// Any other id, including 0 from Escape or the close button and 2 from Cancel, counts as kCancel.
MissingFileAnswer MissingFileAnswerFor(int buttonId) {
  switch (buttonId) {
    case kSpecifyLocationId:
      return MissingFileAnswer::kSpecifyLocation;
    case kLoadAnywayId:
      return MissingFileAnswer::kLoadAnyway;
    case kLoadWithoutCheckingId:
      return MissingFileAnswer::kLoadWithoutChecking;
    default:
      return MissingFileAnswer::kCancel;
  }
}

QtPlatform::QtPlatform(LayoutLoader loader) : loader_(std::move(loader)) {}

// Without a loader every layout is missing, and callers fall back to their plain windows. The
// loader's error text is discarded.
std::unique_ptr<QWidget> QtPlatform::LoadLayout(int layoutId, QWidget* parent) const {
  if (!loader_) return nullptr;
  QString ignored;
  return loader_(layoutId, parent, &ignored);
}

Button QtPlatform::ShowMessageBox(Owner owner, const Message& message) {
  const MessageBoxStyle style = MessageBoxStyleFor(message.flags);
  QMessageBox box(style.icon, FromUtf8(message.caption), FromUtf8(message.text), style.buttons,
                  OwnerWidget(owner));
  box.setDefaultButton(style.defaultButton);
  box.exec();
  // When the box was closed without a click, clickedButton() is null and the result is NoButton,
  // which ButtonFromQt's fallback handles.
  return ButtonFromQt(message.flags, box.standardButton(box.clickedButton()));
}

std::optional<int> QtPlatform::Choose(Owner owner, const ChoiceRequest& request) {
  QDialog dialog(OwnerWidget(owner));
  dialog.setWindowTitle(FromUtf8(request.title));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget;
  for (std::size_t i = 0; i < request.options.size(); ++i) {
    auto* item = new QListWidgetItem(FromUtf8(request.options[i]), list);
    // Options beyond the end of `enabled` stay enabled, so an empty list enables them all.
    if (i < request.enabled.size() && !request.enabled[i]) {
      item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
  }
  list->setCurrentRow(request.initial);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // A double click or Enter on an item accepts it as OK does.
  QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const int row = list->currentRow();
  // Acceptance with no current row, or with a disabled one, is answered like a cancel.
  if (row < 0 || !(list->item(row)->flags() & Qt::ItemIsEnabled)) return std::nullopt;
  return row;
}

std::optional<std::string> QtPlatform::AskSaveFileName(Owner owner, const FileRequest& request) {
  QFileDialog dialog(OwnerWidget(owner));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(NameFiltersFor(request.filterId));
  QString suffix = FromUtf8(request.defaultExtension);
  while (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
  // Leading dots are stripped so the suffix is a bare extension: ".bmp" gives "bmp".
  dialog.setDefaultSuffix(suffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
  StartIn(dialog, request.suggestedName);
  // Only the first selected name is returned.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return PathFromQt(dialog.selectedFiles().front());
}

std::optional<std::vector<std::string>> QtPlatform::AskOpenFileNames(Owner owner,
                                                                     const FileRequest& request) {
  QFileDialog dialog(OwnerWidget(owner));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  const QStringList filters = NameFiltersFor(request.filterId);
  dialog.setNameFilters(filters);
  // Index 0 and out-of-range indices leave the dialog on its first filter.
  if (request.selectedFilter > 0 && request.selectedFilter < filters.size()) {
    dialog.selectNameFilter(filters[request.selectedFilter]);
  }
  StartIn(dialog, request.suggestedName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  std::vector<std::string> names;
  for (const QString& name : dialog.selectedFiles()) names.push_back(PathFromQt(name));
  return names;
}

std::optional<std::uint32_t> QtPlatform::ChooseColour(Owner owner, ColourRequest& request) {
  // QColorDialog's custom colours are process-wide. They are copied in before the dialog and
  // copied back after, even on cancel, so edits to them reach `request` either way. The number
  // copied is the smaller of Qt's slots and the request's 16.
  const int count =
      std::min<int>(QColorDialog::customCount(), static_cast<int>(request.customColours.size()));
  for (int i = 0; i < count; ++i) {
    QColorDialog::setCustomColor(i, ColourFromPacked(request.customColours[i]));
  }
  QColorDialog dialog(ColourFromPacked(request.initial), OwnerWidget(owner));
  const bool chosen = dialog.exec() == QDialog::Accepted;
  for (int i = 0; i < count; ++i) {
    request.customColours[i] = PackedFromColour(QColorDialog::customColor(i));
  }
  if (!chosen) return std::nullopt;
  return PackedFromColour(dialog.selectedColor());
}

std::unique_ptr<ProgressWindow> QtPlatform::OpenProgress(Owner owner, int layoutId) {
  return std::make_unique<QtProgressWindow>(*this, OwnerWidget(owner), layoutId);
}

// Cancel clicks, close events and Escape handlers of open progress windows run here and raise the
// abort flag.
void QtPlatform::Pump() {
  QCoreApplication::processEvents();
}

MissingFileAnswer QtPlatform::AskMissingFile(Owner owner, const std::string& name) {
  // Loaded without a parent; AsDialog then attaches it to the owner.
  std::unique_ptr<QWidget> layout = LoadLayout(kMissingFileLayout, nullptr);
  std::unique_ptr<QDialog> dialog = layout ? AsDialog(std::move(layout), OwnerWidget(owner))
                                           : PlainMissingFileDialog(OwnerWidget(owner));
  RequireControl<QLabel>(dialog.get(), kMissingPathText)->setText(PathToQt(name));
  for (int id : {kSpecifyLocationId, kLoadAnywayId, kLoadWithoutCheckingId, kCancelId}) {
    QDialog* target = dialog.get();
    // The dialog is the connection context, so the connections end with it.
    QObject::connect(RequireControl<QAbstractButton>(target, id), &QAbstractButton::clicked, target,
                     [target, id] { target->done(id); });
  }
  // Escape or the close button end with 0, which cancels like the Cancel button.
  return MissingFileAnswerFor(dialog->exec());
}

std::unique_ptr<PrintDocument> QtPlatform::StartPrint(Owner owner, const PrintRequest& request) {
  // With setFullPage(false), drawing coordinates start at the printable area's top left, as
  // PrintRect requires.
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(FromUtf8(request.documentName));
  printer->setFullPage(false);
  QPrintDialog dialog(printer.get(), OwnerWidget(owner));
  // One page, the whole picture: nothing to choose a range or a selection of.
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  // A cancelled dialog returns nullptr without any message.
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  std::string error;
  std::unique_ptr<QtPrintDocument> document =
      QtPrintDocument::Open(std::move(printer), request.documentName, &error);
  // An opening failure is shown under "Print Error!" with Open's error text and the default
  // kErrorOk flags.
  if (!document) {
    Message message;
    message.captionId = kPrintErrorCaptionId;
    message.caption = resources::LoadText(kPrintErrorCaptionId);
    message.text = error;
    ShowMessageBox(owner, message);
    return nullptr;
  }
  // The wrapper keeps the owner disabled until the document ends, aborts or is dropped.
  return std::make_unique<OwnerDisabledDocument>(std::move(document), OwnerWidget(owner));
}

}  // namespace vexa::platform
