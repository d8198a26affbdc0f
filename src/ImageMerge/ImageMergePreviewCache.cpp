#include "ImageMerge/ImageMergePreviewCache.h"

#include <QSet>

QImage ImageMergePreviewCache::image(const ImageMergeItemLayout& itemLayout, QSize pixelSize)
{
    // The smaller copy when it still has enough pixels.
    const bool small = !itemLayout.preview.isNull() && pixelSize.width() <= itemLayout.preview.width()
        && pixelSize.height() <= itemLayout.preview.height();
    const QImage& source = small ? itemLayout.preview : itemLayout.image;
    Entry& entry = entries_[itemLayout.id];
    if (entry.sourceKey != source.cacheKey() || entry.scaled.size() != pixelSize) {
        entry.sourceKey = source.cacheKey();
        entry.scaled = source.scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return entry.scaled;
}

void ImageMergePreviewCache::retainOnly(const std::vector<ImageMergeItemLayout>& itemLayouts)
{
    QSet<QUuid> present;
    for (const ImageMergeItemLayout& itemLayout : itemLayouts) {
        present.insert(itemLayout.id);
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
        it = present.contains(it.key()) ? std::next(it) : entries_.erase(it);
    }
}
