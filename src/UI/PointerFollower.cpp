/*
 * Reports pointer motion through onMove_ from two sources that share lastLocation_: a 16 ms poll
 * and an application-wide event filter for mouse moves. start() and stop() switch both together,
 * and repeating either has no effect.
 */
#include "UI/PointerFollower.h"

#include <QCoreApplication>
#include <QEvent>

PointerFollower::PointerFollower(Location location, std::function<void()> onMove, QObject* parent)
    : QObject(parent)
    , location_(std::move(location))
    , onMove_(std::move(onMove))
{
    pollTimer_.setInterval(16);
    connect(&pollTimer_, &QTimer::timeout, this, &PointerFollower::poll);
}

PointerFollower::~PointerFollower()
{
    stop();
}

void PointerFollower::start()
{
    if (active_) {
        return;
    }
    active_ = true;
    // Taken before the timer runs, so the first tick reports only motion since start().
    lastLocation_ = location_();
    QCoreApplication::instance()->installEventFilter(this);
    pollTimer_.start();
}

void PointerFollower::stop()
{
    if (!active_) {
        return;
    }
    active_ = false;
    pollTimer_.stop();
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void PointerFollower::poll()
{
    const QPointF now = location_();
    if (now != lastLocation_) {
        lastLocation_ = now;
        onMove_();
    }
}

bool PointerFollower::eventFilter(QObject* watched, QEvent* event)
{
    // Only moves and drags; the event goes on unchanged.
    if (active_ && event->type() == QEvent::MouseMove && watched->isWidgetType()) {
        // Storing the position here keeps the next poll from reporting the same move a second
        // time.
        lastLocation_ = location_();
        onMove_();
    }
    return QObject::eventFilter(watched, event);
}
