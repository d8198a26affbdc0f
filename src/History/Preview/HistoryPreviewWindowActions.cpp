// What the preview does with its entry: the keys, the title-row buttons and
// editing a text in place.
#include "History/Preview/HistoryPreviewWindowController.h"

#include "History/Panel/HistoryPanelEntryActions.h"
#include "History/Panel/HistoryPanelKeys.h"
#include "History/Preview/HistoryPreviewActionButton.h"
#include "History/Preview/HistoryPreviewContentView.h"
#include "History/Preview/HistoryPreviewImage.h"
#include "History/Preview/HistoryPreviewPanel.h"
#include "History/Preview/HistoryPreviewTooltipController.h"
#include "History/Preview/TextQRCodeWindowController.h"
#include "History/Store/HistoryManager.h"
#include "History/Store/HistoryTextContent.h"
#include "Platform/KeyMapping.h"
#include "UI/AlertText.h"
#include "Utilities/Localizer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>

namespace {

using Kind = HistoryPreviewWindowController::ContentKind;

// One bit per kind, so a key row can name several at once; allKinds is 1 + 2 + 4 = 7.
enum KindMask : unsigned { imageKind = 1, videoKind = 2, textKind = 4, allKinds = 7 };

// Turns the window's single kind into its bit; whatever is neither image nor video counts as text.
unsigned maskOf(Kind kind)
{
    return kind == Kind::image ? imageKind : kind == Kind::video ? videoKind : textKind;
}

struct KeyRow {
    quint32 keyCode;
    unsigned kinds;
    void (HistoryPreviewWindowController::*action)();
};

} // namespace

// Returns true when the key is used up and false to let it travel on to the focused widget. The
// checks run from the most specific state to the least: an open alert, the recognized-text
// overlay, text editing, then the plain one-key commands.
bool HistoryPreviewWindowController::handleKeyDown(QKeyEvent* event)
{
    // An alert or other modal widget owns the keyboard; without this check, Escape or Space meant
    // for it would also close the preview.
    if (hasSheet() || QApplication::activeModalWidget()) {
        return false;
    }
    const HistoryPanelKeys::Press press = HistoryPanelKeys::read(*event);
    const quint32 modifiers = press.modifiers & KeyMapping::allModifiers;
    // With the overlay up, select-all and copy belong to the recognized text, and its handler
    // decides whether the key counts as used.
    if (ocrPreviewView_ && modifiers == KeyMapping::cmdKey && press.character
        && (*press.character == QLatin1Char('a') || *press.character == QLatin1Char('c'))) {
        return handleOverlayKey(*press.character);
    }
    // While editing, only save and Escape are taken. The rest returns false, so letters such as C
    // or E are typed into the text instead of running their commands.
    if (isEditingText_) {
        if (modifiers == KeyMapping::cmdKey && press.character == QLatin1Char('s')) {
            saveCurrentText();
            return true;
        }
        if (modifiers == 0 && press.keyCode == KeyMapping::kVK_Escape) {
            window_->close();
            return true;
        }
        return false;
    }
    // The one-key commands need a bare key: with a modifier held, C is left for others to handle.
    if (modifiers != 0 || !press.keyCode) {
        return false;
    }
    // Keys with the kinds they work for. The button rows repeat these letters in their tips, so a
    // changed key has to be changed there too.
    static const KeyRow rows[] = {
        { KeyMapping::kVK_ANSI_C, allKinds, &HistoryPreviewWindowController::copyCurrent },
        { KeyMapping::kVK_ANSI_Q, textKind, &HistoryPreviewWindowController::showQRCodeCurrent },
        { KeyMapping::kVK_ANSI_E, imageKind | textKind, &HistoryPreviewWindowController::editCurrent },
        { KeyMapping::kVK_ANSI_T, textKind, &HistoryPreviewWindowController::translateCurrent },
        { KeyMapping::kVK_ANSI_O, imageKind, &HistoryPreviewWindowController::recognizeCurrent },
        { KeyMapping::kVK_ANSI_U, imageKind, &HistoryPreviewWindowController::uploadCurrent },
        { KeyMapping::kVK_ANSI_P, imageKind, &HistoryPreviewWindowController::pinCurrent },
        { KeyMapping::kVK_Space, allKinds, &HistoryPreviewWindowController::close },
        { KeyMapping::kVK_Escape, allKinds, &HistoryPreviewWindowController::close },
    };
    for (const KeyRow& row : rows) {
        if (row.keyCode == *press.keyCode) {
            // A listed key that does not suit the kind is passed on. E on a video gives (1 | 4) &
            // 2 = 0, so it returns false.
            if (!(row.kinds & maskOf(contentKind_))) {
                return false;
            }
            (this->*row.action)();
            // The key counts as used even if the action found nothing to do, such as U on an entry
            // that already has a cloud URL.
            return true;
        }
    }
    // The arrows work for each kind: left steps by -1, right by +1.
    if (*press.keyCode == KeyMapping::kVK_LeftArrow || *press.keyCode == KeyMapping::kVK_RightArrow) {
        move(*press.keyCode == KeyMapping::kVK_LeftArrow ? -1 : 1);
        return true;
    }
    return false;
}

