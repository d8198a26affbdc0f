/*
 * Remembers the foreign window active at capture time and reactivates it at most once, from a
 * later event loop pass.
 */
#include "Capture/Overlay/SourceAppFocusRestorer.h"

#include "Platform/ForegroundWindows.h"

#include <QCoreApplication>
#include <QTimer>

SourceAppFocusRestorer::SourceAppFocusRestorer(ForegroundWindows& windows, std::optional<quint32> window)
    : windows_(windows)
    , window_(window)
{
}

// The shared_ptr made here is what lets restore() call shared_from_this().
std::shared_ptr<SourceAppFocusRestorer> SourceAppFocusRestorer::captureFrontmostApplication(ForegroundWindows& windows)
{
    return std::shared_ptr<SourceAppFocusRestorer>(new SourceAppFocusRestorer(windows, windows.activeForeignWindow()));
}

void SourceAppFocusRestorer::restore()
{
    if (restoreScheduled_) {
        return;
    }
    // Stays set after the queued call has run, so a second restore() does nothing.
    restoreScheduled_ = true;
    // The pending call keeps the restorer alive until it runs.
    QTimer::singleShot(0, QCoreApplication::instance(), [self = shared_from_this()] {
        if (self->window_) {
            self->windows_.activate(*self->window_);
        }
    });
}
