/*
 * Sets up a frameless preview window, brings it to the front with keyboard focus, and hands
 * dragging over to the window system. configure belongs before showActivated, as it sets the
 * window flags and creates the native window.
 */
#include "Capture/HistoryPreview/HistoryPreviewWindowing.h"

#include "UI/X11/X11WindowHints.h"

#include <QWidget>
#include <QWindow>

namespace {

constexpr int resizeEdgeWidth = 6;

} // namespace

namespace HistoryPreviewWindowing {

void configure(QWidget* window)
{
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Closing only hides the window, so its owner can show it again and remains responsible for
    // deleting it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Forces the native window into being; before that windowHandle() may be null.
    window->winId();
    X11WindowHints::markSticky(window->windowHandle());
}

void showActivated(QWidget* window)
{
    window->show();
    X11WindowHints::markAboveAndSticky(window->windowHandle());
    window->raise();
    window->activateWindow();
    X11WindowHints::takeKeyboardFocus(window->windowHandle());
}

bool beginMoveOrResize(QWidget* window, QPoint windowPoint, bool resizable)
{
    QWindow* handle = window->windowHandle();
    if (!handle) {
        return false;
    }
    // Both axes are tested, so a corner sets two edges. In a 400-wide window x from 0 to 5 is left
    // and from 394 up is right; with no edge the window is moved.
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
