#pragma once

#include "Utilities/Defaults.h"

#include "Settings/PreviewView.h"

// A small drawing of the history panel in the chosen form: a floating
// panel, or one that grows out of the display's top edge.
class HistoryPanelModePreviewView final : public PreviewView {
public:
    using Mode = Defaults::HistoryPanelDisplayMode;

    explicit HistoryPanelModePreviewView(Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    void setMode(Mode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawToolbarLine(QPainter& painter, const QRectF& surface, double leadingInset) const;
    void drawTileRow(QPainter& painter, QRectF area, int count) const;

    Mode mode_;
};
