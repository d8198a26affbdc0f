#pragma once

#include <QRectF>
#include <QString>

#include <optional>

// What `agent capture` and `agent run` capture. Rectangles are global display
// points with the origin at the top-left of the primary display.
struct AgentCaptureTarget {
    enum class Kind { screen, rect, windowID, mouseScreen, windowAtCursor, frontmostWindow };

    Kind kind = Kind::mouseScreen;
    std::optional<qint64> screenIndex; // screen only
    std::optional<quint32> displayID; // screen only
    QRectF rect; // rect only
    quint32 windowID = 0; // windowID only

    // The canonical target name reported as "type".
    QString typeName() const;

    static AgentCaptureTarget resolve(const std::optional<QString>& targetName, const std::optional<QRectF>& rect,
        std::optional<quint32> windowID, std::optional<qint64> screenIndex, std::optional<quint32> displayID);
};
