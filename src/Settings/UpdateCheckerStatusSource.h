/*
 * Implements the update source interface by forwarding, so the one thing an object holds is the
 * token of its observer.
 */
#pragma once

#include "Platform/NotificationCenter.h"
#include "Settings/UpdateStatusSource.h"

#include <memory>

// The About tab's update row over the program's shared update checker.
class UpdateCheckerStatusSource final : public UpdateStatusSource {
public:
    UpdateState state() const override;
    std::optional<QUrl> latestPageURL() const override;
    void check(std::function<void(const UpdateState&)> done) override;
    void presentAvailableAfterRefresh(const QString& fallbackVersion) override;
    void setObserver(std::function<void()> stateChanged) override;

private:
    // Null until `setObserver` runs; afterwards it is destroyed together with this object.
    std::unique_ptr<NotificationCenter::ObserverToken> observer_;
};
