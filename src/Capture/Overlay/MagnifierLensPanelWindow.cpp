/*
 * Keeps a small window that ignores mouse and keyboard beside the pointer. The constructor fixes
 * its size from the hint rows and creates the lens view and a follower that calls updatePosition;
 * startTracking and stopTracking switch that follower on and off. Positions are worked out in y-up
 * screen coordinates and turned into Qt's global coordinates only for the final move.
 */
#include "Capture/Overlay/MagnifierLensPanelWindow.h"

#include "UI/FloatingWindowStack.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

using namespace YUpGeometry;

MagnifierLensPanelWindow::MagnifierLensPanelWindow(PointerFollower::Location location, Hints hints)
    : QWidget(nullptr)
    , panelSize_(panelSizeForSettings(hints))
    , location_(location ? std::move(location) : PointerFollower::Location(&YUpGeometry::pointerLocation))
{
    const QSize size = panelSize_.toSize();
    FloatingWindowStack::shared().configure(this,
        FloatingWindowOptions { FloatingWindowLevel::magnifier, FloatingWindowOptions::Mouse::ignored,
            FloatingWindowOptions::Keyboard::none, { 0, 8 } });
    setFixedSize(size);
    lensView_ = new MagnifierLensPanelView(QRect(QPoint(0, 0), size), this, hints);
    follower_ = new PointerFollower(
        location_, [this] { updatePosition(); }, this);
}

MagnifierLensPanelWindow::~MagnifierLensPanelWindow()
{
    stopTracking();
}

QSizeF MagnifierLensPanelWindow::panelSizeForSettings(Hints hints)
{
    // The square, then 20 of padding and 18 per row: coordinates, colour, hints.
    return QSizeF(148, 148 + 20 + 18 * (2 + MagnifierLensPanelView::hintRowCount(hints)));
}

void MagnifierLensPanelWindow::startTracking()
{
    FloatingWindowStack::shared().orderFront(this);
    // Places the panel at once instead of waiting for the follower's first call.
    updatePosition();
    follower_->start();
}

void MagnifierLensPanelWindow::stopTracking()
{
    follower_->stop();
}

QPointF MagnifierLensPanelWindow::placement(
    QPointF m, QSizeF size, QPointF offset, const std::vector<QRectF>& screenFrames)
{
    double x = m.x() + offset.x();
    // With y pointing up, the height is subtracted so that the panel's top edge lies below the
    // pointer: pointer (500, 500), offset (20, 20) and size 148 by 258 give the origin (520, 222).
    double y = m.y() - offset.y() - size.height();
    for (const QRectF& screen : screenFrames) {
        if (m.x() >= minX(screen) && m.x() <= maxX(screen) && m.y() >= minY(screen) && m.y() <= maxY(screen)) {
            // Each axis flips on its own, keeping 8 points from the edge. On a display spanning x
            // 0 to 1920, a pointer at 1760 with offset 20 would end at 1928, past 1912, so x
            // becomes 1592. A pointer outside every frame keeps the unflipped position.
            if (maxX(screen) - 8 < x + size.width()) {
                x = m.x() - offset.x() - size.width();
            }
            if (y < minY(screen) + 8) {
                y = m.y() + offset.y();
            }
            break;
        }
    }
    return QPointF(x, y);
}

void MagnifierLensPanelWindow::updatePosition()
{
    std::vector<QRectF> frames;
    for (const QScreen* screen : QGuiApplication::screens()) {
        frames.push_back(screenFrame(screen));
    }
    const QPointF offset(Defaults::magnifierLensPanelOffsetX(), Defaults::magnifierLensPanelOffsetY());
    const QPointF origin = placement(location_(), panelSize_, offset, frames);
    const QRectF global = screenToGlobal(QRectF(origin, panelSize_));
    move(QPoint(int(std::lround(global.x())), int(std::lround(global.y()))));
}

QPointF MagnifierLensPanelWindow::screenOrigin() const
{
    // topLeft is the corner with the smallest y, which is the lower one in y-up coordinates.
    return globalToScreen(QRectF(QPointF(pos()), QSizeF(size()))).topLeft();
}
