#pragma once

#include "ImageMerge/ImageMergeLayout.h"

#include <QPointF>
#include <QRectF>

// A layout fitted into a view rectangle: the canvas's place in the view and
// the view points per canvas unit. Both spaces grow y downwards.
struct ImageMergePreviewGeometry {
    ImageMergeLayout layout;
    QRectF outputRect;
    double scale = 1;

    QPointF toView(QPointF canvasPoint) const { return outputRect.topLeft() + canvasPoint * scale; }
    QRectF toView(const QRectF& canvasRect) const
    {
        return QRectF(toView(canvasRect.topLeft()), canvasRect.size() * scale);
    }
    QPointF toCanvas(QPointF viewPoint) const { return (viewPoint - outputRect.topLeft()) / scale; }
};
