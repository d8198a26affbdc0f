#pragma once

#include "Translation/OCRService.h"
#include "Translation/Panel/OCRLineSelectionOverlayView.h"
#include "Utilities/PointImage.h"

#include <QWidget>

#include <functional>
#include <optional>

// An image fitted into the view with the line-selection layer laid exactly
// over it. This platform has no live-text analysis: that layer never exists,
// its operations answer false and its menu never opens.
class OCRPreviewView : public QWidget {
    Q_OBJECT
public:
    enum class Chrome { none, rounded };

    OCRPreviewView(PointImage image, Chrome chrome, QWidget* parent = nullptr);

    bool showsLineBoxes() const { return showsLineBoxes_; }
    void setShowsLineBoxes(bool shows);
    const QList<RecognizedTextLine>& lines() const { return lineOverlay_->lines(); }
    void setLines(const QList<RecognizedTextLine>& lines);
    void setOnSelectText(OCRLineSelectionOverlayView::OnSelectText callback);
    // Told when the live-text menu opens or closes; never, on this platform.
    std::function<void(bool)> onLiveTextMenuVisibilityChange;

    void setLiveTextAnalysis(const std::optional<OCRService::ImageAnalysis>& analysis);
    bool selectAllLiveText() { return false; }
    bool copySelectedLiveTextToClipboard() { return false; }
    // The line layer's select-all, else the live text's.
    bool selectAllRecognizedText();
    // The line layer's copy, else the live text's.
    bool copySelectedRecognizedText();
    void clearLineSelection() { lineOverlay_->clearSelection(); }

    OCRLineSelectionOverlayView* lineOverlay() const { return lineOverlay_; }
    // Where the image sits, in Qt widget coordinates.
    QRectF imageFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateOverlayVisibility();

    PointImage image_;
    Chrome chrome_;
    bool showsLineBoxes_ = false;
    OCRLineSelectionOverlayView* lineOverlay_;
};
