/*
 * Turns the display signals of Qt into single reports. Each signal only starts a zero-interval
 * timer; when it fires, check compares the displays as they are by then with the recorded area and
 * calls one of the two callbacks.
 */
#include "Recording/Session/RecordingDisplayWatch.h"

#include <QGuiApplication>
#include <QScreen>

RecordingDisplayWatch::RecordingDisplayWatch(QScreen* screen, const QRectF& area, QObject* parent)
    : QObject(parent)
    , screen_(screen)
    , area_(area)
{
    pending_.setSingleShot(true);
    // Starting a running timer restarts it, so a burst of signals ends in one timeout.
    pending_.setInterval(0);
    connect(&pending_, &QTimer::timeout, this, &RecordingDisplayWatch::check);
    for (QScreen* each : QGuiApplication::screens()) {
        watchGeometry(each);
    }
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* added) {
        watchGeometry(added);
        pending_.start();
    });
    connect(app, &QGuiApplication::screenRemoved, this, [this] { pending_.start(); });
    connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { pending_.start(); });
}

void RecordingDisplayWatch::watchGeometry(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this] { pending_.start(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { pending_.start(); });
}

void RecordingDisplayWatch::stop()
{
    // Stopping the timer is not enough: the signals stay connected and would start it again, and
    // the flag makes check ignore that.
    stopped_ = true;
    pending_.stop();
}

void RecordingDisplayWatch::check()
{
    if (stopped_) {
        return;
    }
    // The grab keeps to the place the area had on the display: a display
    // that went, or moved away from it, shows it no more.
    if (!screen_ || !QGuiApplication::screens().contains(screen_.data())
        || !QRectF(screen_->geometry()).contains(area_)) {
        // Set before the callback, which may itself stop the watch; the loss is reported only
        // once.
        stopped_ = true;
        if (onDisplayGone) {
            onDisplayGone();
        }
        return;
    }
    if (onDisplaysChanged) {
        onDisplaysChanged();
    }
}
