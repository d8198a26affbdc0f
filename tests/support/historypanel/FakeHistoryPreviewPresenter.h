/*
 * Logs each preview request and tracks only whether a preview counts as open, so no window or
 * screen is needed. close() from the panel and closePreview() from the test take the same path.
 */
#pragma once

#include "History/Panel/HistoryPreviewPresenter.h"

#include <utility>
#include <vector>

// Records what the panel asked to preview; the test closes the preview itself.
class FakeHistoryPreviewPresenter final : public HistoryPreviewPresenter {
public:
    void present(
        const std::vector<HistoryEntry>& entries, const HistoryEntry& start, QScreen*, Callbacks callbacks) override
    {
        presented.emplace_back(entries, start);
        // Presenting again while open replaces the callbacks without calling the earlier onClose.
        callbacks_ = std::move(callbacks);
        open_ = true;
    }
    bool isOpen() const override { return open_; }
    void close() override { closePreview(); }
    void closePreview()
    {
        if (!open_) {
            return;
        }
        // Cleared before onClose runs, so a callback that closes again stops at the check above
        // and is not called twice.
        open_ = false;
        if (callbacks_.onClose) {
            callbacks_.onClose();
        }
    }

    std::vector<std::pair<std::vector<HistoryEntry>, HistoryEntry>> presented;

private:
    Callbacks callbacks_;
    bool open_ = false;
};
