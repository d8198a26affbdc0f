/*
 * Shows one frame of a picture, or a quick preview until the picture arrives. A single-shot timer
 * steps frame_ and is started again with the new frame's own delay, while paintEvent keeps one
 * scaled copy and renews it when the frame or the pixel size changes. setImage and setPreview
 * discard that copy by setting scaledFrame_ to -1, which no frame index equals.
 */
#include "History/Preview/HistoryPreviewImageView.h"

#include <QPainter>
#include <QTimer>

#include <cstdlib>

namespace {

// A copy scaled a pixel off is stretched by the paint, not scaled again.
bool isNearly(QSize a, QSize b)
{
    // An empty first size, as from a null display frame, never matches.
    return !a.isEmpty() && std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
}

} // namespace

HistoryPreviewImageView::HistoryPreviewImageView(QWidget* parent)
    : QWidget(parent)
    , timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (image_.frames.empty()) {
            return;
        }
        frame_ = (frame_ + 1) % int(image_.frames.size());
        update();
        scheduleNextFrame();
    });
}

void HistoryPreviewImageView::setImage(HistoryPreviewImage image)
{
    timer_->stop();
    image_ = std::move(image);
    preview_ = QImage();
    scaled_ = QImage();
    scaledFrame_ = -1;
    frame_ = 0;
    scheduleNextFrame();
    update();
}

void HistoryPreviewImageView::setPreview(QImage preview)
{
    if (hasImage()) {
        return;
    }
    preview_ = std::move(preview);
    scaled_ = QImage();
    scaledFrame_ = -1;
    update();
}

const QImage* HistoryPreviewImageView::shownFrame() const
{
    if (!image_.isNull()) {
        return &image_.frames[size_t(frame_)];
    }
    return preview_.isNull() ? nullptr : &preview_;
}

QImage HistoryPreviewImageView::currentImage() const
{
    return image_.isNull() ? QImage() : image_.frames[size_t(frame_)];
}

void HistoryPreviewImageView::setAnimates(bool animates)
{
    animates_ = animates;
    if (!animates) {
        timer_->stop();
    } else if (!timer_->isActive()) {
        // A wait already running is left to finish, so repeated calls with true do not put off the
        // next frame.
        scheduleNextFrame();
    }
}

bool HistoryPreviewImageView::isAnimating() const
{
    return timer_->isActive();
}

void HistoryPreviewImageView::scheduleNextFrame()
{
    if (animates_ && image_.isAnimated()) {
        timer_->start(image_.delaysMs[size_t(frame_)]);
    }
}

QRectF HistoryPreviewImageView::imageRect() const
{
    if (!hasPicture()) {
        return {};
    }
    // Sized by the first frame, so the rectangle stays put while the frames advance.
    const QSizeF picture = hasImage() ? image_.frames.front().size() : preview_.size();
    const QSizeF fitted = picture.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return { QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted };
}

void HistoryPreviewImageView::paintEvent(QPaintEvent*)
{
    const QImage* source = shownFrame();
    if (!source) {
        return;
    }
    const QRectF target = imageRect();
    // Device pixels: a 200 x 100 rectangle at a ratio of 1.5 needs a 300 x 150 copy to be drawn
    // sharp.
    const QSize pixels = (target.size() * devicePixelRatioF()).toSize();
    if (scaledFrame_ != frame_ || scaled_.size() != pixels) {
        if (source->size() == pixels) {
            scaled_ = *source;
        } else if (frame_ == 0 && isNearly(image_.displayFrame.size(), pixels)) {
            // While only the preview shows, displayFrame is null, so this branch is passed over
            // and the preview itself is scaled.
            scaled_ = image_.displayFrame;
        } else {
            scaled_ = source->scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        scaledFrame_ = frame_;
    }
    QPainter painter(this);
    painter.drawImage(target, scaled_);
}
