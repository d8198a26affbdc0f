/*
 * Declares the lister, which keeps one AgentCapturer and reaches windows, screens and the
 * frontmost application through it.
 */
#pragma once

#include "Agent/AgentCapturer.h"
#include "Agent/AgentWindowsOptions.h"

#include <QJsonObject>

#include <memory>
#include <vector>

// `agent windows`: the on-screen windows with ready-made capture commands.
class AgentWindowsLister {
public:
    explicit AgentWindowsLister(std::shared_ptr<ScreenCaptureBackend> backend);

    // Ignores limit and frontmostOnly, so the result can be longer than what list reports.
    std::vector<AgentWindowInfo> filteredWindows(const AgentWindowsOptions& options) const;
    QJsonObject list(const AgentWindowsOptions& options) const;

private:
    AgentCapturer capturer_;
};
