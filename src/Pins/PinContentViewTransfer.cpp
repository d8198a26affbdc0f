// Copying and dragging out a pinned image: always the full image, whatever the zoom.
#include "Pins/PinContentView.h"

#include "Clipboard/ClipboardManager.h"
#include "Pins/PinImageDragPayload.h"
#include "UI/ToastWindow.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>

namespace {

constexpr double dragImageMaxWidth = 180;
constexpr double dragImageMaxHeight = 120;

// Fits the drag picture into the limits without enlarging it. For 1800 x 600 the scale is min(1,
// 0.1, 0.2) = 0.1, giving 180 x 60. A strip of 4000 x 10 would come out 0.45 high and is raised to
// 1, so that the picture never vanishes.
QSizeF dragImageSize(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    if (w > 0 && h > 0) {
        const double s = std::min({ 1.0, dragImageMaxWidth / w, dragImageMaxHeight / h });
        return QSizeF(std::max(1.0, w * s), std::max(1.0, h * s));
    }
    return QSizeF(std::max(w, 1.0), std::max(h, 1.0));
}

} // namespace

void PinContentView::copyPinnedImage()
{
    if (!image_) {
        return;
    }
    // The toast only for a copy that really reached the clipboard.
    if (ClipboardManager::copyToClipboard(*image_) && Defaults::showCopyToast()) {
        ToastWindow::show(Localizer::string(QStringLiteral("copiedToClipboard")), nullptr, 1.5);
    }
}

void PinContentView::beginPinnedImageDrag(QMouseEvent* event)
{
    // The window is still changing under the pointer during a zoom or animation, so no drag starts
    // then.
    if (isResizing() || !image_) {
        return;
    }
    const auto directory = PinImageDragPayload::defaultTemporaryDirectory();
    if (!directory) {
        return;
    }
    auto payload = PinImageDragPayload::make(*image_, *directory);
    // Without a payload there is nothing to offer, and the drag is dropped silently.
    if (!payload) {
        return;
    }
    // Ownership passes to the QDrag in setMimeData.
    auto* mime = new QMimeData;
    for (const auto& [type, bytes] : payload->pasteboardItem) {
        mime->setData(type, bytes);
    }
    const QSizeF size = dragImageSize(image_->pointSize);
    const double ratio = devicePixelRatioF();
    // Scaled in device pixels and then tagged with the ratio: 180 x 60 points at ratio 2 become
    // 360 x 120 pixels that still show as 180 x 60.
    QPixmap picture = QPixmap::fromImage(
        image_->pixels.scaled((size * ratio).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    picture.setDevicePixelRatio(ratio);

    // Not deleted here, because Qt disposes of the QDrag itself once the drag is over.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(picture);
    // The picture is centred on the pointer.
    drag->setHotSpot(QPoint(int(size.width() / 2), int(size.height() / 2)));
    Q_UNUSED(event);
    const QString file = payload->temporaryFilePath;
    // Runs the drag to its end, dropped or cancelled.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    // Removal is delayed because the receiver may still be reading the file after the drop.
    PinImageDragPayload::removeTemporaryFile(file, dragFileRemovalDelayMs);
}
