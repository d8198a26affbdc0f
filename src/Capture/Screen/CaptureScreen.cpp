/*
 * Finds the listed display whose bounds equal a Qt screen's geometry, and takes its identifier and
 * bounds.
 */
#include "Capture/Screen/CaptureScreen.h"

#include <QGuiApplication>
#include <QScreen>

CaptureScreen CaptureScreen::from(const QScreen* screen, const ShareableContent& content)
{
    CaptureScreen result;
    if (!screen) {
        return result;
    }
    result.backingScaleFactor = screen->devicePixelRatio();
    // Qt places screens relative to the root; displays relative to the primary.
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QPointF primaryOrigin = screens.isEmpty() ? QPointF() : QPointF(screens.first()->geometry().topLeft());
    // With the primary at x 1920 and this screen at 0, the result is -1920.
    const QRectF geometry = QRectF(screen->geometry()).translated(-primaryOrigin);
    for (const auto& display : content.displays) {
        // All four values must agree within half a unit; the first match wins, and without one
        // only the scale is set.
        if (qAbs(display.bounds.x() - geometry.x()) < 0.5 && qAbs(display.bounds.y() - geometry.y()) < 0.5
            && qAbs(display.bounds.width() - geometry.width()) < 0.5
            && qAbs(display.bounds.height() - geometry.height()) < 0.5) {
            result.displayID = display.displayID;
            result.displayBounds = display.bounds;
            break;
        }
    }
    return result;
}
