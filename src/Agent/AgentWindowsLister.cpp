/*
 * Produces the JSON answer of the windows command. list checks the display server, takes the
 * frontmost application, gets the windows through filteredWindows, cuts them to the limit and
 * wraps each one with its index and capture command. The order from the catalog is kept
 * throughout, so the filters and the limit only remove entries.
 */
#include "Agent/AgentWindowsLister.h"

#include <QJsonArray>

namespace {

// Case-insensitive containment; an empty filter matches nothing.
bool containsText(const QString& text, const QString& filter)
{
    return !filter.isEmpty() && text.contains(filter, Qt::CaseInsensitive);
}

} // namespace

AgentWindowsLister::AgentWindowsLister(std::shared_ptr<ScreenCaptureBackend> backend)
    : capturer_(std::move(backend))
{
}

// A window has to pass every filter that is set. frontmostOnly and limit are not looked at here;
// list applies them afterwards.
std::vector<AgentWindowInfo> AgentWindowsLister::filteredWindows(const AgentWindowsOptions& options) const
{
    std::vector<AgentWindowInfo> kept;
    for (const AgentWindowInfo& w : capturer_.windows().visibleWindows()) {
        if (!options.includeSystem && (w.layer != 0 || w.ownerName == QLatin1String("WindowManager"))) {
            continue;
        }
        // A filter that is absent lets every owner through, but one that is present and empty
        // rejects them all, because containsText returns false for it.
        if (options.ownerFilter && !containsText(w.ownerName, *options.ownerFilter)) {
            continue;
        }
        if (options.titleFilter && !containsText(w.title, *options.titleFilter)) {
            continue;
        }
        kept.push_back(w);
    }
    return kept;
}

QJsonObject AgentWindowsLister::list(const AgentWindowsOptions& options) const
{
    // Has to come before the windows are read: visibleWindows turns a capture failure into an
    // empty list, which would look like a desktop without windows.
    capturer_.screens().requireDisplayServer();
    const auto frontmost = capturer_.frontmostApplication();
    std::vector<AgentWindowInfo> windows;
    if (options.frontmostOnly) {
        if (frontmost) {
            for (const AgentWindowInfo& w : filteredWindows(options)) {
                // The first match is the topmost. The layer test matters when includeSystem has
                // let windows of other layers through.
                if (w.ownerPID == frontmost->pid && w.layer == 0) {
                    windows.push_back(w);
                    break;
                }
            }
        }
    } else {
        windows = filteredWindows(options);
    }
    // Applied after filtering, so with a limit of 5 and 8 matches the first 5 remain. The limit
    // must not be negative, since the cast to size_t would make it huge; parse accepts only 1 and
    // above.
    if (options.limit && qint64(windows.size()) > *options.limit) {
        windows.resize(size_t(*options.limit));
    }

    QJsonArray entries;
    for (size_t i = 0; i < windows.size(); ++i) {
        QJsonObject entry = windows[i].metadata();
        // Position in the returned list after filtering, not in the full desktop order.
        entry.insert(QStringLiteral("index"), qint64(i));
        QJsonObject target;
        target.insert(QStringLiteral("target"), QStringLiteral("window-id"));
        target.insert(QStringLiteral("windowID"), qint64(windows[i].windowID));
        entry.insert(QStringLiteral("captureTarget"), target);
        entry.insert(QStringLiteral("captureCommand"),
            QStringLiteral("vistel agent capture --target window-id --window-id %1 --out shot.png")
                .arg(windows[i].windowID));
        entries.append(entry);
    }
    // Stays an empty object when there is no frontmost application, and leaves out ownerName when
    // the name is unknown.
    QJsonObject front;
    if (frontmost) {
        front.insert(QStringLiteral("ownerPID"), frontmost->pid);
        if (frontmost->name) {
            front.insert(QStringLiteral("ownerName"), *frontmost->name);
        }
    }
    QJsonObject d;
    d.insert(QStringLiteral("ok"), true);
    d.insert(QStringLiteral("command"), QStringLiteral("agent windows"));
    d.insert(QStringLiteral("coordinateSpace"), QStringLiteral("global-cg"));
    d.insert(QStringLiteral("unit"), QStringLiteral("points"));
    d.insert(QStringLiteral("origin"), QStringLiteral("top-left"));
    d.insert(QStringLiteral("includesSystemSurfaces"), options.includeSystem);
    d.insert(QStringLiteral("frontmost"), front);
    d.insert(QStringLiteral("count"), qint64(windows.size()));
    d.insert(QStringLiteral("windows"), entries);
    return d;
}
