/*
 * Maps Qt's screens to the display identifiers and coordinates that snapshots use, and finds the
 * screen under the pointer. Each function reads the screen list afresh, so a result holds only
 * until the display layout changes.
 */
#include "Capture/Overlay/OverlayScreens.h"

#include "UI/YUpGeometry.h"

#include <QGuiApplication>
#include <QScreen>

namespace OverlayScreens {

QRectF displayBounds(const QScreen* screen)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // With the primary at (1920, 0), a screen at (0, 0) gets the origin (-1920, 0); sizes are
    // unchanged.
    const QPointF primaryOrigin = screens.isEmpty() ? QPointF() : QPointF(screens.first()->geometry().topLeft());
    return QRectF(screen->geometry()).translated(-primaryOrigin);
}

std::optional<QRectF> displayBounds(quint32 displayID, const DisplayIDOf& displayIDOf)
{
    if (!displayIDOf) {
        return std::nullopt;
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        // An empty optional never equals a number, so screens without an identifier are passed
        // over.
        if (displayIDOf(screen) == displayID) {
            return displayBounds(screen);
        }
    }
    return std::nullopt;
}

std::vector<ScreenSnapshotTarget> snapshotTargets(const DisplayIDOf& displayIDOf)
{
    std::vector<ScreenSnapshotTarget> targets;
    if (!displayIDOf) {
        return targets;
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        if (const auto id = displayIDOf(screen)) {
            targets.push_back({ *id, displayBounds(screen), screen->devicePixelRatio() });
        }
    }
    return targets;
}

QScreen* screenUnderPointer(Edges edges)
{
    const QPointF pointer = YUpGeometry::pointerLocation();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRectF frame = YUpGeometry::screenFrame(screen);
        // On a border shared by two frames, half-open edges match one screen only; inclusive edges
        // can match both, and the first in Qt's order wins.
        const bool inX = pointer.x() >= YUpGeometry::minX(frame)
            && (edges == Edges::inclusive ? pointer.x() <= YUpGeometry::maxX(frame)
                                          : pointer.x() < YUpGeometry::maxX(frame));
        const bool inY = pointer.y() >= YUpGeometry::minY(frame)
            && (edges == Edges::inclusive ? pointer.y() <= YUpGeometry::maxY(frame)
                                          : pointer.y() < YUpGeometry::maxY(frame));
        if (inX && inY) {
            return screen;
        }
    }
    return nullptr;
}

} // namespace OverlayScreens
