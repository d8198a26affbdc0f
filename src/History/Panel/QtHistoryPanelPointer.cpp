/*
 * Turns mouse presses into handler calls with a left or right button and a point in the panel's
 * screen coordinates. One of two monitors does this, chosen when monitorPresses is called: the
 * desktop-wide one if its input is available then, otherwise a filter on the application. A
 * running monitor never changes over to the other source. Each reports presses for as long as the
 * returned object is kept.
 */
#include "History/Panel/QtHistoryPanelPointer.h"

#include "Platform/GlobalInputMonitor.h"
#include "UI/YUpGeometry.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>

namespace {

class ApplicationPressMonitor final : public QObject, public HistoryPanelPointer::Monitor {
public:
    explicit ApplicationPressMonitor(HistoryPanelPointer::PressHandler handler)
        : handler_(std::move(handler))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ApplicationPressMonitor() override
    {
        // The application object may already be gone at shutdown, and then there is no filter left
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
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) {
            return false;
        }
        const auto button = mouse->button() == Qt::LeftButton ? HistoryPanelPointer::Button::left
                                                              : HistoryPanelPointer::Button::right;
        // The event carries its own position, so the point is where the press happened even if the
        // pointer has moved on since.
        const QPointF point = YUpGeometry::globalToScreen(mouse->globalPosition());
        // The click still reaches its target after the handler ran.
        handler_(button, point);
        return false;
    }

private:
    HistoryPanelPointer::PressHandler handler_;
};

// Button presses anywhere on the desktop; only that a button went down is
// reported, so the place is where the pointer is.
class DesktopPressMonitor final : public HistoryPanelPointer::Monitor {
public:
    DesktopPressMonitor(GlobalInputMonitor& input, HistoryPanelPointer::PressHandler handler)
        : subscription_(input.addMonitor([handler = std::move(handler)](const GlobalInputMonitor::Event& event) {
            if (event.kind != GlobalInputMonitor::Event::Kind::buttonDown) {
                return;
            }
            // Button 1 is reported as left and 3 as right; a press with another number, such as 2,
            // is dropped.
            if (event.button == 1 || event.button == 3) {
                handler(event.button == 1 ? HistoryPanelPointer::Button::left : HistoryPanelPointer::Button::right,
                    YUpGeometry::pointerLocation());
            }
        }))
    {
    }

private:
    std::unique_ptr<GlobalInputMonitor::Subscription> subscription_;
};

} // namespace

QtHistoryPanelPointer::QtHistoryPanelPointer(GlobalInputMonitor* desktopInput)
    : desktopInput_(desktopInput)
{
}

QPointF QtHistoryPanelPointer::location() const
{
    return YUpGeometry::pointerLocation();
}

bool QtHistoryPanelPointer::warp(QPointF screenPoint)
{
    // Callers work in the panel's screen coordinates while QCursor takes Qt's global ones, so the
    // point is converted first and then rounded to whole units: 10.6 becomes 11.
    const QPointF global = YUpGeometry::screenToGlobal(screenPoint);
    QCursor::setPos(global.toPoint());
    return true;
}

std::unique_ptr<HistoryPanelPointer::Monitor> QtHistoryPanelPointer::monitorPresses(PressHandler handler)
{
    if (desktopInput_ && desktopInput_->isAvailable()) {
        return std::make_unique<DesktopPressMonitor>(*desktopInput_, std::move(handler));
    }
    // An event filter needs an application object; without one the caller gets null and must be
    // ready for it.
    if (!QCoreApplication::instance()) {
        return nullptr;
    }
    return std::make_unique<ApplicationPressMonitor>(std::move(handler));
}

HistoryPanelPointer& HistoryPanelPointer::system()
{
    // Built without a desktop input, so monitors from this shared instance use the application
    // filter.
    static QtHistoryPanelPointer pointer;
    return pointer;
}