void HistoryPreviewWindowController::copyCurrent()
{
    // Recognized text that is selected goes first: once it is copied the command is done, and the
    // window stays open.
    if (copyRecognizedSelection(std::nullopt)) {
        return;
    }
    HistoryPanelEntryActions::Environment environment;
    environment.pasteboard = services_.pasteboard;
    environment.store = services_.store;
    // The hook is copied into the lambda, which therefore does not depend on the controller.
    auto toastHook = services_.toast;
    environment.toast = [toastHook](const QString& message) {
        if (toastHook) {
            toastHook(message, 1.5);
        }
    };
    // A copy that fails leaves the window open.
    if (HistoryPanelEntryActions::copy(currentEntry(), environment)) {
        close();
    }
}

// For a text this is a toggle: the first call starts editing in place, the next one saves. Other
// kinds close the preview and hand the entry to the onEdit_ callback.
void HistoryPreviewWindowController::editCurrent()
{
    if (contentKind_ == ContentKind::text) {
        // Saving writes whatever the text view holds, so editing must wait until the entry's text
        // is in it.
        if (!isTextLoaded_) {
            return;
        }
        if (isEditingText_) {
            saveCurrentText();
            return;
        }
        isEditingText_ = true;
        updateTextEditingControls();
        textView_->setFocus(Qt::OtherFocusReason);
        textView_->moveCursor(QTextCursor::End);
        textView_->ensureCursorVisible();
        return;
    }
    // Entry and callback are copied first, because close() runs onClose and nothing should be read
    // from the controller after it.
    const HistoryEntry entry = currentEntry();
    auto edit = onEdit_;
    close();
    if (edit) {
        edit(entry);
    }
}

// Brings the view, window dragging and buttons in line with isEditingText_; call it after each
// change of that flag.
void HistoryPreviewWindowController::updateTextEditingControls()
{
    textView_->setReadOnly(!isEditingText_);
    // While editing, a drag in the content has to select text, not move the window.
    contentView_->movableByBackground = !isEditingText_;
    if (editButton_) {
        const QString tip = Localizer::string(
            isEditingText_ ? QStringLiteral("tipSave") : QStringLiteral("imageMergeContinueEditing"));
        editButton_->setSymbol(isEditingText_ ? QStringLiteral("checkmark") : QStringLiteral("pencil"));
        editButton_->setTint(isEditingText_ ? HistoryPreviewActionButton::activeTint() : QColor());
        editButton_->setAccessibleName(tip);
        editButton_->hoverTip = tip + (isEditingText_ ? QStringLiteral(" (Ctrl+S)") : QStringLiteral(" (E)"));
    }
    // Only the edit button stays usable during editing, as it then does the saving.
    for (HistoryPreviewActionButton* button : actionButtons_) {
        if (button != editButton_) {
            button->setEnabled(!isEditingText_);
        }
    }
    // The loop above has just enabled every other button, so the QR button is checked again
    // against the text now in the view.
    if (!isEditingText_ && qrCodeButton_) {
        qrCodeButton_->setEnabled(TextQRCodeWindowController::canGenerateQRCode(textView_->toPlainText()));
    }
    // The edit button's tip has changed; once forgotten, the button counts as newly hovered on the
    // next tick and shows the new tip.
    forgetHoveredButton();
}

