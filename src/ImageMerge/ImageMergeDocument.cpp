/*
 * Edits a merge's item list, adjustments and selection, and builds items from clipboard images and
 * files. The loading routes all end in makeItem(), which gives each image a new id and, if it is
 * large, a reduced preview. The loaders are static and change no document, so they can work on a
 * background thread; their caller passes the result to append(). The selection is an id, not an
 * index, so reordering leaves it alone, but code that edits the public items directly must call
 * removeInvalidSelectionIfNeeded().
 */
#include "ImageMerge/ImageMergeDocument.h"

#include "Clipboard/ClipboardImageSource.h"
#include "ImageOutput/UntrustedImageBatch.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/BackgroundDelivery.h"
#include "Platform/FileNameBytes.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

ImageMergeItem makeItem(QString displayName, QImage image)
{
    ImageMergeItem item;
    // A new id per call keeps two additions of the same file separately selectable and adjustable.
    item.id = QUuid::createUuid();
    item.displayName = std::move(displayName);
    // The size and the preview are taken before the image is moved into the item, which leaves the
    // parameter unspecified.
    item.originalSize = QSizeF(image.size());
    item.preview = ImageMergeDocument::previewImage(image);
    item.image = std::move(image);
    return item;
}

} // namespace

ImageMergeDocument::ImageMergeDocument(std::vector<ImageMergeItem> initialItems)
    : items(std::move(initialItems))
    , layoutTemplate(
          ImageMergeTemplates::fromRawValue(Defaults::imageMergeTemplate()).value_or(ImageMergeTemplate::horizontal))
    , spacing(Defaults::imageMergeSpacing())
    , margin(Defaults::imageMergeMargin())
    , background(savedBackground())
    , cornerRadius(Defaults::imageMergeCornerRadius())
{
    // Reads the member, since the parameter was already moved from.
    if (!items.empty()) {
        selectedItemID = items.front().id;
    }
}

void ImageMergeDocument::append(const std::vector<ImageMergeItem>& newItems)
{
    if (newItems.empty()) {
        return;
    }
    // newItems must be a different vector from items: inserting a vector's own range into itself
    // is undefined.
    items.insert(items.end(), newItems.begin(), newItems.end());
    if (!selectedItemID) {
        selectedItemID = newItems.front().id;
    }
}

void ImageMergeDocument::removeItem(const QUuid& id)
{
    const int index = indexOf(id);
    if (index < 0) {
        return;
    }
    // Compared before the erase, because id may refer into the erased item or the selection.
    const bool wasSelected = selectedItemID == id;
    items.erase(items.begin() + index);
    if (!wasSelected) {
        removeInvalidSelectionIfNeeded();
        return;
    }
    if (items.empty()) {
        selectedItemID.reset();
    } else {
        // After the erase, index names the following item. Removing index 2 of three leaves two
        // items, and min(2, 1) selects the new last one.
        selectedItemID = items[static_cast<size_t>(std::min<int>(index, static_cast<int>(items.size()) - 1))].id;
    }
}

void ImageMergeDocument::reorderItem(int from, int to)
{
    const int count = static_cast<int>(items.size());
    if (from == to || from < 0 || to < 0 || from >= count || to >= count) {
        return;
    }
    // Taking the item out first makes `to` its final index: moving A from 0 to 2 in A B C D leaves
    // B C D, then gives B C A D.
    ImageMergeItem moved = std::move(items[static_cast<size_t>(from)]);
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, std::move(moved));
}

// An unknown id changes nothing, and the offset is stored unbounded.
void ImageMergeDocument::updateAdjustment(const QUuid& id, std::optional<QPointF> offset, std::optional<double> scale)
{
    const int index = indexOf(id);
    if (index < 0) {
        return;
    }
    ImageMergeItem& item = items[static_cast<size_t>(index)];
    if (offset) {
        item.offset = *offset;
    }
    if (scale) {
        item.scale = clampedScale(*scale);
    }
}

void ImageMergeDocument::resetAdjustments()
{
    for (ImageMergeItem& item : items) {
        item.offset = QPointF();
        item.scale = 1;
    }
}

void ImageMergeDocument::removeInvalidSelectionIfNeeded()
{
    if (!selectedItemID || indexOf(*selectedItemID) >= 0) {
        return;
    }
    selectedItemID = items.empty() ? std::nullopt : std::optional<QUuid>(items.front().id);
}

// The pointer refers into items, so it holds only until the list is next changed.
const ImageMergeItem* ImageMergeDocument::item(const QUuid& id) const
{
    const int index = indexOf(id);
    return index < 0 ? nullptr : &items[static_cast<size_t>(index)];
}

