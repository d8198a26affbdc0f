/*
 * Shows a still or animated picture, centred and scaled to fit the widget. A single-shot timer
 * moves to the next frame, repaints and arms itself again with that frame's own delay. The frame
 * last scaled is cached, so repaints at the same size do not scale again.
 */
#include "Capture/HistoryPreview/HistoryPreviewImageView.h"

#include <QPainter>
#include <QTimer>

HistoryPreviewImageView::HistoryPreviewImageView(QWidget* parent)
    : QWidget(parent)
    , timer_(new QTimer(this))
{
    // Frames can have different delays, so each timeout sets up the next one instead of repeating
    // a fixed interval.
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (image_.frames.empty()) {
            return;
        }
        // Wraps at the end: with 3 frames the order is 0, 1, 2, 0.
        frame_ = (frame_ + 1) % int(image_.frames.size());
        update();
        scheduleNextFrame();
    });
}

void HistoryPreviewImageView::setImage(HistoryPreviewImage image)
{
    timer_->stop();
    image_ = std::move(image);
    scaled_ = QImage();
    // No frame has index -1, so the next paint has to rebuild the cache.
    scaledFrame_ = -1;
    frame_ = 0;
    scheduleNextFrame();
    update();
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
        // Resumes at the current frame; a timer already running is left alone, so its delay does
        // not start over.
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
        // Looks up the delay of the frame now showing, so delaysMs needs an entry for each frame.
        timer_->start(image_.delaysMs[size_t(frame_)]);
    }
}

QRectF HistoryPreviewImageView::imageRect() const
{
    if (image_.isNull()) {
        return {};
    }
    // Measured on the first frame, so the rectangle stays put during animation. A 400 x 200
    // picture in a 300 x 300 widget gives 300 x 150 at (0, 75).
    const QSizeF picture = image_.frames.front().size();
    const QSizeF fitted = picture.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return { QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted };
}

void HistoryPreviewImageView::paintEvent(QPaintEvent*)
{
    if (image_.isNull()) {
        return;
    }
    const QRectF target = imageRect();
    // Scaling to device pixels keeps the picture sharp: 100 x 50 at a ratio of 1.5 needs 150 x 75.
    const QSize pixels = (target.size() * devicePixelRatioF()).toSize();
    if (scaledFrame_ != frame_ || scaled_.size() != pixels) {
        const QImage& source = image_.frames[size_t(frame_)];
        scaled_
            = source.size() == pixels ? source : source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaledFrame_ = frame_;
    }
    QPainter painter(this);
    painter.drawImage(target, scaled_);
}
