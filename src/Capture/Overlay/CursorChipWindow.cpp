/*
 * Keeps a small text window beside the pointer. The follower made in the constructor calls
 * moveToPointer() while it runs; show() places the chip once before starting it, and dismiss()
 * stops it before ordering the window out. Placement is worked out in y-up screen coordinates and
 * turned into Qt's y-down ones just before move().
 */
#include "Capture/Overlay/CursorChipWindow.h"

#include "Capture/Overlay/ChipView.h"
#include "UI/FloatingWindowStack.h"
#include "UI/YUpGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

CursorChipWindow::CursorChipWindow(const QString& text, PointerFollower::Location location)
    : QWidget(nullptr)
    , location_(location ? std::move(location) : PointerFollower::Location(&YUpGeometry::pointerLocation))
{
    const QSize size = ChipView::fittingSize(text).toSize();
    FloatingWindowStack::shared().configure(this,
        FloatingWindowOptions { FloatingWindowLevel::cursorChip, FloatingWindowOptions::Mouse::ignored,
            FloatingWindowOptions::Keyboard::none, { 1, 8 } });
    setFixedSize(size);
    chipView_ = new ChipView(text, QRect(QPoint(0, 0), size), this);
    follower_ = new PointerFollower(
        location_, [this] { moveToPointer(); }, this);
}

CursorChipWindow::~CursorChipWindow() = default;

const QString& CursorChipWindow::text() const
{
    return chipView_->text();
}

void CursorChipWindow::updateText(const QString& text)
{
    if (text == chipView_->text()) {
        return;
    }
    const QSize size = ChipView::fittingSize(text).toSize();
    setFixedSize(size);
    chipView_->setGeometry(QRect(QPoint(0, 0), size));
    chipView_->setText(text);
    // A new width can change which side of the pointer the chip fits on, so it is placed again
    // even if the pointer rests.
    moveToPointer();
}

void CursorChipWindow::show()
{
    moveToPointer();
    FloatingWindowStack::shared().orderFront(this);
    follower_->start();
}

void CursorChipWindow::dismiss()
{
    follower_->stop();
    FloatingWindowStack::shared().orderOut(this);
}

QPointF CursorChipWindow::screenOrigin() const
{
    return YUpGeometry::globalToScreen(QRectF(QPointF(pos()), QSizeF(size()))).topLeft();
}

QPointF CursorChipWindow::origin(QPointF pointer, QSizeF size, const std::vector<QRectF>& screenFrames)
{
    QPointF o = pointer + QPointF(15, -40);
    for (const QRectF& screen : screenFrames) {
        if (pointer.x() < YUpGeometry::minX(screen) || pointer.x() > YUpGeometry::maxX(screen)
            || pointer.y() < YUpGeometry::minY(screen) || pointer.y() > YUpGeometry::maxY(screen)) {
            continue;
        }
        // With a chip 100 wide and the pointer at 1900 on a screen ending at 1920, 1915 + 100
        // crosses the edge, so x becomes 1900 - 15 - 100 = 1785.
        if (o.x() + size.width() > YUpGeometry::maxX(screen)) {
            o.setX(pointer.x() - 15 - size.width());
        }
        o.setY(std::max(o.y(), YUpGeometry::minY(screen)));
        break;
    }
    // A pointer on none of the screens keeps the plain offset, unclamped.
    return o;
}

void CursorChipWindow::moveToPointer()
{
    std::vector<QRectF> frames;
    for (const QScreen* screen : QGuiApplication::screens()) {
        frames.push_back(YUpGeometry::screenFrame(screen));
    }
    const QPointF o = origin(location_(), QSizeF(size()), frames);
    // The whole rectangle is converted, as o is its lower-left corner and move() wants the
    // upper-left one.
    const QRectF global = YUpGeometry::screenToGlobal(QRectF(o, QSizeF(size())));
    move(QPoint(int(std::lround(global.x())), int(std::lround(global.y()))));
}
