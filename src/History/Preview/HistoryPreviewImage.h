#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

#include <vector>

// The picture of an image entry: one frame, or every frame of an animated
// GIF with its delay. Read from the file with a size check and an allocation
// limit; blocking, so never on the main thread.
struct HistoryPreviewImage {
    std::vector<QImage> frames;
    std::vector<int> delaysMs;
    // The first frame already scaled for the view, when the reader was given
    // the view's pixel size: the main thread then never scales a large picture.
    QImage displayFrame;

    // The decoded frames of an animation stop at this many megabytes; the
    // animation then loops over those.
    static constexpr qsizetype animationBudgetMB = 256;

    bool isNull() const { return frames.empty(); }
    bool isAnimated() const { return frames.size() > 1; }

    // All frames only when animated is true (a GIF); the first one otherwise.
    // displayPixels: the area the picture will fill, in device pixels.
    static HistoryPreviewImage read(const QString& path, bool animated, QSize displayPixels = {});
    // A quick first look: the picture decoded straight to at most
    // displayPixels, without ever holding it at full size. Null when it
    // cannot be read.
    static QImage readScaled(const QString& path, QSize displayPixels);
    // The size a picture of pixelSize fills within displayPixels, keeping
    // its aspect; never larger than the picture.
    static QSize fittedPixels(QSize pixelSize, QSize displayPixels);
    // The pixel size from the file's header, else from decoding it; 0 x 0
    // when neither works. Pixels, not points: the file's resolution is ignored.
    static QSizeF pixelSize(const QString& path);
};
