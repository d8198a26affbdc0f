#pragma once

#include "Update/UpdateState.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The program's release checker as the settings window uses it. The window
// listens through `setObserver` and reads `state` again on every call.
class UpdateStatusSource {
public:
    virtual ~UpdateStatusSource() = default;

    virtual UpdateState state() const = 0;
    virtual std::optional<QUrl> latestPageURL() const = 0;
    // Starts a check the user asked for; `done` gets the resulting state.
    virtual void check(std::function<void(const UpdateState&)> done) = 0;
    // Shows the checking progress, checks again and offers the version found
    // (or the fallback version) for installation.
    virtual void presentAvailableAfterRefresh(const QString& fallbackVersion) = 0;
    virtual void setObserver(std::function<void()> stateChanged) = 0;
};
