#pragma once

#include "Agent/AgentAnnotationDocument.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

// Converts spec coordinates (origin top-left, y down) into the drawing space
// of the annotations (origin bottom-left, y up) of an image of this size.
struct AgentCoordinateMapper {
    QSizeF imageSize;

    QPointF point(const AgentPoint& p) const { return { p.x, imageSize.height() - p.y }; }
    // Throws "Annotation rect must have positive size" for an empty or non-finite rect.
    QRectF canvasRect(const AgentRect& r) const;
    std::vector<QPointF> points(const std::vector<AgentPoint>& list) const;
};
