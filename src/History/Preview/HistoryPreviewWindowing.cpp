/*
 * Sets up a frameless window, shows it with the keyboard focus and hands moving and resizing to
 * the window manager. configure has to come first, since it creates the native window that the X11
 * hints need. For a window not yet exposed, showActivated leaves the focus to a helper that waits
 * for the first expose.
 */
#include "History/Preview/HistoryPreviewWindowing.h"

#include "UI/FloatingWindowStack.h"
#include "UI/X11/X11WindowHints.h"

#include <QBasicTimer>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int resizeEdgeWidth = 6;

// Asks for the keyboard once the window manager has mapped the window (a
// request before that fails), and again a few times while the manager's own
// focus handling is still settling.
class FocusWhenExposed final : public QObject {
public:
    // The native window is the parent, so the helper goes with it if that is destroyed first.
    FocusWhenExposed(QWidget* window)
        : QObject(window->windowHandle())
        , window_(window)
    {
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && !timer_.isActive()) {
            // One expose is enough; from here on the timer does the repeating.
            watched->removeEventFilter(this);
            takeFocus();
            timer_.start(focusRetryMs, this);
        }
        return false;
    }
    void timerEvent(QTimerEvent*) override
    {
        // Ends as soon as the window has the focus, or at the tenth tick. That makes at most ten
        // requests, one at the expose and nine from the timer, within about half a second.
        if (X11WindowHints::inputFocusWindow() == quint32(window_->winId()) || ++attempts_ >= focusAttempts) {
            timer_.stop();
            deleteLater();
            return;
        }
        takeFocus();
    }

private:
    void takeFocus()
    {
        window_->raise();
        window_->activateWindow();
        X11WindowHints::takeKeyboardFocus(window_->windowHandle());
    }

    static constexpr int focusRetryMs = 50;
    static constexpr int focusAttempts = 10;
    QWidget* window_;
    QBasicTimer timer_;
    int attempts_ = 0;
};

} // namespace

namespace HistoryPreviewWindowing {

void configure(QWidget* window, int level)
{
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Called for its side effect: it creates the native window, without which windowHandle() on
    // the next line would be null.
    window->winId();
    X11WindowHints::markSticky(window->windowHandle());
    FloatingWindowStack::shared().track(window, level);
}

void showActivated(QWidget* window)
{
    const bool wasExposed = window->windowHandle() && window->windowHandle()->isExposed();
    if (!wasExposed) {
        X11WindowHints::markAboveAndSticky(window->windowHandle());
    }
    window->show();
    window->raise();
    window->activateWindow();
    if (wasExposed) {
        X11WindowHints::takeKeyboardFocus(window->windowHandle());
    } else if (window->windowHandle()) {
        // Not kept anywhere, because the helper deletes itself when it is done.
        new FocusWhenExposed(window);
    }
}

bool beginMoveOrResize(QWidget* window, QPoint windowPoint, bool resizable)
{
    QWindow* handle = window->windowHandle();
    if (!handle) {
        return false;
    }
    // One edge from each axis may combine into a corner. In a window 400 wide, a press at x 396, y
    // 3 gives right and top; a press away from the border gives no edge and moves the window.
    Qt::Edges edges;
    if (resizable) {
        if (windowPoint.x() < resizeEdgeWidth) {
            edges |= Qt::LeftEdge;
        } else if (windowPoint.x() >= window->width() - resizeEdgeWidth) {
            edges |= Qt::RightEdge;
        }
        if (windowPoint.y() < resizeEdgeWidth) {
            edges |= Qt::TopEdge;
        } else if (windowPoint.y() >= window->height() - resizeEdgeWidth) {
            edges |= Qt::BottomEdge;
        }
    }
    return edges ? handle->startSystemResize(edges) : handle->startSystemMove();
}

} // namespace HistoryPreviewWindowing
