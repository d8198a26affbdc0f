#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

#include <vector>

// Where one image goes on the merged canvas (canvas units: output pixels,
// origin top left, y down). The slot is the template's cell; the image
// rectangle is the slot moved and scaled by the item's adjustments.
struct ImageMergeItemLayout {
    QUuid id;
    QRectF slotRect;
    QRectF imageRect;
    QImage image;
    QImage preview;
};

// The output size in whole pixels and every image's place, in item order.
struct ImageMergeLayout {
    QSizeF canvasSize;
    std::vector<ImageMergeItemLayout> itemLayouts;

    const ImageMergeItemLayout* itemLayout(const QUuid& id) const
    {
        for (const ImageMergeItemLayout& layout : itemLayouts) {
            if (layout.id == id) {
                return &layout;
            }
        }
        return nullptr;
    }
};
