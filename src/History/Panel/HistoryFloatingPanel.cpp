/*
 * Shows, hides and focuses a floating window that has to remember where the keyboard was.
 * orderFrontAndMakeKey() stores the X window that holds the focus before raising this one,
 * makeKey() starts a hold that pulls the focus here, and orderOut() or the destructor hands it
 * back. previousFocus_ links these steps, with 0 meaning there is nothing to return to.
 */
#include "History/Panel/HistoryFloatingPanel.h"

#include "UI/FloatingWindowStack.h"
#include "UI/KeyboardFocusReturn.h"
#include "UI/KeyboardOnPress.h"
#include "UI/X11/X11WindowHints.h"
#include "UI/YUpGeometry.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

HistoryFloatingPanel::HistoryFloatingPanel(Options options)
    : focusHold_(std::make_unique<KeyboardFocusReturn>())
{
    FloatingWindowOptions floating;
    floating.level = options.level;
    floating.keyboard = FloatingWindowOptions::Keyboard::accepted;
    floating.shape.cornerRadius = options.cornerRadius;
    FloatingWindowStack::shared().configure(this, floating);
    setFocusPolicy(Qt::StrongFocus);
    new KeyboardOnPress(this, *focusHold_);
}

HistoryFloatingPanel::~HistoryFloatingPanel()
{
    if (isVisible() && hasKeyboard()) {
        giveFocusBack();
    }
}

void HistoryFloatingPanel::orderFrontAndMakeKey()
{
    // Read before raising, since this window may take the focus afterwards. If the panel is
    // visible and already focused, the earlier value stays, so a repeated call does not record the
    // panel itself.
    const quint32 focus = X11WindowHints::inputFocusWindow();
    if (!isVisible() || focus != quint32(winId())) {
        previousFocus_ = focus;
    }
    FloatingWindowStack::shared().orderFront(this);
    makeKey();
}

void HistoryFloatingPanel::orderFrontWithoutKey()
{
    FloatingWindowStack::shared().orderFront(this);
}

void HistoryFloatingPanel::orderOut()
{
    // Both answers are needed before the window is hidden, because hasKeyboard() compares against
    // the live focus.
    const bool wasVisible = isVisible();
    // Only a window that still has the keyboard gives it away: a capture
    // overlay that took it since keeps it.
    const bool hadKeyboard = wasVisible && hasKeyboard();
    focusHold_->stop();
    FloatingWindowStack::shared().orderOut(this);
    if (hadKeyboard) {
        giveFocusBack();
    }
    previousFocus_ = 0;
}

void HistoryFloatingPanel::makeKey()
{
    if (!isVisible()) {
        return;
    }
    // The widget inside that had the keys keeps them.
    focusHold_->start(focusWidget() ? focusWidget() : this, KeyboardFocusReturn::Hold::briefly);
}

bool HistoryFloatingPanel::isTakingKeyboard() const
{
    return focusHold_->isActive();
}

void HistoryFloatingPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && onCancel) {
        onCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool HistoryFloatingPanel::hasKeyboard() const
{
    // internalWinId() does not create a native window as winId() would. An X focus of 0 falls back
    // to Qt's own idea of the focus window.
    const quint32 focus = X11WindowHints::inputFocusWindow();
    return focus != 0 ? focus == quint32(internalWinId()) : QGuiApplication::focusWindow() == windowHandle();
}

void HistoryFloatingPanel::giveFocusBack()
{
    if (previousFocus_ != 0 && previousFocus_ != quint32(winId())) {
        X11WindowHints::setInputFocus(previousFocus_);
    }
    previousFocus_ = 0;
}

QRectF HistoryFloatingPanel::screenFrame() const
{
    return YUpGeometry::globalToScreen(QRectF(geometry()));
}

void HistoryFloatingPanel::setScreenFrame(const QRectF& frame)
{
    setGeometry(YUpGeometry::screenToGlobal(frame).toAlignedRect());
}
