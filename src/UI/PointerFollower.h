#pragma once

#include <QObject>
#include <QPointF>
#include <QTimer>

#include <functional>

// Calls back whenever the pointer moves, over our own windows (mouse events
// seen by the application) and over other applications (the pointer's
// position is polled once a frame, since X11 reports foreign motion only to
// grabs).
class PointerFollower final : public QObject {
    Q_OBJECT
public:
    using Location = std::function<QPointF()>;

    PointerFollower(Location location, std::function<void()> onMove, QObject* parent);
    ~PointerFollower() override;

    void start();
    void stop();
    bool isActive() const { return active_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void poll();

    Location location_;
    std::function<void()> onMove_;
    QTimer pollTimer_;
    QPointF lastLocation_;
    bool active_ = false;
};
