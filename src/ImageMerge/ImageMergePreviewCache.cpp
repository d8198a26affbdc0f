/*
 * Keeps one scaled picture per item and decides whether it can be made at once or needs the
 * background pool. image() answers immediately in both cases; for a large size it returns a
 * stretched copy and lets startScaling produce the sharp one, whose callback stores it and calls
 * changed_. An entry's wanted field says which result is still welcome, so a finished job is
 * checked against it before its picture is taken.
 */
#include "ImageMerge/ImageMergePreviewCache.h"

#include "Platform/BackgroundDelivery.h"

#include <QSet>

namespace {

QImage scaledTo(const QImage& source, QSize pixelSize)
{
    // Ignoring the aspect ratio gives exactly the pixel size asked for, and the premultiplied
    // format is the one the raster painter blends fastest.
    return source.scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

ImageMergePreviewCache::ImageMergePreviewCache(QObject* context, std::function<void()> changed)
    : context_(context)
    , changed_(std::move(changed))
{
}

QImage ImageMergePreviewCache::image(const ImageMergeItemLayout& itemLayout, QSize pixelSize)
{
    // The smaller copy when it still has enough pixels, or when there is none.
    const bool small = itemLayout.preview.isNull()
        || (pixelSize.width() <= itemLayout.preview.width() && pixelSize.height() <= itemLayout.preview.height());
    // With a preview of 800 x 600, a request for 640 x 480 is scaled from it right here, while
    // 1200 x 900 needs the full image and goes to the background.
    const QImage& source = small && !itemLayout.preview.isNull() ? itemLayout.preview : itemLayout.image;
    Entry& entry = entries_[itemLayout.id];
    const Wanted wanted { source.cacheKey(), pixelSize };
    if (entry.shown == wanted) {
        return entry.scaled;
    }
    // Clearing wanted makes a job that is still running deliver a result that no longer matches,
    // so it cannot overwrite this picture.
    if (small) {
        entry.shown = wanted;
        entry.scaled = scaledTo(source, pixelSize);
        entry.fullImage = {};
        entry.wanted = {};
        return entry.scaled;
    }
    // Runs once per new request; repeated calls while waiting fall through to the stretched copy.
    // shown is emptied so that this copy is not mistaken for the finished one. If a job is already
    // running, its callback picks up the new request.
    if (entry.wanted != wanted) {
        entry.fullImage = source;
        entry.wanted = wanted;
        entry.shown = {};
        entry.scaled = scaledTo(itemLayout.preview, pixelSize);
        if (!entry.scaling) {
            startScaling(itemLayout.id, entry);
        }
    }
    return entry.scaled;
}

void ImageMergePreviewCache::startScaling(const QUuid& id, Entry& entry)
{
    entry.scaling = true;
    const QImage source = entry.fullImage;
    const Wanted wanted = entry.wanted;
    BackgroundDelivery::run<QImage>(
        context_, [source, wanted] { return scaledTo(source, wanted.size); },
        [this, id, wanted](QImage scaled) {
            // Looked up again by id, because retainOnly may have removed the entry while the job
            // ran.
            const auto found = entries_.find(id);
            if (found == entries_.end()) {
                return;
            }
            Entry& current = found.value();
            current.scaling = false;
            // If 4000 pixels were being scaled while a drag asked for 4500 and then 5000, the 4000
            // result is dropped and one job for 5000 follows; 4500 is never made.
            if (current.wanted == wanted) {
                current.shown = wanted;
                current.scaled = std::move(scaled);
                current.fullImage = {};
            } else if (!current.fullImage.isNull()) {
                // The size or the image changed meanwhile: only the latest counts.
                startScaling(id, current);
                return;
            }
            if (changed_) {
                changed_();
            }
        });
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

bool ImageMergePreviewCache::isScaling() const
{
    for (const Entry& entry : entries_) {
        if (entry.scaling) {
            return true;
        }
    }
    return false;
}
