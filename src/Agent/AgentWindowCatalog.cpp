/*
 * Turns the backend's raw window list into the windows the agent can report, and looks windows up
 * by point or by process. visibleWindows does the reading and filtering; window and
 * frontmostWindow walk its result and return the first match, so the order the backend delivers
 * decides which window wins. Nothing is cached, so two calls in a row may see different desktops.
 * A failed read gives an empty list rather than an error.
 */
#include "Agent/AgentWindowCatalog.h"

#include "Agent/AgentJsonValues.h"
#include "Platform/ScreenCaptureError.h"

#include <limits>

// The range is half open: a window exactly at the dock level counts, one exactly at the
// screen-saver level does not.
bool AgentWindowInfo::usesCompositedScreenBackdrop() const
{
    return layer >= WindowLevel::dock && layer < WindowLevel::screenSaver;
}

QJsonObject AgentWindowInfo::metadata() const
{
    QJsonObject m;
    // QJsonValue has no constructor for unsigned 32-bit numbers; widening keeps IDs above
    // 2147483647 positive.
    m.insert(QStringLiteral("windowID"), qint64(windowID));
    m.insert(QStringLiteral("ownerPID"), ownerPID);
    m.insert(QStringLiteral("ownerName"), ownerName);
    m.insert(QStringLiteral("title"), title);
    m.insert(QStringLiteral("layer"), layer);
    m.insert(QStringLiteral("usesCompositedScreenBackdrop"), usesCompositedScreenBackdrop());
    m.insert(QStringLiteral("frame"), AgentJsonValues::rect(frame));
    return m;
}

AgentWindowCatalog::AgentWindowCatalog(ScreenCaptureBackend& backend)
    : backend_(backend)
{
}

std::vector<AgentWindowInfo> AgentWindowCatalog::visibleWindows() const
{
    WindowListResult list;
    try {
        list = backend_.onScreenWindowList();
    } catch (const ScreenCaptureError&) {
        return {};
    }
    if (list.status != WindowListResult::Status::ok) {
        return {};
    }
    const qint64 ownPID = backend_.currentProcessIdentifier();
    std::vector<AgentWindowInfo> windows;
    for (const WindowListEntry& entry : list.entries) {
        // Checked before the narrowing cast below. Without it a PID of 4294967297 would typically
        // turn into 1 and the window would be credited to another process.
        if (!entry.ownerPID || *entry.ownerPID < std::numeric_limits<qint32>::min()
            || *entry.ownerPID > std::numeric_limits<qint32>::max()) {
            continue;
        }
        if (!entry.bounds || !entry.layer || *entry.layer < 0) {
            continue;
        }
        // Windows of this process are hidden only from the screen-saver level upwards; its lower
        // ones stay in the list.
        if (*entry.ownerPID == ownPID && *entry.layer >= WindowLevel::screenSaver) {
            continue;
        }
        // A window with no alpha value is treated as visible.
        if (entry.alpha && *entry.alpha <= 0) {
            continue;
        }
        // Both sides must exceed 1, so a 1x500 strip is dropped and a 2x2 window stays.
        if (entry.bounds->width() <= 1 || entry.bounds->height() <= 1) {
            continue;
        }
        if (!entry.windowNumber || *entry.windowNumber == 0) {
            continue;
        }
        AgentWindowInfo info;
        info.windowID = *entry.windowNumber;
        info.ownerPID = qint32(*entry.ownerPID);
        info.ownerName = entry.ownerName.value_or(QString());
        info.title = entry.title.value_or(QString());
        info.layer = *entry.layer;
        info.frame = *entry.bounds;
        windows.push_back(info);
    }
    return windows;
}

std::optional<AgentWindowInfo> AgentWindowCatalog::window(QPointF globalPoint) const
{
    for (const AgentWindowInfo& w : visibleWindows()) {
        // Right and bottom edges are excluded: a frame from x 0 to 800 holds 0 but not 800, so two
        // windows side by side never both claim the shared edge.
        if (globalPoint.x() >= w.frame.left() && globalPoint.x() < w.frame.right() && globalPoint.y() >= w.frame.top()
            && globalPoint.y() < w.frame.bottom()) {
            return w;
        }
    }
    return std::nullopt;
}

std::optional<AgentWindowInfo> AgentWindowCatalog::frontmostWindow(qint32 pid) const
{
    for (const AgentWindowInfo& w : visibleWindows()) {
        if (w.ownerPID == pid && w.layer == 0) {
            return w;
        }
    }
    return std::nullopt;
}
