#pragma once

#include "Platform/ScreenCaptureBackend.h"

#include <QJsonObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

// One on-screen window as the agent reports it; the frame is in global
// display points.
struct AgentWindowInfo {
    quint32 windowID = 0;
    qint32 ownerPID = 0;
    QString ownerName;
    QString title;
    qint64 layer = 0;
    QRectF frame;

    // Windows between the dock level and the screen-saver level are captured
    // as a rectangle of the screen.
    bool usesCompositedScreenBackdrop() const;
    QJsonObject metadata() const;
};

// The on-screen windows, front to back, read afresh on every call.
class AgentWindowCatalog {
public:
    explicit AgentWindowCatalog(ScreenCaptureBackend& backend);

    std::vector<AgentWindowInfo> visibleWindows() const;
    std::optional<AgentWindowInfo> window(QPointF globalPoint) const;
    std::optional<AgentWindowInfo> frontmostWindow(qint32 pid) const;

private:
    ScreenCaptureBackend& backend_;
};
