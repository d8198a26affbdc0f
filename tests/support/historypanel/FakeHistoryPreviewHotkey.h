/*
 * Stores the callback registered for the preview key and calls it from press(), which does nothing
 * while none is registered.
 */
#pragma once

#include "History/Panel/HistoryPreviewHotkey.h"

// Records whether the panel holds the preview key.
class FakeHistoryPreviewHotkey final : public HistoryPreviewHotkey {
public:
    bool registerHistoryPreview(std::function<void()> callback) override
    {
        callback_ = std::move(callback);
        registered_ = true;
        // Counts registrations, not holders: registering again replaces the callback and adds one,
        // and unregistering takes none away.
        ++registrations;
        return true;
    }
    void unregisterHistoryPreview() override
    {
        callback_ = nullptr;
        registered_ = false;
    }
    bool isRegistered() const override { return registered_; }
    void press() const
    {
        if (callback_) {
            callback_();
        }
    }
    int registrations = 0;

private:
    std::function<void()> callback_;
    bool registered_ = false;
};
