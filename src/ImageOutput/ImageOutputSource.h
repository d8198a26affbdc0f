#pragma once

#include "Utilities/PointImage.h"

#include <QImage>
#include <QSizeF>

#include <optional>

// What an encode works on: the full-size bitmap and the point size it covers,
// taken from an image on the calling thread before any work is queued.
// QImage is implicitly shared and never written to here, so the background
// work reads the same pixels without a copy.
struct ImageOutputSource {
    QImage cgImage;
    QSizeF pointSize;

    // Nothing when the image has no bitmap.
    static std::optional<ImageOutputSource> fromImage(const PointImage& image);
};
