/*
 * Runs the panel from opening to closing: it obtains a text, hands it to the text view or the
 * translation side, and decides which clicks and keys close the panel. Each opener dismisses the
 * panel in current_, builds a new one, shows it and calls runOCR, whose result reaches
 * finishRecognition on a later pass of the event loop. ocrGeneration_ marks the newest run and
 * dismissed_ the end of the panel; late callbacks check both before touching anything. Edits, line
 * selections and copies all work on recognizedText_ and recognizedLines_, which must agree before
 * a line can be mapped to a place in the text.
 */
#include "Translation/Panel/OCRTranslatePanel.h"

#include "Translation/Panel/FrameBudgetQueue.h"

#include "Platform/Pasteboard.h"
#include "Translation/Panel/OCRPreviewView.h"
#include "Translation/Panel/PanelErrorText.h"
#include "Translation/Panel/PanelHelpers.h"
#include "Translation/Panel/PanelPinButton.h"
#include "Translation/Panel/PanelTextView.h"
#include "UI/FloatingWindowStack.h"
#include "UI/KeyboardFocusReturn.h"
#include "UI/KeyboardOnPress.h"
#include "UI/ToastWindow.h"
#include "Utilities/Defaults.h"
#include "Utilities/DefaultsLanguage.h"
#include "Utilities/Localizer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

// A QPointer, so a panel deleted by other means than dismiss() leaves null here rather than a
// dangling pointer.
QPointer<OCRTranslatePanel> OCRTranslatePanel::current_;

