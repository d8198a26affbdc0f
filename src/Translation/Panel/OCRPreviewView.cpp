/*
 * Draws an image scaled to fit and keeps a text selection layer over it as a child widget.
 * Resizing places that layer on the image's frame, and a change of the lines or of the flag ends
 * in updateOverlayVisibility, which decides whether the layer is shown. Selecting and copying go
 * to the layer first, and to live text only if the layer reports failure.
 */
#include "Translation/Panel/OCRPreviewView.h"

#include "UI/AdaptiveChrome.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kChromeRadius = 8;

} // namespace

// The layer is built from image_, since the parameter has been moved from; image_ must therefore
// be declared before lineOverlay_.
OCRPreviewView::OCRPreviewView(PointImage image, Chrome chrome, QWidget* parent)
    : QWidget(parent)
    , image_(std::move(image))
    , chrome_(chrome)
    , lineOverlay_(new OCRLineSelectionOverlayView(image_.pointSize, this))
{
    lineOverlay_->hide();
}

QRectF OCRPreviewView::imageFrame() const
{
    const QSizeF size = image_.pointSize;
    const QRectF bounds(0, 0, width(), height());
    if (size.width() <= 0 || size.height() <= 0 || bounds.isEmpty()) {
        return bounds;
    }
    const double scale = std::min(bounds.width() / size.width(), bounds.height() / size.height());
    const QSizeF fitted(size.width() * scale, size.height() * scale);
    // Centred, so the y-up and y-down frames are the same rectangle.
    return QRectF(QPointF((bounds.width() - fitted.width()) / 2, (bounds.height() - fitted.height()) / 2), fitted);
}

void OCRPreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layer covers the image alone, rounded out to whole pixels, so its mouse positions are
    // relative to the image and not to this view.
    lineOverlay_->setGeometry(imageFrame().toAlignedRect());
    lineOverlay_->update();
}

void OCRPreviewView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        update();
    }
}

void OCRPreviewView::setShowsLineBoxes(bool shows)
{
    showsLineBoxes_ = shows;
    updateOverlayVisibility();
}

void OCRPreviewView::setLines(const QList<RecognizedTextLine>& lines)
{
    // The lines go in first, because the visibility is decided from the lines the layer holds.
    lineOverlay_->setLines(lines);
    updateOverlayVisibility();
}

void OCRPreviewView::setOnSelectText(OCRLineSelectionOverlayView::OnSelectText callback)
{
    lineOverlay_->onSelectText = std::move(callback);
}

void OCRPreviewView::setLiveTextAnalysis(const std::optional<OCRService::ImageAnalysis>&)
{
    updateOverlayVisibility();
}

bool OCRPreviewView::selectAllRecognizedText()
{
    return lineOverlay_->selectAllText() || selectAllLiveText();
}

bool OCRPreviewView::copySelectedRecognizedText()
{
    return lineOverlay_->copySelectedTextToClipboard() || copySelectedLiveTextToClipboard();
}

void OCRPreviewView::updateOverlayVisibility()
{
    bool lineLayerShown = false;
    if (showsLineBoxes_) {
        lineLayerShown = !lineOverlay_->lines().isEmpty();
        lineOverlay_->setShowsLineBoxes(lineLayerShown);
        // A hidden layer must not keep a selection that copying could still pick up.
        if (!lineLayerShown) {
            lineOverlay_->clearSelection();
        }
    } else {
        // The layer keeps its lines, so setting the flag again shows them without another
        // setLines.
        lineOverlay_->setShowsLineBoxes(false);
        lineOverlay_->clearSelection();
    }
    lineOverlay_->setVisible(lineLayerShown);
    lineOverlay_->update();
}

void OCRPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(rect());
    QPainterPath clip;
    if (chrome_ == Chrome::rounded) {
        clip.addRoundedRect(bounds, kChromeRadius, kChromeRadius);
        painter.setClipPath(clip);
        // Stays visible beside the image where its shape leaves part of the view free.
        painter.fillRect(bounds, QColor::fromRgbF(0, 0, 0, 0.26f));
    }
    if (!image_.pixels.isNull()) {
        painter.drawImage(imageFrame(), image_.pixels);
    }
    if (chrome_ == Chrome::rounded) {
        // The clip would cut into the border's outer edge. The half-pixel inset below puts the
        // 1-wide line on whole pixels.
        painter.setClipping(false);
        const QColor border
            = AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, AdaptiveChrome::appearance(*this));
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kChromeRadius, kChromeRadius);
    }
}
