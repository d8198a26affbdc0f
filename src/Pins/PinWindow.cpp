#include "Pins/PinWindow.h"

#include "Clipboard/FinderSelection.h"
#include "Pins/PinWindowManager.h"
#include "Pins/TextPinContentView.h"
#include "Platform/KeyMapping.h"
#include "Platform/Pasteboard.h"
#include "UI/X11/X11WindowHints.h"
#include "UI/YUpGeometry.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <utility>

PinWindow::PinWindow(const QRectF& contentRect, const Options& options)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground, options.translucent);
    setFocusPolicy(Qt::StrongFocus);
    setFrameInScreen(contentRect);
    if (options.acrossDesktops) {
        winId();
        X11WindowHints::markSticky(windowHandle());
    }
}

PinWindow::~PinWindow() = default;

void PinWindow::setContentView(QWidget* view)
{
    if (content_ == view) {
        return;
    }
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
        view->show();
    }
}

QRectF PinWindow::frameInScreen() const
{
    const QRectF actual = YUpGeometry::globalToScreen(QRectF(geometry()));
    // Zooming sets fractional frames; keep them while the window has not moved.
    if (frame_ && YUpGeometry::screenToGlobal(*frame_).toRect() == geometry()) {
        return *frame_;
    }
    return actual;
}

void PinWindow::setFrameInScreen(const QRectF& frame)
{
    frame_ = frame;
    setGeometry(YUpGeometry::screenToGlobal(frame).toRect());
}

void PinWindow::closePin()
{
    if (closed_) {
        return;
    }
    closed_ = true;
    releaseMouse();
    hide();
    setContentView(nullptr);
    PinWindowManager::shared().remove(this);
}

void PinWindow::consumeSource()
{
    if (!pinSource) {
        return;
    }
    switch (*pinSource) {
    case PinSource::clipboard:
    case PinSource::clipboardText: {
        // Only what the pin took: a newer copy of the user's stays.
        Pasteboard& pasteboard = Pasteboard::general();
        if (sourceChangeCount && pasteboard.changeCount() == *sourceChangeCount) {
            pasteboard.clearContents();
        }
        break;
    }
    case PinSource::finder:
        FinderSelection::clearSelection();
        break;
    }
}

void PinWindow::performDrag(QMouseEvent* press)
{
    if (windowHandle() && windowHandle()->startSystemMove()) {
        systemMoveRequested_ = true;
        return;
    }
    manualDragOffset_ = press->globalPosition().toPoint() - pos();
    grabMouse();
}

void PinWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (manualDragOffset_) {
        move(event->globalPosition().toPoint() - *manualDragOffset_);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void PinWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // Once the window manager moves the window it takes the release itself.
    // One that still reaches us came before it took over (a tap with no time
    // between press and release), and would leave the pin following the
    // pointer until the next click.
    if (std::exchange(systemMoveRequested_, false) && event->button() == Qt::LeftButton) {
        X11WindowHints::cancelWindowManagerMove(windowHandle());
        return;
    }
    if (manualDragOffset_) {
        manualDragOffset_.reset();
        releaseMouse();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

bool PinWindow::handlePinKey(QKeyEvent* event)
{
    // By the key's place on the keyboard, as every stored shortcut.
    const auto key = KeyMapping::keyCode(*event);
    if (key == KeyMapping::kVK_Escape) {
        closePin();
        return true;
    }
    // Ctrl+X and friends are the user's shortcuts, not a request to empty the clipboard.
    const Qt::KeyboardModifiers chords = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key == KeyMapping::kVK_ANSI_X && !(event->modifiers() & chords)) {
        consumeSource();
        closePin();
        return true;
    }
    return false;
}

void PinWindow::keyPressEvent(QKeyEvent* event)
{
    if (!handlePinKey(event)) {
        QWidget::keyPressEvent(event);
    }
}

void PinWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        resignKey();
    }
}

void PinWindow::resignKey()
{
    if (auto* text = qobject_cast<TextPinContentView*>(content_.data())) {
        text->commitTextEditingIfNeeded();
    }
}

void PinWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (content_) {
        content_->setGeometry(rect());
    }
}