namespace {

// The level of floating panels: above ordinary windows, below the capture overlay.
constexpr int kPanelLevel = 3;

// Both Chinese interface languages map to the one Chinese target. The switch has no default label,
// so a compiler can warn when a language is added without a case.
TranslationLanguage targetForInterfaceLanguage(AppLanguage language)
{
    switch (language) {
    case AppLanguage::zh:
    case AppLanguage::zhTW:
        return TranslationLanguage::chinese;
    case AppLanguage::en:
        return TranslationLanguage::english;
    case AppLanguage::ja:
        return TranslationLanguage::japanese;
    case AppLanguage::ko:
        return TranslationLanguage::korean;
    case AppLanguage::fr:
        return TranslationLanguage::french;
    case AppLanguage::ru:
        return TranslationLanguage::russian;
    case AppLanguage::vi:
        return TranslationLanguage::vietnamese;
    }
    // Reached only by a value outside the listed languages.
    return TranslationLanguage::english;
}

// Can still return null when the application has no screen at all, so callers check the result.
QScreen* screenOrPrimary(QScreen* screen)
{
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

// Openers

OCRTranslatePanel* OCRTranslatePanel::current()
{
    return current_.data();
}

// With an initial result no recognition runs: runOCR delivers that result instead. A later retry
// passes none and so does recognize the image.
OCRTranslatePanel* OCRTranslatePanel::presentTextRecognition(const PointImage& image, const QRectF& anchorRect,
    QScreen* screen, const std::optional<OCRResult>& initialResult, OCRTranslatePanelServices services)
{
    if (current_) {
        current_->dismiss();
    }
    auto* panel
        = new OCRTranslatePanel(image, std::nullopt, anchorRect, screen, Mode::textRecognition, std::move(services));
    // The old panel cleared current_ in dismiss() but is deleted later, so for a while both
    // objects exist and only the new one is current.
    current_ = panel;
    FloatingWindowStack::shared().orderFront(panel);
    panel->activateWindow();
    panel->runOCR(initialResult);
    return panel;
}

OCRTranslatePanel* OCRTranslatePanel::presentScreenshotTranslation(
    const PointImage& image, const QRectF& anchorRect, QScreen* screen, OCRTranslatePanelServices services)
{
    if (current_) {
        current_->dismiss();
    }
    auto* panel = new OCRTranslatePanel(
        image, std::nullopt, anchorRect, screen, Mode::screenshotTranslation, std::move(services));
    current_ = panel;
    FloatingWindowStack::shared().orderFront(panel);
    panel->activateWindow();
    panel->runOCR(std::nullopt);
    return panel;
}

// Returns null for blank text before touching the open panel, which then stays as it is.
OCRTranslatePanel* OCRTranslatePanel::presentTextTranslation(
    const QString& text, QScreen* screen, OCRTranslatePanelServices services)
{
    if (text.trimmed().isEmpty()) {
        return nullptr;
    }
    if (current_) {
        current_->dismiss();
    }
    QScreen* target = screenOrPrimary(screen);
    const QRect visible = target ? target->availableGeometry() : QRect();
    // Only the width has an effect: 500 passes through widthForAnchor unchanged, so a text panel
    // has the maximum width.
    const QRectF anchor(visible.center().x() - 250, visible.top(), 500, 0);
    // The one-pixel image only fills the constructor's parameter; in this mode no preview is built
    // and runOCR takes its text from sourceText_.
    auto* panel = new OCRTranslatePanel(PointImage(QImage(1, 1, QImage::Format_ARGB32_Premultiplied), QSizeF(1, 1)),
        text, anchor, target, Mode::textTranslation, std::move(services));
    current_ = panel;
    FloatingWindowStack::shared().orderFront(panel);
    panel->activateWindow();
    panel->runOCR(std::nullopt);
    return panel;
}

// The run identities start at 1 and 2, taken in turn from nextIdentity_. The interface language
// and the saved target are read once here, so later changes to those settings do not reach an open
// panel by themselves.
OCRTranslatePanel::OCRTranslatePanel(PointImage image, std::optional<QString> sourceText, const QRectF& anchorRect,
    QScreen* screen, Mode mode, OCRTranslatePanelServices services)
    : screenshot_(std::move(image))
    , sourceText_(std::move(sourceText))
    , anchorScreen_(screenOrPrimary(screen))
    , panelWidth_(widthForAnchor(anchorRect.width()))
    , mode_(mode)
    , services_(std::move(services))
    , translationRunID_(nextIdentity_++)
    , dictionaryRunID_(nextIdentity_++)
    , defaultTarget_(targetForInterfaceLanguage(Defaults::language()))
    , selectedTarget_(Defaults::translationTargetLanguage())
{
    cardUpdates_ = new FrameBudgetQueue(FrameBudgetQueue::defaultBudget, this);
    // Closing the window must not delete it: dismiss() ends the work first and then deletes
    // through deleteLater().
    setAttribute(Qt::WA_DeleteOnClose, false);
    FloatingWindowOptions options;
    options.level = kPanelLevel;
    options.keyboard = FloatingWindowOptions::Keyboard::accepted;
    options.shape = { 0, 12 };
    FloatingWindowStack::shared().configure(this, options);
    auto* keyboardRequest = new KeyboardFocusReturn(this);
    new KeyboardOnPress(this, *keyboardRequest);
    setWindowTitle(QStringLiteral("vistel"));
    const QRect visible = visibleArea();
    // A provisional height of 320; refreshHeight() at the end replaces it with one fitted to the
    // content that buildUI() creates.
    setGeometry(frame(visible, panelWidth_, 320));
    buildUI();
    installEventMonitors();
    refreshHeight();
}

// Covers a panel deleted without dismiss(); after a dismiss(), endEverything() returns at once.
// The comparison matters when a panel was replaced: by the time the old one is deleted, current_
// already names its successor.
OCRTranslatePanel::~OCRTranslatePanel()
{
    endEverything();
    if (current_ == this) {
        current_ = nullptr;
    }
}

// Limits the width to 360 to 500 and drops fractions: 200 gives 360, 420.7 gives 420 and 800 gives
// 500.
int OCRTranslatePanel::widthForAnchor(double anchorWidth)
{
    return int(std::clamp(anchorWidth, double(minimumWidth), double(maximumWidth)));
}

// For an area of 1280 by 800 at the origin and a panel of 500 by 320, x is 639 + 1 - 250 = 390 and
// y is 24.
QRect OCRTranslatePanel::frame(const QRect& visibleArea, int width, int height)
{
    // QRect::center() rounds down for an even width (639 for 0 to 1279), hence the added 1.
    int x = visibleArea.center().x() + 1 - width / 2;
    // The right edge is applied last and wins when the panel is wider than the area: width 500 in
    // an area of 400 gives x = -100, so the right edges meet.
    x = std::min(std::max(x, visibleArea.left()), visibleArea.left() + visibleArea.width() - width);
    int y = visibleArea.top() + topInset;
    // A panel too tall for the top inset moves up until its bottom meets the area's bottom.
    y = std::min(y, visibleArea.top() + visibleArea.height() - height);
    return QRect(x, y, width, height);
}

// Falls back to the primary screen when the anchor screen has been removed, and to a fixed
// rectangle when there is none.
QRect OCRTranslatePanel::visibleArea() const
{
    QScreen* screen = anchorScreen_ ? anchorScreen_.data() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

QString OCRTranslatePanel::text(const QList<RecognizedTextLine>& lines)
{
    QStringList texts;
    for (const auto& line : lines) {
        texts.append(line.text);
    }
    return texts.join(QLatin1Char('\n')).trimmed();
}

// Recognition

void OCRTranslatePanel::runOCR(const std::optional<OCRResult>& initialResult)
{
    // A retry can arrive while a recognition is running; that one is cancelled before the new one
    // begins.
    if (ocrTask_) {
        ocrTask_->cancel();
        ocrTask_.reset();
    }
    // Callbacks capture this number and compare it on arrival, so a result already queued by an
    // earlier run is dropped.
    const quint64 generation = ++ocrGeneration_;
    ocrReady_ = false;
    // Clears the old lines and text first, so that neither the preview nor a copy can offer the
    // previous result while this run is pending.
    applyOCRResult(QString(), {});
    if (ocrTextView_) {
        setOCRText(Localizer::string(QStringLiteral("ocrRecognizing")), PanelColors::secondaryLabel(*this), false);
    }
    if (ocrCopyButton_) {
        ocrCopyButton_->setEnabled(false);
    }

    // Text translation always takes this branch, so services_.recognize is used only for images.
    if (mode_ == Mode::textTranslation || initialResult) {
        const QString text
            = mode_ == Mode::textTranslation ? sourceText_.value_or(QString()).trimmed() : initialResult->text;
        const QList<RecognizedTextLine> lines
            = mode_ == Mode::textTranslation ? QList<RecognizedTextLine>() : initialResult->lines;
        // Like a recognition, the result arrives on a later pass of the event loop.
        QTimer::singleShot(0, this, [this, generation, text, lines] {
            // The panel may have been dismissed, or another run begun, between queuing and this
            // pass.
            if (generation == ocrGeneration_ && !dismissed_) {
                finishRecognition(text, lines);
            }
        });
        return;
    }
    // The service and the image are copied into the job, so the work does not reach into the
    // panel, which may be gone before it ends.
    auto recognize = services_.recognize;
    const QImage image = screenshot_.pixels;
    ocrTask_ = BackgroundTask<OCRResult>::start(
        [recognize, image](const CancellationToken& token) { return recognize(image, token); });
    ocrTask_->onFinished(this, [this, generation](const BackgroundTask<OCRResult>& task) {
        if (generation != ocrGeneration_ || task.isCancelled() || dismissed_) {
            return;
        }
        ocrTask_.reset();
        // value() can throw the recognition's failure. A cancellation is not shown as an error;
        // anything else goes to failRecognition().
        try {
            const OCRResult result = task.value();
            finishRecognition(result.text, result.lines);
        } catch (...) {
            const auto error = std::current_exception();
            if (!PanelErrorText::isCancellation(error)) {
                failRecognition(error);
            }
        }
    });
}

// Shared end of given, supplied and recognized results. A text translation has no lines or
// preview, so it sets only the text.
void OCRTranslatePanel::finishRecognition(const QString& text, const QList<RecognizedTextLine>& lines)
{
    if (mode_ == Mode::textTranslation) {
        recognizedText_ = text;
    } else {
        applyOCRResult(text, lines);
    }
    // Set before the next stage starts; until then copyOCRTapped() does nothing.
    ocrReady_ = true;
    if (mode_ == Mode::textRecognition) {
        finishTextRecognition();
    } else {
        finishOCRAndStartTranslation();
    }
    refreshHeight();
}

// The message is only displayed: recognizedText_ stays empty from the start of the run, so the
// message cannot be copied as if it were recognized text.
void OCRTranslatePanel::failRecognition(std::exception_ptr error)
{
    ocrReady_ = true;
    const QString description = PanelErrorText::describe(error);
    if (ocrTextView_) {
        setOCRText(description, PanelColors::failure(), false);
    }
    setTranslationPlaceholder(description);
    refreshHeight();
}

// Replaces lines and text together, as textRange() relies on the two matching. An empty text and
// list clear the previous result.
void OCRTranslatePanel::applyOCRResult(const QString& text, const QList<RecognizedTextLine>& lines)
{
    recognizedLines_ = lines;
    if (previewView_) {
        previewView_->setLines(lines);
        previewView_->setLiveTextAnalysis(std::nullopt);
    }
    recognizedText_ = text;
}

// Callers must make sure that ocrTextView_ exists, since it is not checked here.
void OCRTranslatePanel::setOCRText(const QString& text, const QColor& color, bool editable)
{
    // setPlainText() emits textChanged; the flag makes textDidChange() ignore it, otherwise a
    // status such as the recognizing message would become recognizedText_.
    settingOCRText_ = true;
    ocrTextView_->setTextColor(color);
    ocrTextView_->setPlainText(text);
    ocrTextView_->setReadOnly(!editable);
    // QTextEdit::setReadOnly() resets the interaction flags, so these come after it; they let
    // read-only text be selected with the keyboard too.
    ocrTextView_->setTextInteractionFlags(
        editable ? Qt::TextEditorInteraction : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    settingOCRText_ = false;
}

void OCRTranslatePanel::finishTextRecognition()
{
    if (!ocrTextView_ || !ocrCopyButton_) {
        return;
    }
    if (!recognizedText_.isEmpty()) {
        setOCRText(recognizedText_, PanelColors::label(*this), true);
        ocrCopyButton_->setEnabled(true);
    } else {
        setOCRText(Localizer::string(QStringLiteral("ocrNoText")), PanelColors::secondaryLabel(*this), false);
        ocrCopyButton_->setEnabled(false);
    }
}

// Turns a run of lines into a start and length in the joined text. Only the first and last index
// are read, so the list must be ascending and without gaps, as selectOCRText() builds it. For the
// lines "ab", "cde" and "f", indices 1 and 2 give start 3 (2 + 1 line feed) and length 5 (3 + 1 +
// 1).
std::optional<std::pair<int, int>> OCRTranslatePanel::textRange(const QList<int>& lineIndices) const
{
    // Once the user has edited the text, line offsets no longer apply, and this comparison fails.
    if (recognizedText_ != text(recognizedLines_) || lineIndices.isEmpty()) {
        return std::nullopt;
    }
    const int first = lineIndices.first();
    const int last = lineIndices.last();
    if (first < 0 || last >= recognizedLines_.size() || first > last) {
        return std::nullopt;
    }
    int location = 0;
    for (int i = 0; i < first; ++i) {
        location += int(recognizedLines_[i].text.size()) + 1;
    }
    int length = 0;
    for (int i = first; i <= last; ++i) {
        // The line feed after the last line is left out of the selection.
        length += int(recognizedLines_[i].text.size()) + (i < last ? 1 : 0);
    }
    return std::pair { location, length };
}

// Called by the preview as lines are selected. It mirrors the selection in the text view and, when
// the selection is final, copies the text it was given, even if that text could no longer be
// located in an edited view.
void OCRTranslatePanel::selectOCRText(const QString& text, const QList<int>& lineIndices, bool copyWhenFinal)
{
    if (mode_ != Mode::textRecognition) {
        return;
    }
    // Indices outside the current lines are dropped.
    QList<int> kept;
    for (const int index : lineIndices) {
        if (index >= 0 && index < recognizedLines_.size()) {
            kept.append(index);
        }
    }
    // Fills the gaps between the lowest and highest line, because a text cursor holds one
    // continuous range: 3 and 1 become 1, 2, 3.
    QList<int> span;
    if (!kept.isEmpty()) {
        const auto [low, high] = std::minmax_element(kept.begin(), kept.end());
        for (int i = *low; i <= *high; ++i) {
            span.append(i);
        }
    }
    // Nothing selected: the cursor goes to the start, which drops any selection in the view, and
    // nothing is copied even for a final selection.
    if (!ocrTextView_ || span.isEmpty()) {
        if (ocrTextView_) {
            QTextCursor cursor = ocrTextView_->textCursor();
            cursor.setPosition(0);
            ocrTextView_->setTextCursor(cursor);
        }
        return;
    }
    if (const auto range = textRange(span)) {
        // characterCount() includes the document's closing paragraph separator, which is not a
        // valid cursor position.
        const int documentLength = ocrTextView_->document()->characterCount() - 1;
        QTextCursor cursor(ocrTextView_->document());
        cursor.setPosition(std::min(range->first, documentLength));
        cursor.setPosition(std::min(range->first + range->second, documentLength), QTextCursor::KeepAnchor);
        // With focus in the text view, Ctrl+A and Ctrl+C now belong to it;
        // handleOCRImageKeyEquivalent() steps aside.
        ocrTextView_->setFocus(Qt::OtherFocusReason);
        ocrTextView_->setTextCursor(cursor);
        ocrTextView_->ensureCursorVisible();
    }
    if (!copyWhenFinal) {
        return;
    }
    const QString copied = text.trimmed();
    if (copied.isEmpty()) {
        return;
    }
    Pasteboard::general().write({ { PasteboardType::plainText, copied.toUtf8() } });
    ToastWindow::show(
        Localizer::string(span.size() == 1 ? QStringLiteral("ocrLineCopied") : QStringLiteral("ocrCopied")), nullptr,
        std::nullopt, std::nullopt, 0.9);
    if (ocrCopyButton_) {
        flashButton(ocrCopyButton_, Localizer::string(QStringLiteral("ocrCopied")),
            Localizer::string(QStringLiteral("ocrCopy")));
    }
}

// Handles the user's own edits. The edited text becomes what is copied, and the line selection is
// cleared because it may no longer correspond to that text.
void OCRTranslatePanel::textDidChange()
{
    if (settingOCRText_ || !ocrTextView_) {
        return;
    }
    recognizedText_ = ocrTextView_->toPlainText();
    if (previewView_) {
        previewView_->clearLineSelection();
    }
    if (ocrCopyButton_) {
        ocrCopyButton_->setEnabled(!recognizedText_.trimmed().isEmpty());
    }
}

void OCRTranslatePanel::retryOCRTapped()
{
    runOCR(std::nullopt);
}

// A line selection in the preview is copied in preference to the whole text. The button flashes
// only if one of the two copies succeeded.
void OCRTranslatePanel::copyOCRTapped()
{
    if (!ocrReady_) {
        return;
    }
    bool copied = previewView_ && previewView_->copySelectedRecognizedText();
    if (!copied && !recognizedText_.isEmpty()) {
        copied = Pasteboard::general().write({ { PasteboardType::plainText, recognizedText_.toUtf8() } });
    }
    if (copied && ocrCopyButton_) {
        flashButton(ocrCopyButton_, Localizer::string(QStringLiteral("ocrCopied")),
            Localizer::string(QStringLiteral("ocrCopy")));
    }
}

void OCRTranslatePanel::pinTapped()
{
    isPinned_ = !isPinned_;
    pinButton_->setPinned(isPinned_);
}

// The result becomes that of eventFilter(): true swallows the key, false lets it go on to the
// focused widget.
bool OCRTranslatePanel::handleOCRImageKeyEquivalent(const QKeyEvent* event)
{
    if (mode_ != Mode::textRecognition || !previewView_) {
        return false;
    }
    // A focused text editor has its own select-all and copy, which must act on its text and not on
    // the image.
    if (qobject_cast<QTextEdit*>(QApplication::focusWidget())) {
        return false;
    }
    // Exactly Ctrl, so Ctrl+Shift+C is not taken; the keypad flag is disregarded.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) {
        return false;
    }
    if (event->key() == Qt::Key_A) {
        return previewView_->selectAllRecognizedText();
    }
    if (event->key() == Qt::Key_C) {
        if (!previewView_->copySelectedRecognizedText()) {
            return false;
        }
        if (ocrCopyButton_) {
            flashButton(ocrCopyButton_, Localizer::string(QStringLiteral("ocrCopied")),
                Localizer::string(QStringLiteral("ocrCopy")));
        }
        return true;
    }
    return false;
}

// Clicks and keys

void OCRTranslatePanel::installEventMonitors()
{
    // A filter on the application sees events for all its widgets, which is how clicks in other
    // windows of ours are noticed. Presses elsewhere need the optional watch below.
    qApp->installEventFilter(this);
    monitorsInstalled_ = true;
    if (services_.watchButtonPresses) {
        // The callback holds a QPointer, so a press reported after the panel is deleted does
        // nothing.
        globalWatch_ = services_.watchButtonPresses([panel = QPointer<OCRTranslatePanel>(this)](QPointF globalPos) {
            if (panel) {
                panel->handleGlobalPress(globalPos);
            }
        });
    }
}

void OCRTranslatePanel::removeEventMonitors()
{
    if (monitorsInstalled_) {
        qApp->removeEventFilter(this);
        monitorsInstalled_ = false;
    }
    globalWatch_.reset();
}

// Returns true only for a key that was handled. Mouse presses are observed but always passed on,
// so the click that closes the panel still does its work.
bool OCRTranslatePanel::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // The application filter also sees objects that are not widgets, such as native window
    // objects; those are ignored.
    if (!widget || dismissed_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Escape and the image shortcuts count only while the key goes to a widget of this window.
        if (widget->window() != this) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
        return handleOCRImageKeyEquivalent(key);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        handleOutsidePress(widget, static_cast<QMouseEvent*>(event)->globalPosition());
        return false;
    default:
        return false;
    }
}

// Climbs from a popup to the window of its parent widget until it meets the panel or the language
// popover. A context menu opened by the text view belongs; an ordinary window that is neither of
// the two ends the climb with false, as does a null target.
bool OCRTranslatePanel::eventBelongsToPanel(const QWidget* target) const
{
    // A menu or other popup (a text area's context menu) counts as the window that opened it.
    for (const QWidget* window = target ? target->window() : nullptr; window;) {
        if (window == this || (languagePopover_ && window == languagePopover_.data())) {
            return true;
        }
        const QWidget* opener = window->parentWidget();
        if (window->windowType() != Qt::Popup || !opener) {
            return false;
        }
        window = opener->window();
    }
    return false;
}

// A capture overlay covering the panel receives presses meant for it, so such a press counts as
// the panel's when it falls within 24 of the panel's edges. A panel at 390, 24 of size 500 by 320
// accepts x from 366 to 914 and y from 0 to 368.
bool OCRTranslatePanel::eventTargetsPanelThroughCaptureOverlay(const QWidget* target, QPointF globalPos) const
{
    if (!target) {
        return false;
    }
    const QWidget* window = target->window();
    // The overlay is recognized by class name, either as the window or as its direct child;
    // renaming that class would silently stop the match.
    bool overlay = window->inherits("SelectionView");
    for (const QObject* child : window->children()) {
        overlay = overlay || child->inherits("SelectionView");
    }
    return overlay && QRectF(geometry()).adjusted(-24, -24, 24, 24).contains(globalPos);
}

void OCRTranslatePanel::handleOutsidePress(QWidget* target, QPointF globalPos)
{
    if (isPinned_ || !isVisible() || eventBelongsToPanel(target)
        || eventTargetsPanelThroughCaptureOverlay(target, globalPos)) {
        return;
    }
    // Let the press reach its target before the panel goes.
    QTimer::singleShot(0, this, [this] {
        if (!dismissed_) {
            dismiss();
        }
    });
}

// Handles presses reported by the global watch. It dismisses at once, as no widget of ours is
// waiting for the press.
void OCRTranslatePanel::handleGlobalPress(QPointF globalPos)
{
    // Presses on our own windows are seen (and judged) by the application's filter.
    if (QApplication::topLevelAt(globalPos.toPoint()) || isPinned_ || !isVisible() || dismissed_) {
        return;
    }
    if (languagePopover_ && languagePopover_->geometry().contains(globalPos.toPoint())) {
        return;
    }
    dismiss();
}

void OCRTranslatePanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // The grip point relative to the panel's corner, kept so that the panel follows the
        // pointer without jumping.
        dragOffset_ = event->globalPosition().toPoint() - pos();
    }
    event->accept();
}

void OCRTranslatePanel::mouseMoveEvent(QMouseEvent* event)
{
    if (dragOffset_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *dragOffset_);
    }
}

// May be called repeatedly; only the first call acts.
void OCRTranslatePanel::dismiss()
{
    if (dismissed_) {
        return;
    }
    endEverything();
    FloatingWindowStack::shared().orderOut(this);
    hide();
    // Cleared now rather than at deletion, so current() does not return a panel that is closing.
    if (current_ == this) {
        current_ = nullptr;
    }
    // Deletion waits for the event loop because this can run inside the panel's own event filter.
    deleteLater();
}

// Shared by dismiss() and the destructor, and runs once.
void OCRTranslatePanel::endEverything()
{
    if (dismissed_) {
        return;
    }
    // Set first, so that anything triggered by the steps below already finds the panel dismissed.
    dismissed_ = true;
    // Makes results that are already queued stale, which cancelling the task alone might not do.
    ++ocrGeneration_;
    if (ocrTask_) {
        ocrTask_->cancel();
        ocrTask_.reset();
    }
    removeEventMonitors();
    cancelTranslationTasks();
    if (appleTranslationProvider_) {
        appleTranslationProvider_->cancel();
    }
    closeLanguagePopover();
}
