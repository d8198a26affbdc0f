/*
 * Shows a running capture's image in a small fixed-size panel that takes neither mouse nor
 * keyboard input. Each update stores the image, works out a preferred place beside the anchor,
 * lets OutsideAreaPlacement settle the final one, then moves the panel or hides it. Placement is
 * computed y-up and converted to Qt's coordinates just before the move.
 */
#include "ScrollCapture/Window/ScrollPreviewWindow.h"

#include "UI/AdaptiveChromeSurfaceView.h"
#include "UI/FloatingWindowStack.h"
#include "UI/OutsideAreaPlacement.h"
#include "UI/YUpGeometry.h"

#include <QPainter>

// Scales the image proportionally into its bounds, aligned to the top.
class ScrollPreviewWindow::ImageView final : public QWidget {
public:
    explicit ImageView(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Set directly by the window, which must call update() afterwards to get a repaint.
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (image.isNull()) {
            return;
        }
        // A 1200 × 6000 image in the 120 × 400 view becomes 80 × 400 and starts at x = 20; a 1200
        // × 600 one becomes 120 × 60 and leaves the space below it empty.
        const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fitted.width()) / 2, 0), fitted);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    }
};

ScrollPreviewWindow::ScrollPreviewWindow()
{
    FloatingWindowStack::shared().configure(this,
        FloatingWindowOptions { FloatingWindowLevel::overlayPanel + 3, FloatingWindowOptions::Mouse::ignored,
            FloatingWindowOptions::Keyboard::none, { 0, 8 } });
    const QSize size(static_cast<int>(panelWidth), static_cast<int>(panelHeight));
    setFixedSize(size);
    auto* surface = new AdaptiveChromeSurfaceView(AdaptiveChromeSurfaceView::Style::floating, 8, 0.5, this);
    surface->setGeometry(0, 0, size.width(), size.height());
    surface->setAttribute(Qt::WA_TransparentForMouseEvents);
    imageView_ = new ImageView(surface);
    const int inset = static_cast<int>(contentInset);
    imageView_->setGeometry(inset, inset, size.width() - 2 * inset, size.height() - 2 * inset);
}

QRectF ScrollPreviewWindow::frameFor(
    const QRectF& anchorRect, const QRectF& visibleFrame, const std::optional<QRectF>& stopButton)
{
    // With y pointing up, an anchor whose top is at 600 gives y = 600 - 408 = 192.
    const double y = YUpGeometry::maxY(anchorRect) - panelHeight;
    const QRectF right(YUpGeometry::maxX(anchorRect) + gap, y, panelWidth, panelHeight);
    const bool coversStop = stopButton && right.intersects(*stopButton);
    if (YUpGeometry::maxX(right) > YUpGeometry::maxX(visibleFrame) || coversStop) {
        return QRectF(YUpGeometry::minX(anchorRect) - panelWidth - gap, y, panelWidth, panelHeight);
    }
    return right;
}

void ScrollPreviewWindow::updatePreview(const PointImage& image, const QRectF& anchorRect,
    const std::vector<QRectF>& displays, const std::optional<QRectF>& stopButton)
{
    // Stored before placement, so image() is current even when the panel ends up hidden.
    image_ = image.pixels;
    imageView_->image = image_;
    imageView_->update();
    const QRectF preferred = frameFor(anchorRect, displays.empty() ? QRectF() : displays.front(), stopButton);
    const std::optional<QRectF> frame
        = OutsideAreaPlacement::frameOutside(QSizeF(panelWidth, panelHeight), anchorRect, preferred, displays);
    if (!frame) {
        hide();
        return;
    }
    move(YUpGeometry::screenToGlobal(*frame).topLeft().toPoint());
    // Brought to the front only when hidden, after the move, so it first appears in its new place.
    if (!isVisible()) {
        FloatingWindowStack::shared().orderFront(this);
    }
}

void ScrollPreviewWindow::clearImage()
{
    image_ = QImage();
    imageView_->image = QImage();
    imageView_->update();
}
