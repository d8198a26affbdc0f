#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <functional>

class QScreen;

// Watches the displays while a recording runs. Qt tells of one change in
// several signals: each change is reported once, on a later pass, either as
// the recorded display gone (removed, or no longer showing the area where it
// was) or as the other displays changed. Main thread only.
class RecordingDisplayWatch final : public QObject {
    Q_OBJECT
public:
    // area: the recorded rectangle in Qt's global coordinates.
    RecordingDisplayWatch(QScreen* screen, const QRectF& area, QObject* parent = nullptr);

    std::function<void()> onDisplayGone;
    std::function<void()> onDisplaysChanged;
    // Reports nothing more; safe inside a report.
    void stop();

private:
    void watchGeometry(QScreen* screen);
    void check();

    QPointer<QScreen> screen_;
    QRectF area_;
    QTimer pending_;
    bool stopped_ = false;
};
