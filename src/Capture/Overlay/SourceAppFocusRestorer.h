#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>

class ForegroundWindows;

// Remembers which other program's window was active when a trigger arrived
// and gives it the focus back once, after our overlay, editor, picker or
// panel is done with it.
class SourceAppFocusRestorer : public std::enable_shared_from_this<SourceAppFocusRestorer> {
public:
    // The windows service outlives every restorer (it belongs to the program).
    static std::shared_ptr<SourceAppFocusRestorer> captureFrontmostApplication(ForegroundWindows& windows);

    // Once; later calls do nothing. The activation happens on a later turn
    // of the event loop, after the caller has closed its own windows.
    void restore();

    const std::optional<quint32>& window() const { return window_; }
    bool restoreScheduled() const { return restoreScheduled_; }

private:
    SourceAppFocusRestorer(ForegroundWindows& windows, std::optional<quint32> window);

    ForegroundWindows& windows_;
    const std::optional<quint32> window_;
    bool restoreScheduled_ = false;
};
