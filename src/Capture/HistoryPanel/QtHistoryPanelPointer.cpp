/*
 * Reads and moves the pointer and reports left and right presses to a handler. Positions are
 * converted through YUpGeometry on the way in and out, so callers deal in screen points and Qt in
 * its global ones. Press monitoring lasts as long as the monitor object that monitorPresses
 * returns.
 */
#include "Capture/HistoryPanel/QtHistoryPanelPointer.h"

#include "UI/YUpGeometry.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>

namespace {

// Watches by existing: the constructor installs the application-wide filter and the destructor
// removes it.
class ApplicationPressMonitor final : public QObject, public HistoryPanelPointer::Monitor {
public:
    explicit ApplicationPressMonitor(HistoryPanelPointer::PressHandler handler)
        : handler_(std::move(handler))
    {
        // Needs a live application object; monitorPresses checks for one before it constructs a
        // monitor.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ApplicationPressMonitor() override
    {
        // The monitor may outlive the application object at exit, and then there is no filter left
        // to remove.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each press reaches the QWindow first and then its widgets; take it once.
        if (event->type() != QEvent::MouseButtonPress || !watched->isWindowType()) {
            return false;
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Middle and extra buttons pass by unreported, since the handler's button type is filled
        // only with left or right here.
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) {
            return false;
        }
        const auto button = mouse->button() == Qt::LeftButton ? HistoryPanelPointer::Button::left
                                                              : HistoryPanelPointer::Button::right;
        const QPointF point = YUpGeometry::globalToScreen(mouse->globalPosition());
        // The click still reaches its target after the handler ran.
        handler_(button, point);
        return false;
    }

private:
    HistoryPanelPointer::PressHandler handler_;
};

} // namespace

QPointF QtHistoryPanelPointer::location() const
{
    return YUpGeometry::pointerLocation();
}

bool QtHistoryPanelPointer::warp(QPointF screenPoint)
{
    const QPointF global = YUpGeometry::screenToGlobal(screenPoint);
    // QCursor takes whole pixels, so a fractional target is rounded to the nearest point.
    QCursor::setPos(global.toPoint());
    return true;
}

std::unique_ptr<HistoryPanelPointer::Monitor> QtHistoryPanelPointer::monitorPresses(PressHandler handler)
{
    // A null result tells the caller that nothing is being watched.
    if (!QCoreApplication::instance()) {
        return nullptr;
    }
    return std::make_unique<ApplicationPressMonitor>(std::move(handler));
}

HistoryPanelPointer& HistoryPanelPointer::system()
{
    static QtHistoryPanelPointer pointer;
    return pointer;
}
