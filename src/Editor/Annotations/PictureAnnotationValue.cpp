/*
 * Paints a picture into a rect of a y-up painter and hit-tests such a rect under rotation.
 */
#include "Editor/Annotations/PictureAnnotationValue.h"

#include "Editor/Annotations/YUpSurface.h"

#include <QPainter>

namespace {
constexpr double hitMargin = 8;
}

void drawPictureInRect(QPainter& painter, const QImage& picture, const QRectF& rect)
{
    if (picture.isNull()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With y up, the picture's upper left corner is at top() + height(), so the flip happens
    // there.
    YUpSurface::flipLocally(painter, QPointF(rect.left(), rect.top() + rect.height()));
    painter.drawImage(QRectF(0, 0, rect.width(), rect.height()), picture);
    painter.restore();
}

bool pictureRectContains(const QRectF& rect, double rotation, QPointF point)
{
    // Turning the point back keeps the rect axis-aligned for the test.
    const QPointF p = rotation == 0 ? point : unrotatePoint(point, rect.center(), rotation);
    return rect.adjusted(-hitMargin, -hitMargin, hitMargin, hitMargin).contains(p);
}
