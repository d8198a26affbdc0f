#pragma once

#include "History/Preview/HistoryPreviewImage.h"

#include <QWidget>

class QTimer;

// The picture of an image entry, scaled proportionally (up or down) and
// centred; the frames of an animated GIF play while animation is on.
class HistoryPreviewImageView final : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPreviewImageView(QWidget* parent = nullptr);

    // Clears any quick first look.
    void setImage(HistoryPreviewImage image);
    // A smaller decode of the picture, shown until setImage brings the real
    // one; ignored once the view has it.
    void setPreview(QImage preview);
    bool hasImage() const { return !image_.isNull(); }
    // Whether something of the picture shows: the picture or its first look.
    bool hasPicture() const { return hasImage() || !preview_.isNull(); }
    // The frame on screen now.
    QImage currentImage() const;
    void setAnimates(bool animates);
    bool isAnimating() const;
    int currentFrame() const { return frame_; }
    // Where the picture is drawn, in widget coordinates.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleNextFrame();

    const QImage* shownFrame() const;

    HistoryPreviewImage image_;
    QImage preview_;
    // The shown frame scaled once for the view's size, not on every paint.
    QImage scaled_;
    int scaledFrame_ = -1;
    int frame_ = 0;
    bool animates_ = false;
    QTimer* timer_;
};
