// The reduced copy an image pin draws while it changes size.
#include "Pins/PinContentView.h"

#include "Pins/PinImageLayout.h"
#include "Pins/PinInteractivePreviewRenderer.h"

// Sets the content rectangle at once, while the preview arrives later through the callback.
void PinContentView::prepareInteractivePreview()
{
    // Renewed even when there is no image, so that a preview still being made for the previous one
    // is rejected.
    interactivePreviewGeneration_ = QUuid::createUuid();
    interactivePreviewImage_.reset();
    normalizedImageContentRect_ = QRectF(0, 0, 1, 1);
    if (!image_ || image_->pixels.isNull()) {
        return;
    }
    const QImage& bitmap = image_->pixels;
    normalizedImageContentRect_ = PinImageLayout::normalizedContentRect(bitmap);
    const QUuid generation = interactivePreviewGeneration_;
    PinInteractivePreviewRenderer::makePreview(bitmap, this, [this, generation](std::optional<QImage> preview) {
        if (interactivePreviewGeneration_ != generation || !preview) {
            return;
        }
        interactivePreviewImage_ = std::move(preview);
        // Outside a resize the preview is not on screen, so storing it is enough.
        if (isResizing()) {
            update();
        }
    });
}
