#pragma once

#include "History/Panel/HistoryPreviewPresenter.h"
#include "History/Preview/HistoryPreviewServices.h"

#include <QObject>
#include <QPointer>

class HistoryPreviewWindowController;

// The panel's way to the preview window: at most one open, replaced by the
// next unless it refuses to close.
class HistoryPreviewWindowPresenter final : public QObject, public HistoryPreviewPresenter {
    Q_OBJECT
public:
    explicit HistoryPreviewWindowPresenter(HistoryPreviewServices services);
    ~HistoryPreviewWindowPresenter() override;

    void present(const std::vector<HistoryEntry>& entries, const HistoryEntry& start, QScreen* screen,
        Callbacks callbacks) override;
    bool isOpen() const override;
    void close() override;

    HistoryPreviewWindowController* controller() const;

private:
    HistoryPreviewServices services_;
    QPointer<HistoryPreviewWindowController> controller_;
};
