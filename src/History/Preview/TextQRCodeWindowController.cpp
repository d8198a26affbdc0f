/*
 * Shows a text and its QR code in a small fixed-size window, one at a time. present() makes the
 * picture, closes the previous window, places and shows the new one and starts watching for
 * presses outside it. The close button, Escape, an outside press and the window manager lead to
 * windowWillClose(), which runs once and schedules the controller's deletion. No caller owns the
 * controller; it lives as long as its window is open.
 */
#include "History/Preview/TextQRCodeWindowController.h"

#include "History/Preview/HistoryPreviewTitleRow.h"
#include "History/Preview/HistoryPreviewWindowing.h"
#include "History/Preview/TextQRCodeImage.h"
#include "UI/AdaptiveChromeSurfaceView.h"
#include "UI/FloatingWindowStack.h"
#include "UI/KeyboardFocusReturn.h"
#include "UI/WindowFrame.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Becomes null by itself when the controller is deleted.
QPointer<TextQRCodeWindowController> currentController;

QLabel* sectionLabel(const QString& key, QWidget* parent)
{
    auto* label = new QLabel(Localizer::string(key), parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(13);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace

bool TextQRCodeWindowController::canGenerateQRCode(const QString& text)
{
    return TextQRCodeImage::canEncode(text);
}

TextQRCodeWindowController* TextQRCodeWindowController::current()
{
    return currentController.data();
}

// Does nothing for a text that cannot be encoded, and since the picture is made before the old
// window is closed, a code already on screen then stays.
void TextQRCodeWindowController::present(const QString& text, QScreen* screen, HistoryPanelPointer* pointer)
{
    if (!canGenerateQRCode(text)) {
        return;
    }
    const std::optional<QImage> code = TextQRCodeImage::make(text);
    if (!code) {
        return;
    }
    if (currentController) {
        currentController->close();
    }
    // Not held by an owner: the object deletes itself in windowWillClose().
    auto* controller = new TextQRCodeWindowController(text, *code, pointer);
    currentController = controller;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    QWidget* window = controller->window_.get();
    if (screen) {
        const QRect visible = screen->availableGeometry();
        // The window has a fixed size from its constructor, so its centre can be worked out before
        // it is shown.
        window->move(visible.center().x() - window->width() / 2, visible.center().y() - window->height() / 2);
    }
    HistoryPreviewWindowing::showActivated(window);
    // Comes after showing, as presses are ignored while the window is not visible.
    controller->startOutsideClickMonitoring();
}

TextQRCodeWindowController::TextQRCodeWindowController(
    const QString& text, const QImage& code, HistoryPanelPointer* pointer)
    : pointer_(pointer)
{
    window_ = std::make_unique<QWidget>();
    HistoryPreviewWindowing::configure(window_.get(), FloatingWindowLevel::historyQRCode);
    window_->setWindowTitle(Localizer::string(QStringLiteral("historyPreviewQRCodeTitle")));
    // The title row is a widget of ours inside the window, so its height is added to that of the
    // content.
    window_->setFixedSize(contentWidth, contentHeight + HistoryPreviewTitleRow::height);
    // Brings the window's close event and Escape to this object; without it a close by the window
    // manager would leave the controller alive.
    window_->installEventFilter(this);
    buildContent(text, code);
}

TextQRCodeWindowController::~TextQRCodeWindowController()
{
    stopOutsideClickMonitoring();
}

// Stacks the title row, the original text and the code. The widgets belong to the window, and
// codeView_ alone is kept as a member.
void TextQRCodeWindowController::buildContent(const QString& text, const QImage& code)
{
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* titleRow = new HistoryPreviewTitleRow(window_.get());
    // Matches the window's fixed size.
    titleRow->setResizable(false);
    auto* title = new QLabel(window_->windowTitle(), titleRow);
    title->setTextFormat(Qt::PlainText);
    titleRow->leading()->addWidget(title);
    auto* closeButton = new QToolButton(titleRow);
    closeButton->setText(QStringLiteral("\u2715"));
    closeButton->setAutoRaise(true);
    // Keeps the keyboard where it is, so that clicking does not move the focus to the button.
    closeButton->setFocusPolicy(Qt::NoFocus);
    closeButton->setFixedSize(30, 24);
    closeButton->setAccessibleName(Localizer::string(QStringLiteral("tipCancel")));
    titleRow->trailing()->addWidget(closeButton);
    titleRow->trailing()->addSpacing(8);
    connect(closeButton, &QToolButton::clicked, this, [this] { closeByUser(); });
    layout->addWidget(titleRow);

    auto* body = new QWidget(window_.get());
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);
    stack->addWidget(sectionLabel(QStringLiteral("historyPreviewOriginalText"), body));

    // The card re-colours itself when the appearance changes.
    auto* card = new AdaptiveChromeSurfaceView(AdaptiveChromeSurfaceView::Style::card, 8, 1, body);
    card->setFixedHeight(150);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(1, 1, 1, 1);
    auto* textView = new QPlainTextEdit(card);
    textView->setReadOnly(true);
    textView->setPlainText(text);
    textView->setFrameShape(QFrame::NoFrame);
    textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the style sheet are both made transparent, so that the card's own
    // background shows through.
    textView->viewport()->setAutoFillBackground(false);
    textView->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    textView->document()->setDocumentMargin(10);
    QFont textFont = textView->font();
    textFont.setPointSizeF(13);
    textView->setFont(textFont);
    cardLayout->addWidget(textView);
    stack->addWidget(card);

    stack->addWidget(sectionLabel(QStringLiteral("historyPreviewQRCodeTitle"), body));
    auto* codeBackground = new QWidget(body);
    codeBackground->setFixedHeight(390);
    codeBackground->setAutoFillBackground(true);
    // White in dark themes too, since scanners need dark modules on a light ground. The palette
    // takes effect because the widget fills its own background.
    QPalette white = codeBackground->palette();
    white.setColor(QPalette::Window, Qt::white);
    codeBackground->setPalette(white);
    auto* codeLayout = new QVBoxLayout(codeBackground);
    codeView_ = new QLabel(codeBackground);
    codeView_->setFixedSize(codeSide, codeSide);
    codeView_->setAccessibleName(Localizer::string(QStringLiteral("historyPreviewQRCodeTitle")));
    // Scaled by whole pixels at the window's resolution so that modules stay sharp.
    const double ratio = window_->devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        code.scaled(int(codeSide * ratio), int(codeSide * ratio), Qt::KeepAspectRatio, Qt::FastTransformation));
    // At a ratio of 2 the pixmap has twice codeSide pixels a side and still takes up codeSide in
    // the layout.
    pixmap.setDevicePixelRatio(ratio);
    codeView_->setPixmap(pixmap);
    codeLayout->addWidget(codeView_, 0, Qt::AlignCenter);
    stack->addWidget(codeBackground);
    stack->addStretch(1);
    layout->addWidget(body, 1);
}

