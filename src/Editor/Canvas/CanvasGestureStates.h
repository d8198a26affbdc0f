#pragma once

#include "Editor/Annotations/Annotation.h"

#include <QPointF>
#include <QRectF>

#include <algorithm>

#include <map>
#include <set>

// The records of a pointer gesture in progress, each held by the canvas from
// mouse-down to mouse-up.

// Body drag of the selection.
struct DragState {
    int index = 0;
    QPointF startMouse;
    std::map<int, AnnotationPtr> originals; // by index, as at mouse-down
    bool didDrag = false;
};

struct MarqueeSelection {
    QPointF start;
    QPointF current;
    std::set<int> initialIndexes;
    bool didDrag = false;
};

struct EraserSelection {
    QPointF start;
    QPointF current;
    bool didDelete = false;
};

struct PendingTextCreate {
    QPointF start;
    QPointF current;
    bool wasEditing = false;
};

struct PendingNumberCreate {
    QPointF start;
    QPointF current;
};

// The rectangle spanned by two points.
inline QRectF spannedRect(QPointF a, QPointF b)
{
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
        QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}
