#pragma once

#include "ImageMerge/ImageMergeLayout.h"

#include <QHash>
#include <QImage>
#include <QSize>
#include <QUuid>

#include <functional>
#include <vector>

class QObject;

// Each image of the preview scaled once to the pixel size it is shown at, so
// that a drag step copies pixels instead of filtering the full image again.
// An entry is made again when the shown size or the image changes. Scaling a
// full image takes seconds for the largest ones, so that happens on the
// background pool; until it is done the smaller copy stands in, stretched.
class ImageMergePreviewCache {
public:
    // context: the main-thread object the results are delivered to (they are
    // dropped once it is gone); changed: called there when a better image is ready.
    ImageMergePreviewCache(QObject* context, std::function<void()> changed);

    // The item's image at exactly this pixel size (for a while perhaps a
    // coarser one while the full image is being scaled).
    QImage image(const ImageMergeItemLayout& itemLayout, QSize pixelSize);
    // Forgets the items that are no longer laid out.
    void retainOnly(const std::vector<ImageMergeItemLayout>& itemLayouts);
    // Whether a full image is still being scaled.
    bool isScaling() const;

private:
    struct Wanted {
        qint64 sourceKey = 0;
        QSize size;
        bool operator==(const Wanted&) const = default;
    };
    struct Entry {
        Wanted shown;
        QImage scaled;
        // The full image and size still to scale; at most one job per item runs.
        QImage fullImage;
        Wanted wanted;
        bool scaling = false;
    };
    void startScaling(const QUuid& id, Entry& entry);

    QObject* context_;
    std::function<void()> changed_;
    QHash<QUuid, Entry> entries_;
};
