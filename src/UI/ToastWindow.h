#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QPropertyAnimation;
class QScreen;
class ToastContentView;

// A short message in the middle of a display (or centred on a point) that
// fades in, stays, and fades out. At most one is on screen; a new one replaces
// it at once. Captures take it away or leave its window out.
class ToastWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::show;

    // Main thread only. Anchors are global screen points (y-up); without a
    // screen the primary one is used.
    static void show(const QString& message, QScreen* on, std::optional<QPointF> topAnchor,
        std::optional<QPointF> centerAnchor, double durationS);
    static void show(const QString& message, QScreen* on = nullptr, double durationS = 1.5)
    {
        show(message, on, std::nullopt, std::nullopt, durationS);
    }
    // Any thread: takes a visible toast off screen; true when there was one.
    static bool dismissForCaptureIfNeeded();
    // Any thread: the visible toast's window number, or nothing.
    static std::vector<quint32> captureExcludedWindowNumbers();

    // The least room left between a toast and the sides of its display.
    static constexpr double screenMargin = 20;
    // The size a toast with this message takes when it may be maxWidth wide,
    // in points.
    static QSize sizeFor(const QString& message, double maxWidth);
    // How wide a toast may be on a display (the primary one for none).
    static double maxWidthOn(QScreen* on);

    // The toast most recently shown and not yet gone.
    static ToastWindow* current();

    const QString& message() const;
    quint32 windowNumber() const;
    // The lower-left corner in global screen coordinates.
    QPointF screenOrigin() const;

private:
    ToastWindow(const QString& message, double maxWidth);

    static constexpr double horizontalPadding = 12;
    void fadeOut();
    void takeOffScreen();

    ToastContentView* content_;
    QPropertyAnimation* fade_;

    static QPointer<ToastWindow> current_;
};
