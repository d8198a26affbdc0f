#pragma once

#include "Platform/ScreenCaptureBackend.h"

#include <QJsonObject>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

// One display as the agent lists it: the primary display first, then the
// others in the server's order.
struct AgentScreen {
    CaptureDisplay display;
    qint64 index = 0;
    double scale = 1.0;
};

// The displays of the X server and the agent's look-ups over them. Global
// display coordinates: points, origin top-left of the primary display, y down.
// "AppKit" coordinates: origin bottom-left of the primary display, y up.
class AgentScreenCatalog {
public:
    explicit AgentScreenCatalog(std::shared_ptr<ScreenCaptureBackend> backend);

    QJsonObject metadata() const;

    const std::vector<AgentScreen>& screens() const { return screens_; }
    // Throws the "No screen ..." failures.
    const AgentScreen& screen(std::optional<qint64> index, std::optional<quint32> displayID) const;
    const AgentScreen* screenContainingAppKitPoint(QPointF point) const;
    const AgentScreen* screenContainingRect(const QRectF& rect) const;
    // The height of the primary display (0 without displays).
    double primaryHeight() const;
    QPointF appKitPoint(QPointF globalPoint) const;

    // Whether the root window's pixels can be read at all.
    bool canCaptureScreen() const;
    // Throws a failure naming the display when there is no X server to ask:
    // an empty list would read as a desktop without displays or windows.
    void requireDisplayServer() const;

    ScreenCaptureBackend& backend() const { return *backend_; }
    const std::shared_ptr<ScreenCaptureBackend>& sharedBackend() const { return backend_; }

private:
    std::shared_ptr<ScreenCaptureBackend> backend_;
    std::vector<AgentScreen> screens_;
    bool noDisplay_ = false;
};
