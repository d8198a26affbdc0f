#pragma once

#include "ImageMerge/ImageMergeBackground.h"
#include "ImageMerge/ImageMergeItem.h"
#include "ImageMerge/ImageMergeTemplate.h"
#include "Utilities/PointImage.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QObject;

namespace ClipboardImageSource {
struct PendingImage;
} // namespace ClipboardImageSource

// The model of one merge: the ordered images, the template, the layout
// adjustments, the background and the selection. The window, its canvas and
// its list share one document and change it in place; it posts nothing, so
// whoever changes it tells the window, which refreshes every view. Template,
// adjustments and background start from the settings; the document never
// writes them. Main thread only.
class ImageMergeDocument {
public:
    static constexpr double minScale = 0.2;
    static constexpr double maxScale = 4;

    explicit ImageMergeDocument(std::vector<ImageMergeItem> items = {});

    std::vector<ImageMergeItem> items;
    ImageMergeTemplate layoutTemplate;
    double spacing;
    double margin;
    ImageMergeBackground background;
    double cornerRadius;
    std::optional<QUuid> selectedItemID;

    // Appends in order; selects the first appended item when nothing is selected.
    void append(const std::vector<ImageMergeItem>& newItems);
    // A removed selection moves to the item now at its place, or to the new last one.
    void removeItem(const QUuid& id);
    // `to` is the item's final index; out-of-range or equal indices change nothing.
    void reorderItem(int from, int to);
    // Either value may be left out; the scale is clamped to minScale ... maxScale.
    void updateAdjustment(const QUuid& id, std::optional<QPointF> offset, std::optional<double> scale);
    void resetAdjustments();
    // A selection that names no item moves to the first item (or none).
    void removeInvalidSelectionIfNeeded();

    const ImageMergeItem* item(const QUuid& id) const;
    int indexOf(const QUuid& id) const;

    // An item for an image from the clipboard; nothing for an image without size.
    static std::optional<ImageMergeItem> itemFromClipboardImage(const PointImage& image);
    // An item for an image file from outside: a regular image file, read and
    // decoded with size and allocation limits; nothing otherwise.
    static std::optional<ImageMergeItem> itemFromFileURL(const QUrl& fileURL);
    struct LoadedItems {
        // The usable image files' items, in order.
        std::vector<ImageMergeItem> items;
        // Files that were no readable images.
        int skipped = 0;
        // Files left out at the bounds of one batch (count, pixels together).
        int refused = 0;
    };
    // Blocks the calling thread: never on the main thread.
    static LoadedItems itemsFromFileURLs(const QList<QUrl>& fileURLs);
    // Reads and decodes off the main thread; the handler runs on the main
    // thread unless the context is gone by then.
    static void loadItemsAsync(const QList<QUrl>& fileURLs, QObject* context, std::function<void(LoadedItems)> handler);
    // The clipboard's image, decoded off the main thread, as a load of one
    // item: refused when it is larger than outside images may be.
    static void loadClipboardImageAsync(
        const ClipboardImageSource::PendingImage& pending, QObject* context, std::function<void(LoadedItems)> handler);

    // "#RRGGBB" (whitespace around it and one "#" allowed, any letter case).
    static std::optional<QColor> colorFromHex(const QString& text);
    // "#RRGGBB" in upper case; alpha is ignored.
    static std::optional<QString> hexString(const QColor& color);

    static double clampedScale(double scale);
    // The preview copy of an image: at most previewSide pixels on its longer
    // side; null when the image is small enough to draw itself.
    static QImage previewImage(const QImage& image);
    static constexpr int previewSide = 640;

private:
    static ImageMergeBackground savedBackground();
};