int ImageMergeDocument::indexOf(const QUuid& id) const
{
    const auto found
        = std::find_if(items.begin(), items.end(), [&](const ImageMergeItem& item) { return item.id == id; });
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

std::optional<ImageMergeItem> ImageMergeDocument::itemFromClipboardImage(const PointImage& image)
{
    // Written as a negated comparison so that a NaN size is refused too.
    if (!(image.pointSize.width() > 0) || !(image.pointSize.height() > 0) || image.pixels.isNull()) {
        return std::nullopt;
    }
    // One point per pixel: the pixels are kept and the point size is dropped.
    return makeItem(Localizer::string(QStringLiteral("imageMergeClipboardSourceName")), image.pixels);
}

void ImageMergeDocument::loadClipboardImageAsync(
    const ClipboardImageSource::PendingImage& pending, QObject* context, std::function<void(LoadedItems)> handler)
{
    // The item's preview is scaled off the main thread too.
    BackgroundDelivery::run<LoadedItems>(
        context,
        [pending] {
            // Works on a captured copy of pending, since the caller's reference may be gone when
            // the thread runs.
            const ClipboardImageSource::DecodedImage decoded = pending.decode();
            LoadedItems loaded;
            if (auto item = decoded.image ? itemFromClipboardImage(*decoded.image) : std::nullopt) {
                loaded.items.push_back(std::move(*item));
            }
            // An image that is too large counts as refused; one that merely fails to decode gives
            // no item and zero in both counts.
            loaded.refused = decoded.tooLarge ? 1 : 0;
            return loaded;
        },
        std::move(handler));
}

std::optional<ImageMergeItem> ImageMergeDocument::itemFromFileURL(const QUrl& fileURL)
{
    if (!ClipboardImageSource::isImageFile(fileURL)) {
        return std::nullopt;
    }
    const QString path = FileNameBytes::localPath(fileURL);
    const auto bytes = UntrustedImageInput::readRegularFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    auto decoded = UntrustedImageInput::decodeImage(*bytes);
    if (!decoded || decoded->pixels.width() < 1 || decoded->pixels.height() < 1) {
        return std::nullopt;
    }
    return makeItem(QFileInfo(path).fileName(), std::move(decoded->pixels));
}

// Skipped files add up from two stages: with one URL that is no image file and one file the batch
// skips, the count is 2.
ImageMergeDocument::LoadedItems ImageMergeDocument::itemsFromFileURLs(const QList<QUrl>& fileURLs)
{
    QList<QUrl> imageFiles;
    LoadedItems loaded;
    for (const QUrl& url : fileURLs) {
        if (ClipboardImageSource::isImageFile(url)) {
            imageFiles << url;
        } else {
            ++loaded.skipped;
        }
    }
    UntrustedImageBatch::Result decoded = UntrustedImageBatch::decode(imageFiles);
    loaded.skipped += decoded.skipped;
    loaded.refused = decoded.refused;
    for (auto& file : decoded.images) {
        loaded.items.push_back(makeItem(QFileInfo(file.path).fileName(), std::move(file.image.pixels)));
    }
    return loaded;
}

void ImageMergeDocument::loadItemsAsync(
    const QList<QUrl>& fileURLs, QObject* context, std::function<void(LoadedItems)> handler)
{
    // The list is captured by value because the work outlives this call.
    BackgroundDelivery::run<LoadedItems>(
        context, [fileURLs] { return itemsFromFileURLs(fileURLs); }, std::move(handler));
}

std::optional<QColor> ImageMergeDocument::colorFromHex(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('#'))) {
        digits.remove(0, 1);
    }
    if (digits.size() != 6) {
        return std::nullopt;
    }
    bool ok = false;
    // "#1A2B3C" is read as one number, and the shifts below split it into red 26, green 43 and
    // blue 60.
    const uint value = digits.toUInt(&ok, 16);
    if (!ok) {
        return std::nullopt;
    }
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

std::optional<QString> ImageMergeDocument::hexString(const QColor& color)
{
    if (!color.isValid()) {
        return std::nullopt;
    }
    // Converted first so that colours held in another model, such as HSV, give RGB components. A
    // component of 0.5 becomes 127.5, rounds to 128 and is written as 80.
    const QColor rgb = color.toRgb();
    const auto component = [](float value) { return std::clamp(static_cast<int>(std::round(value * 255.0)), 0, 255); };
    return QStringLiteral("#%1%2%3")
        .arg(component(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// NaN needs its own case because std::clamp would return it unchanged; infinity ends at maxScale.
double ImageMergeDocument::clampedScale(double scale)
{
    return std::isnan(scale) ? minScale : std::clamp(scale, minScale, maxScale);
}

QImage ImageMergeDocument::previewImage(const QImage& image)
{
    // An image of exactly 640 pixels gets no copy, while 1920 x 1080 becomes 640 x 360.
    if (std::max(image.width(), image.height()) <= previewSide) {
        return {};
    }
    return image.scaled(previewSide, previewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Called while the constructor is still initialising members, so it relies on the settings alone.
// A stored colour that can't be parsed becomes white.
ImageMergeBackground ImageMergeDocument::savedBackground()
{
    if (!Defaults::imageMergeBackgroundIsSolid()) {
        return ImageMergeBackground::transparent();
    }
    return ImageMergeBackground::solid(colorFromHex(Defaults::imageMergeBackgroundColorHex()).value_or(Qt::white));
}