// For a visible window the close event reaches windowWillClose() through the event filter;
// otherwise it is called directly, so that the controller is cleaned up either way.
void TextQRCodeWindowController::close()
{
    if (window_ && window_->isVisible()) {
        window_->close();
        return;
    }
    windowWillClose();
}

// The close event is observed and then passed on, so the window really closes. Escape is consumed.
bool TextQRCodeWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_.get()) {
        if (event->type() == QEvent::Close) {
            windowWillClose();
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            closeByUser();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TextQRCodeWindowController::closeByUser()
{
    // The keyboard goes back to the window of ours the code was opened over
    // (the history panel), not to whichever the window manager picks.
    const bool hadKeyboard = window_ && window_->isActiveWindow();
    // The active state is read before this call, because a closed window is no longer active. The
    // members remain usable afterwards, as deletion is deferred.
    close();
    QWidget* below
        = hadKeyboard ? FloatingWindowStack::shared().keyboardWindowBelow(FloatingWindowLevel::historyQRCode) : nullptr;
    // Null when the window did not have the keyboard or no window of ours lies below; the focus is
    // then left alone.
    if (below) {
        KeyboardFocusReturn::giveBack(
            below->focusWidget() ? below->focusWidget() : below, KeyboardFocusReturn::Hold::briefly);
    }
}

// Without a pointer there is no monitoring, and the window closes by its button, Escape or the
// window manager. A second call changes nothing.
void TextQRCodeWindowController::startOutsideClickMonitoring()
{
    if (outsideClickMonitor_ || !pointer_) {
        return;
    }
    // The callback may be called after the controller is gone, so it holds a guarded pointer.
    QPointer<TextQRCodeWindowController> self(this);
    outsideClickMonitor_ = pointer_->monitorPresses([self](HistoryPanelPointer::Button, QPointF screenPoint) {
        if (self) {
            self->closeForOutsideClickIfNeeded(screenPoint);
        }
    });
}

// Used by both windowWillClose() and the destructor; has no effect when nothing is monitored.
void TextQRCodeWindowController::stopOutsideClickMonitoring()
{
    outsideClickMonitor_.reset();
}

// Uses close() and not closeByUser(): the press went to another window, so the keyboard is not
// handed back to the one below.
void TextQRCodeWindowController::closeForOutsideClickIfNeeded(QPointF screenPoint)
{
    if (!window_ || !window_->isVisible()) {
        return;
    }
    // The frame is converted to the coordinate system of the reported points, whose vertical axis
    // runs upwards, before the two are compared.
    const QRectF frame = YUpGeometry::globalToScreen(QRectF(WindowFrame::onScreen(*window_)));
    if (!frame.contains(screenPoint)) {
        close();
    }
}

// The common end of each way of closing, guarded by closed_ because it can be reached more than
// once before the deletion takes place.
void TextQRCodeWindowController::windowWillClose()
{
    if (closed_) {
        return;
    }
    closed_ = true;
    stopOutsideClickMonitoring();
    // Leaves the pointer alone if it already refers to another controller.
    if (currentController == this) {
        currentController = nullptr;
    }
    // Deferred because this usually runs inside the window's own close event; deleting at once
    // would destroy the window while it is still handling it.
    deleteLater();
}
