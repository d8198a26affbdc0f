/*
 * Filters the backend's window list down to the windows a user can pick, and answers questions
 * about them. The static snapshot() does the filtering and returns its result or an error; the
 * caller passes the windows to apply(), and windowAt() and usesCompositedScreenBackdrop() then
 * search that stored list. Before the first apply() they find nothing.
 * displaysWithFocusSensitiveWindows() stands apart: it fetches a list of its own and does not use
 * the stored one.
 */
#include "Capture/Screen/WindowDetector.h"

#include "Platform/ScreenCaptureBackend.h"

#include <cmath>

namespace {

// Pop-up menus and the system panel layer count whoever owns them. Other layers count only for the
// process that has the focus, and its normal windows only if it is not a regular app.
bool isFocusSensitive(qint64 layer, qint64 ownerPID, const std::optional<FocusOwner>& focusOwner)
{
    if (layer == WindowLevel::popUpMenu || layer == DetectedWindow::systemPanelLayer()) {
        return true;
    }
    if (!focusOwner || focusOwner->processIdentifier != ownerPID) {
        return false;
    }
    if (layer == WindowLevel::floating || layer == WindowLevel::modalPanel || layer == WindowLevel::utility) {
        return true;
    }
    return layer == WindowLevel::normal && !focusOwner->isRegularApp;
}

} // namespace

WindowDetector::SnapshotResult WindowDetector::snapshot(
    double primaryScreenArea, ScreenCaptureBackend& backend, const std::map<quint32, int>& ownWindowLevels)
{
    SnapshotResult result;
    // The negated comparison also rejects NaN, which `<= 0` would let through. An infinite area
    // has to go too, since no window could then exceed 80 percent of it.
    if (!(primaryScreenArea > 0) || !std::isfinite(primaryScreenArea)) {
        result.error = WindowDetectionError::invalidPrimaryScreenArea(primaryScreenArea);
        return result;
    }
    const WindowListResult list = backend.onScreenWindowList();
    if (list.status == WindowListResult::Status::unavailable) {
        result.error = WindowDetectionError::windowListUnavailable();
        return result;
    }
    if (list.status == WindowListResult::Status::invalidPayload) {
        result.error = WindowDetectionError::invalidWindowListPayload();
        return result;
    }
    const qint64 ownPID = backend.currentProcessIdentifier();
    for (const WindowListEntry& entry : list.entries) {
        if (!entry.ownerPID || !entry.bounds || !entry.layer) {
            continue;
        }
        qint64 layer = *entry.layer;
        const quint32 windowID = entry.windowNumber.value_or(0);
        // This comes before the level tests because they must see the substituted level. An own
        // window without an entry in the map keeps its listed layer.
        if (*entry.ownerPID == ownPID) {
            auto own = ownWindowLevels.find(windowID);
            if (own != ownWindowLevels.end()) {
                layer = own->second;
            }
        }
        if (layer < 0) {
            continue;
        }
        if (*entry.ownerPID == ownPID && layer >= WindowLevel::screenSaver) {
            continue;
        }
        // An entry that gives no alpha counts as visible.
        if (entry.alpha && *entry.alpha <= 0) {
            continue;
        }
        const QRectF frame = *entry.bounds;
        // Written as negations so that a NaN size is dropped as well; a side of exactly 1 is
        // already too small.
        if (!(frame.width() > 1) || !(frame.height() > 1)) {
            continue;
        }
        // For a 1920 x 1080 primary screen the limit is 1,658,880: at layer 20 or above a 1920 x
        // 900 window (1,728,000) is dropped and a 1600 x 1000 one (1,600,000) kept. Below layer 20
        // size does not matter.
        if (layer >= 20 && frame.width() * frame.height() > 0.8 * primaryScreenArea) {
            continue;
        }
        DetectedWindow window { entry.ownerName.value_or(QString()), windowID, int(layer), frame };
        if (window.isSelectableCaptureTarget()) {
            result.windows.push_back(window);
        }
    }
    return result;
}

void WindowDetector::apply(std::vector<DetectedWindow> windows)
{
    windows_ = std::move(windows);
}

std::optional<DetectedWindow> WindowDetector::windowAt(const QPointF& p) const
{
    // The list runs front to back, so the first hit is the frontmost window. Of two windows that
    // meet at x = 100, only the right one contains that x.
    for (const auto& window : windows_) {
        const QRectF& f = window.frame;
        // Left and top edges are inside, right and bottom edges outside.
        if (window.isSelectableCaptureTarget() && p.x() >= f.left() && p.x() < f.right() && p.y() >= f.top()
            && p.y() < f.bottom()) {
            return window;
        }
    }
    return std::nullopt;
}

bool WindowDetector::usesCompositedScreenBackdrop(quint32 windowID) const
{
    for (const auto& window : windows_) {
        if (window.windowID == windowID) {
            // True from layer 20 on, the same boundary as the size filter in snapshot(). An
            // unknown id gives false.
            return window.layer > 19;
        }
    }
    return false;
}

std::set<quint32> WindowDetector::displaysWithFocusSensitiveWindows(
    const std::vector<ScreenSnapshotTarget>& targets, ScreenCaptureBackend& backend)
{
    std::set<quint32> result;
    const WindowListResult list = backend.onScreenWindowList();
    // Without a list the result is empty, the same as when no sensitive window is found.
    if (list.status != WindowListResult::Status::ok) {
        return result;
    }
    std::optional<FocusOwner> focusOwner = backend.focusOwner();
    // When this process itself has the focus, the owner is dropped, which leaves only the layers
    // that count for any owner.
    if (focusOwner && focusOwner->processIdentifier == backend.currentProcessIdentifier()) {
        focusOwner.reset();
    }
    std::vector<QRectF> sensitive;
    for (const WindowListEntry& entry : list.entries) {
        // Layers are taken as listed here, with no substitution for own windows.
        if (!entry.layer || !entry.ownerPID || (entry.alpha && !(*entry.alpha > 0)) || !entry.bounds) {
            continue;
        }
        const QRectF frame = *entry.bounds;
        if (!(frame.width() > 1) || !(frame.height() > 1)) {
            continue;
        }
        if (isFocusSensitive(*entry.layer, *entry.ownerPID, focusOwner)) {
            sensitive.push_back(frame);
        }
    }
    for (const auto& target : targets) {
        for (const auto& frame : sensitive) {
            const QRectF overlap = target.bounds.intersected(frame);
            // Merely touching a display is not enough: the shared area needs a width and a height.
            // A window across two displays marks both, and one overlapping window settles a
            // display.
            if (overlap.width() > 0 && overlap.height() > 0) {
                result.insert(target.displayID);
                break;
            }
        }
    }
    return result;
}
