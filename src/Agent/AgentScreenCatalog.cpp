/*
 * Takes one snapshot of the displays when constructed and answers the look-ups from it, so
 * displays changed later are not noticed. The primary display sits at the front of the list, and
 * the default screen, the height used to flip coordinates and the capture probe all rely on that.
 * Pixel access goes through the backend each time it is asked for.
 */
#include "Agent/AgentScreenCatalog.h"

#include "Agent/AgentCLIError.h"
#include "Agent/AgentExcerpt.h"
#include "Agent/AgentJsonValues.h"
#include "Platform/ScreenCaptureError.h"

#include <QJsonArray>

AgentScreenCatalog::AgentScreenCatalog(std::shared_ptr<ScreenCaptureBackend> backend)
    : backend_(std::move(backend))
{
    std::vector<CaptureDisplay> displays;
    try {
        displays = backend_->shareableContent({}).displays;
    } catch (const ScreenCaptureError& error) {
        // No X server: no screens, and every look-up says so.
        noDisplay_ = error.cause() == ScreenCaptureError::Cause::noDisplay;
    }
    // The stable form keeps the other displays in the order the server gave them. If none is
    // marked primary, the first one listed takes its place.
    std::stable_partition(displays.begin(), displays.end(), [](const CaptureDisplay& d) { return d.isPrimary; });
    for (const CaptureDisplay& display : displays) {
        // The size before the insertion becomes the index, so the indexes run from 0 and match the
        // positions in screens_, which screen() relies on.
        screens_.push_back({ display, qint64(screens_.size()), display.scale });
    }
}

double AgentScreenCatalog::primaryHeight() const
{
    return screens_.empty() ? 0.0 : screens_.front().display.bounds.height();
}

// With a primary display 1080 high, a global y of 100 becomes 980; x stays as it is.
QPointF AgentScreenCatalog::appKitPoint(QPointF globalPoint) const
{
    return { globalPoint.x(), primaryHeight() - globalPoint.y() };
}

// A display id outranks an index when both are given, and a failed look-up throws instead of
// falling back to the other. With neither, the front screen is returned. The reference points into
// the catalog and must not outlive it.
const AgentScreen& AgentScreenCatalog::screen(std::optional<qint64> index, std::optional<quint32> displayID) const
{
    if (displayID) {
        for (const AgentScreen& s : screens_) {
            if (s.display.displayID == *displayID) {
                return s;
            }
        }
        throw AgentCLIError::failure(QStringLiteral("No screen found for display id ") + QString::number(*displayID));
    }
    if (index) {
        if (*index >= 0 && *index < qint64(screens_.size())) {
            return screens_[size_t(*index)];
        }
        throw AgentCLIError::failure(QStringLiteral("No screen found at index ") + QString::number(*index));
    }
    if (screens_.empty()) {
        throw AgentCLIError::failure(QStringLiteral("No screen is available"));
    }
    return screens_.front();
}

const AgentScreen* AgentScreenCatalog::screenContainingAppKitPoint(QPointF point) const
{
    for (const AgentScreen& s : screens_) {
        const QRectF b = s.display.bounds;
        // Flips the display's bottom edge into y-up coordinates. With a primary height of 1080, a
        // display from y 200 to 800 spans 280 to 880 here. The upper ends are excluded, so a point
        // on the edge between two neighbours belongs to one of them.
        const double minY = primaryHeight() - b.bottom();
        if (point.x() >= b.left() && point.x() < b.right() && point.y() >= minY && point.y() < minY + b.height()) {
            return &s;
        }
    }
    return nullptr;
}

const AgentScreen* AgentScreenCatalog::screenContainingRect(const QRectF& rect) const
{
    for (const AgentScreen& s : screens_) {
        const QRectF b = s.display.bounds;
        // All four edges are inclusive, so a rectangle that exactly fills a display matches it,
        // while one that spans two displays matches neither.
        if (rect.left() >= b.left() && rect.top() >= b.top() && rect.right() <= b.right()
            && rect.bottom() <= b.bottom()) {
            return &s;
        }
    }
    return nullptr;
}

bool AgentScreenCatalog::canCaptureScreen() const
{
    if (screens_.empty()) {
        return false;
    }
    // Tries a real one-pixel capture of the front screen; a null image and a capture error both
    // count as no access.
    try {
        DisplayCaptureRequest probe;
        probe.displayID = screens_.front().display.displayID;
        probe.sourceRect = QRectF(0, 0, 1, 1);
        probe.outputPixelSize = QSize(1, 1);
        return !backend_->captureDisplay(probe).isNull();
    } catch (const ScreenCaptureError&) {
        return false;
    }
}

void AgentScreenCatalog::requireDisplayServer() const
{
    // Set for the missing-display cause alone. Another capture error during construction also
    // leaves the list empty but passes here.
    if (!noDisplay_) {
        return;
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    throw AgentCLIError::failure(display.isEmpty()
            ? QStringLiteral("No X display: DISPLAY is not set")
            : QStringLiteral("Cannot open the X display ") + AgentExcerpt::of(display));
}

QJsonObject AgentScreenCatalog::metadata() const
{
    requireDisplayServer();
    QJsonArray displays;
    for (const AgentScreen& s : screens_) {
        QJsonObject d;
        d.insert(QStringLiteral("screenIndex"), s.index);
        d.insert(QStringLiteral("displayID"), qint64(s.display.displayID));
        d.insert(QStringLiteral("name"), s.display.name);
        d.insert(QStringLiteral("scale"), s.scale);
        d.insert(QStringLiteral("rect"), AgentJsonValues::rect(s.display.bounds));
        displays.append(d);
    }
    QJsonObject m;
    m.insert(QStringLiteral("ok"), true);
    m.insert(QStringLiteral("command"), QStringLiteral("agent displays"));
    m.insert(QStringLiteral("coordinateSpace"), QStringLiteral("global-cg"));
    m.insert(QStringLiteral("unit"), QStringLiteral("points"));
    m.insert(QStringLiteral("origin"), QStringLiteral("top-left"));
    m.insert(QStringLiteral("screenRecordingPermission"), canCaptureScreen());
    m.insert(QStringLiteral("displays"), displays);
    return m;
}
