/*
 * Shows a text card that can be dragged, edited in place, closed or rendered to an image. The text
 * view reports presses, commits and cancels through closures: a left press drags the window, a
 * double click starts an edit. Ending an edit either stores the new text and refits the card or,
 * when nothing is left, consumes the source and closes the pin. text_ holds the last committed
 * text, which is what a cancel restores and what the rendered image shows.
 */
#include "Pins/TextPinContentView.h"

#include "Pins/PinLauncher.h"
#include "Pins/PinWindow.h"
#include "Pins/PinWindowManager.h"
#include "Pins/TextPinDisplayTextView.h"
#include "Pins/TextPinLayout.h"
#include "Pins/TextPinToolbarView.h"
#include "UI/YUpGeometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

TextPinContentView::TextPinContentView(const QString& text, QSizeF size, TextPinLayout::Notice notice, QWidget* parent)
    : QWidget(parent)
    , toolbar_(new TextPinToolbarView(this))
    , displayTextView_(new TextPinDisplayTextView(this))
    , text_(text)
    , notice_(notice)
{
    resize(size.toSize());
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);

    displayTextView_->onMouseDown = [this](QMouseEvent* event) { displayMouseDown(event); };
    displayTextView_->onPointerEvent = [this](QEvent*) { applyHover(QCursor::pos().toPointF()); };
    displayTextView_->onCommit = [this] { commitTextEditingIfNeeded(); };
    displayTextView_->onCancel = [this] { cancelTextEditing(); };
    displayTextView_->onEndEditing = [this] {
        // An end of editing that this class brought about itself must not commit again: the first
        // flag covers the time inside endEditing, the second an edit already committed.
        if (!isEndingTextEditing_ && !committedTextDuringEditing_) {
            commitTextEditingIfNeeded();
        }
    };
    connect(displayTextView_, &QTextEdit::textChanged, this, [this] { resizeForLiveTextEditing(); });
    TextPinLayout::configure(*displayTextView_, text_);

    toolbar_->hide();
    toolbar_->onClose = [this] { consumeAndClose(); };
    toolbar_->onEdit = [this] { editTextImage(); };
    toolbar_->onEditText = [this] {
        startEditing();
        // The toolbar's click says nothing about a place in the text, so the caret goes to the
        // end.
        QTextCursor cursor = displayTextView_->textCursor();
        cursor.movePosition(QTextCursor::End);
        displayTextView_->setTextCursor(cursor);
    };
    toolbar_->onPointerEvent = [this](QEvent* event) {
        // Mouse and enter events carry their own position; others, such as a leave event, have
        // none, so the cursor is asked.
        if (auto* mouse = dynamic_cast<QSinglePointEvent*>(event)) {
            applyHover(mouse->globalPosition());
        } else {
            applyHover(QCursor::pos().toPointF());
        }
    };
    toolbar_->raise();
}

bool TextPinContentView::isEditing() const
{
    return displayTextView_->isTextEditing();
}

void TextPinContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TextPinLayout::drawBackground(painter, QRectF(rect()));
    if (notice_ != TextPinLayout::Notice::none) {
        TextPinLayout::drawNotice(painter, noticeRect(size()), notice_);
    }
}

// From top to bottom the card is padding, text, notice band, padding. Both extents stay at least
// 1, so even a card smaller than its padding gives the text a valid width to be laid out in.
QRectF TextPinContentView::textRect(QSizeF cardSize) const
{
    const double p = TextPinLayout::padding;
    const double band = TextPinLayout::noticeHeight(notice_, cardSize.width());
    return QRectF(p, p, std::max(cardSize.width() - 2 * p, 1.0), std::max(cardSize.height() - 2 * p - band, 1.0));
}

QRectF TextPinContentView::noticeRect(QSizeF cardSize) const
{
    const QRectF text = textRect(cardSize);
    return QRectF(text.left(), text.bottom(), text.width(), TextPinLayout::noticeHeight(notice_, cardSize.width()));
}

void TextPinContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    displayTextView_->setGeometry(textRect(size()).toRect());
    // (8, max(H - 42, 8), 106, 34) from the bottom-left: 8 points from the top-left corner.
    const double yUp = std::max(height() - 42.0, 8.0);
    // A card 100 high gives yUp 58 and a top of 100 - 58 - 34 = 8. Below 50 the bar keeps 8 points
    // from the bottom instead: 45 high puts its top at 3.
    toolbar_->setGeometry(QRectF(8, height() - yUp - 34, 106, 34).toRect());
    // The edge may have passed a resting pointer, which sends no move of its own.
    applyHover(QCursor::pos().toPointF());
}

void TextPinContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyHover(QCursor::pos().toPointF());
}

// Decides by the card's whole rectangle, so a pointer over the text view or the toolbar still
// counts as inside. No point or a hidden card counts as outside, and the toolbar is touched only
// when the answer changes.
void TextPinContentView::applyHover(std::optional<QPointF> globalPoint)
{
    const bool inside = globalPoint && isVisible() && rect().contains(mapFromGlobal(*globalPoint).toPoint());
    if (inside == isToolbarVisible_) {
        return;
    }
    isToolbarVisible_ = inside;
    toolbar_->setVisible(inside);
    if (inside) {
        toolbar_->raise();
    }
}

void TextPinContentView::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    applyHover(event->globalPosition());
}

void TextPinContentView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    applyHover(event->globalPosition());
}

void TextPinContentView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    applyHover(QCursor::pos().toPointF());
}

void TextPinContentView::mousePressEvent(QMouseEvent* event)
{
    applyHover(event->globalPosition());
    // During an edit, a press on the margin neither takes the focus nor drags the window.
    if (isEditing()) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton && pinWindow_) {
        pinWindow_->performDrag(event);
    }
}

void TextPinContentView::displayMouseDown(QMouseEvent* event)
{
    // Outside an edit the focus belongs on the card, whose ignored key events travel on to the
    // window.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The caret or word selection lands where the user clicked.
        startEditing();
        displayTextView_->pressText(event);
        return;
    }
    if (pinWindow_) {
        pinWindow_->performDrag(event);
    }
}

void TextPinContentView::keyPressEvent(QKeyEvent* event)
{
    // Escape closes and X consumes and closes: the window's keys.
    event->ignore();
}

void TextPinContentView::startEditing()
{
    if (isEditing()) {
        return;
    }
    // Left set from the previous commit, this would make onEndEditing skip the commit of the new
    // edit.
    committedTextDuringEditing_ = false;
    displayTextView_->setTextEditing(true);
    displayTextView_->setFocus(Qt::OtherFocusReason);
}

void TextPinContentView::endEditing()
{
    // The flag spans the focus change as well; an end reported while the text view loses the focus
    // would otherwise count as the user's.
    isEndingTextEditing_ = true;
    displayTextView_->setTextEditing(false);
    setFocus(Qt::OtherFocusReason);
    isEndingTextEditing_ = false;
}

// True means the pin lives on, also when no edit was open. False means the text came out empty and
// the pin was told to close, so the caller must stop there.
bool TextPinContentView::commitTextEditingIfNeeded()
{
    if (!isEditing()) {
        return true;
    }
    // The flag goes up first and the text is read before endEditing, so nothing set off by the
    // switch can commit twice or alter the result.
    committedTextDuringEditing_ = true;
    const QString edited = TextPinLayout::previewText(displayTextView_->toPlainText());
    endEditing();
    if (!edited.isEmpty()) {
        text_ = edited;
        updateDisplayTextAndResize();
        return true;
    }
    consumeAndClose();
    return false;
}

void TextPinContentView::cancelTextEditing()
{
    // isEditing() still holds here, so an unblocked textChanged would resize the card as if the
    // user had typed.
    const QSignalBlocker quiet(displayTextView_);
    TextPinLayout::configure(*displayTextView_, text_);
    endEditing();
    updateDisplayTextAndResize();
}

void TextPinContentView::consumeAndClose()
{
    if (pinWindow_) {
        // Consumed before closing, because closePin gives up the window and its content for
        // deletion.
        pinWindow_->consumeSource();
        pinWindow_->closePin();
    }
}

QScreen* TextPinContentView::currentScreen() const
{
    if (QScreen* own = screen()) {
        return own;
    }
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        return primary;
    }
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