// Returns true only if the text was written. After a failure isEditingText_ stays set and the view
// keeps what was typed, and the closing code uses the result to keep the window open.
bool HistoryPreviewWindowController::saveCurrentText()
{
    const HistoryEntry& entry = currentEntry();
    if (!isEditingText_ || entry.kind.type != HistoryEntryKind::Type::text || !entry.kind.text) {
        return false;
    }
    const QString text = textView_->toPlainText();
    try {
        entry.kind.text->save(text);
    } catch (const HistoryTextSaveError& error) {
        showSaveFailure(Localizer::string(error.localizationKey()));
        return false;
    }
    // The flag has to fall before the controls are updated, since they read it.
    isEditingText_ = false;
    updateTextEditingControls();
    loadCurrentText(text);
    // The store's publish step: its listing cache goes, then the panel hears of it.
    if (services_.store) {
        services_.store->entryContentDidChange();
    }
    return true;
}

// open() returns at once instead of waiting for an answer, so sheet_ is kept: through hasSheet()
// it holds back keys and closing until the alert is gone.
void HistoryPreviewWindowController::showSaveFailure(const QString& reason)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(),
        Localizer::string(QStringLiteral("historyPreviewTextSaveFailed")), QMessageBox::NoButton, window_.get());
    alert->setTextFormat(Qt::PlainText);
    AlertText::setPlainInformativeText(*alert, reason);
    alert->addButton(Localizer::string(QStringLiteral("tipCancel")), QMessageBox::RejectRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    sheet_ = alert;
    alert->open();
}

// Reads the entry's file anew and gives its first frame, or nothing if the file yields no image.
std::optional<PointImage> HistoryPreviewWindowController::readCurrentImage() const
{
    const HistoryPreviewImage image = HistoryPreviewImage::read(currentEntry().fileURL.toLocalFile(), false);
    if (image.isNull()) {
        return std::nullopt;
    }
    return PointImage::fromPixels(image.frames.front());
}

// The image is read before closing, so an unreadable file leaves the preview open.
void HistoryPreviewWindowController::pinCurrent()
{
    const std::optional<PointImage> image = readCurrentImage();
    if (!image) {
        return;
    }
    auto pin = services_.pinImage;
    close();
    if (pin) {
        pin(*image);
    }
}

void HistoryPreviewWindowController::uploadCurrent()
{
    if (currentEntry().cloudURL || !services_.uploadImage) {
        return;
    }
    const std::optional<PointImage> image = readCurrentImage();
    if (!image) {
        return;
    }
    // The screen is taken while the window still shows, as close() hides it; a hidden window gives
    // null.
    QScreen* screen = window_->isVisible() ? window_->screen() : nullptr;
    auto upload = services_.uploadImage;
    close();
    upload(*image, screen);
}

// Tries the visible window's screen, then the one show() placed it on, then the primary or first
// screen. It is null only if there are no screens.
QScreen* HistoryPreviewWindowController::actionScreen() const
{
    if (window_ && window_->isVisible() && window_->screen()) {
        return window_->screen();
    }
    if (placementScreen_) {
        return placementScreen_;
    }
    return screenFor(nullptr);
}

void HistoryPreviewWindowController::translateCurrent()
{
    const HistoryEntry& entry = currentEntry();
    if (entry.kind.type != HistoryEntryKind::Type::text || !entry.kind.text) {
        return;
    }
    // Screen, text and callback are all in locals before close(), so presenting needs nothing from
    // the closed preview.
    QScreen* screen = actionScreen();
    if (!screen) {
        return;
    }
    const QString text = entry.kind.text->value();
    auto present = services_.presentTextTranslation;
    close();
    if (present) {
        present(text, screen);
    }
}

void HistoryPreviewWindowController::showQRCodeCurrent()
{
    const HistoryEntry& entry = currentEntry();
    if (entry.kind.type != HistoryEntryKind::Type::text || !entry.kind.text) {
        return;
    }
    const QString text = entry.kind.text->value();
    // The Q key comes here without regard to the button's enabled state, so the text is checked
    // again.
    if (!TextQRCodeWindowController::canGenerateQRCode(text)) {
        return;
    }
    QScreen* screen = actionScreen();
    if (!screen) {
        return;
    }
    auto present = services_.presentQRCode;
    close();
    if (present) {
        present(text, screen);
    }
}
