#pragma once

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QUuid>

// One image of a merge. The image holds one point per pixel, so its original
// size is its pixel size; offset and scale are the free-layout adjustments in
// canvas units (offset: the image centre's displacement from its slot's centre,
// y down; scale about the centre, kept within 0.2 ... 4 by the document).
struct ImageMergeItem {
    QUuid id;
    QString displayName;
    QImage image;
    // A smaller copy for the on-screen preview (null: the image itself).
    QImage preview;
    QSizeF originalSize;
    QPointF offset;
    double scale = 1;
};