QRectF TextPinContentView::clampedFrame(const QRectF& frame, QScreen* screen)
{
    const QPointF origin = PinLauncher::clampedOrigin(frame.topLeft(), frame.size(), screen);
    return QRectF(origin, frame.size());
}

void TextPinContentView::setCardSize(QSizeF size)
{
    if (pinWindow_) {
        const QRectF frame = pinWindow_->frameInScreen();
        // The top-left corner stays (y-up: the top edge is y + height).
        const QRectF next(frame.x(), frame.y() + frame.height() - size.height(), size.width(), size.height());
        // A frame at y 100, 50 high, that grows to 80 gets y 70 and keeps its top at 150. The
        // clamp comes after that and may still shift it to suit the screen.
        pinWindow_->setFrameInScreen(clampedFrame(next, currentScreen()));
    } else {
        resize(size.toSize());
    }
    // The window sizes its content from its resizeEvent, which Qt puts off while the window is
    // hidden; resizing here makes width() and height() right at once.
    resize(size.toSize());
    update();
}

QSizeF TextPinContentView::cardSize(const QString& text) const
{
    const QRectF visible = YUpGeometry::visibleFrame(currentScreen());
    return PinLauncher::fittedCardSize(
        TextPinLayout::size(text, TextPinLayout::maxWidth(visible.width()), notice_), visible);
}

void TextPinContentView::updateDisplayTextAndResize()
{
    setCardSize(cardSize(text_));
    const QSignalBlocker quiet(displayTextView_);
    TextPinLayout::configure(*displayTextView_, text_);
}

void TextPinContentView::resizeForLiveTextEditing()
{
    if (!isEditing()) {
        return;
    }
    const QTextCursor selection = displayTextView_->textCursor();
    const QSizeF size = cardSize(displayTextView_->toPlainText());
    // Card sizes are fractional and widget sizes whole, so a rounding difference must not cause
    // another resize: 200.4 against 200 is left alone, 201 is not.
    if (std::abs(size.width() - width()) > 0.5 || std::abs(size.height() - height()) > 0.5) {
        setCardSize(size);
    }
    displayTextView_->setTextCursor(selection);
    if (isEditing()) {
        displayTextView_->ensureCursorVisible();
    }
}

// Draws the card anew instead of grabbing the widget, which keeps toolbar, caret and selection
// out. It reads text_, so an open edit has to be committed first. A card of 200 by 100 at ratio 2
// becomes 400 by 200 pixels, while the drawing stays in points.
QImage TextPinContentView::renderCard(double devicePixelRatio) const
{
    const QSizeF size(width(), height());
    QImage image((size * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    TextPinLayout::drawBackground(painter, QRectF(QPointF(0, 0), size));
    if (notice_ != TextPinLayout::Notice::none) {
        TextPinLayout::drawNotice(painter, noticeRect(size), notice_);
    }
    const QRectF text = textRect(size);
    QTextDocument document;
    TextPinLayout::layOut(document, text_, text.width());
    painter.translate(text.topLeft());
    document.drawContents(&painter, QRectF(QPointF(0, 0), text.size()));
    return image;
}

void TextPinContentView::editTextImage()
{
    if (!commitTextEditingIfNeeded()) {
        return;
    }
    const auto& request = PinWindowManager::shared().handOffs().editPinnedImage;
    if (!pinWindow_ || !request || width() <= 0 || height() <= 0) {
        return;
    }
    QImage pixels = renderCard(devicePixelRatioF());
    // The image is handed over as raw pixels; its size in points travels beside it.
    pixels.setDevicePixelRatio(1);
    // The pin closes only from this callback, so it stays open if the receiver never calls it.
    request(PointImage(std::move(pixels), QSizeF(width(), height())), [window = pinWindow_] {
        if (window) {
            window->closePin();
        }
    });
}

PinWindow* TextPinContentView::pinWindow() const
{
    return pinWindow_;
}

void TextPinContentView::setPinWindow(PinWindow* window)
{
    // While this is null, dragging, closing and image editing do nothing, and setCardSize resizes
    // just the view.
    pinWindow_ = window;
}
