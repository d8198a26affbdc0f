#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

// Tells once when what a window shows so far is on screen: when the server
// has handled what was sent for it, and one refresh later while a compositing
// manager draws the screen. Off X11: the next turn of the event loop.
class FramePresentationWatch : public QObject {
public:
    enum class From {
        // Started in a paint event: counts from the flush after the paint.
        paint,
        // Counts from the requests already made (a map the server draws).
        now,
    };

    explicit FramePresentationWatch(QObject* parent = nullptr);
    ~FramePresentationWatch() override;

    // Nothing when a watch runs already.
    void start(QWidget* window, From from, std::function<void()> onPresented);
    void cancel();
    bool isRunning() const { return static_cast<bool>(onPresented_); }

private:
    void afterFlush();
    void poll();
    void serverReached();
    void finish();
    void dropMarker();

    QPointer<QWidget> window_;
    std::function<void()> onPresented_;
    std::optional<quint32> marker_;
    QTimer step_;
};
