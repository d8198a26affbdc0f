#pragma once

#include "ImageMerge/ImageMergeLayout.h"

#include <QHash>
#include <QImage>
#include <QSize>
#include <QUuid>

#include <vector>

// Each image of the preview scaled once to the pixel size it is shown at, so
// that a drag step copies pixels instead of filtering the full image again.
// An entry is made again when the shown size or the image changes.
class ImageMergePreviewCache {
public:
    // The item's image at exactly this pixel size.
    QImage image(const ImageMergeItemLayout& itemLayout, QSize pixelSize);
    // Forgets the items that are no longer laid out.
    void retainOnly(const std::vector<ImageMergeItemLayout>& itemLayouts);

private:
    struct Entry {
        qint64 sourceKey = 0;
        QImage scaled;
    };
    QHash<QUuid, Entry> entries_;
};
