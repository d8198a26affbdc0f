#pragma once

#include "History/Panel/HistoryPreviewHotkey.h"

class HotkeyManager;

// The panel's preview key through the program's hot-key manager.
class HotkeyManagerHistoryPreviewKey final : public HistoryPreviewHotkey {
public:
    explicit HotkeyManagerHistoryPreviewKey(HotkeyManager& manager);
    bool registerHistoryPreview(std::function<void()> callback) override;
    void unregisterHistoryPreview() override;
    bool isRegistered() const override;

private:
    HotkeyManager& manager_;
};
