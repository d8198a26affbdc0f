#pragma once

#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <memory>

class AdaptiveChromeSurfaceView;
class QLabel;
class QWidget;

// The small floating tip under a title-row button of the preview, kept
// inside the screen's visible frame. One panel, reused for every tip.
class HistoryPreviewTooltipController final {
public:
    HistoryPreviewTooltipController();
    ~HistoryPreviewTooltipController();

    // Shows or moves the tip with that text under the view; an empty text hides it.
    void show(const QString& text, QWidget* view);
    void hide();

    bool isVisible() const;
    QString text() const;
    QWidget* panel() const { return panel_.get(); }

    // Where a tip of that size goes for a button rectangle, in Qt's global
    // coordinates: centred under the button, 8 points inside the visible
    // frame, above the button when there is no room below.
    static QRectF frame(const QRectF& anchor, const QSizeF& tipSize, const QRectF& visibleFrame);

private:
    std::unique_ptr<QWidget> panel_;
    AdaptiveChromeSurfaceView* surface_ = nullptr;
    QLabel* label_ = nullptr;
    QPointer<QWidget> parentWindow_;
};
