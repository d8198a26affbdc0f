#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QPointF>
#include <QRectF>

#include "ImageOutput/ImageHelpers.h"
#include "Utilities/PointImage.h"

#include <cmath>

// JSON forms shared by the agent's documents.
namespace AgentJsonValues {

inline QJsonArray rect(const QRectF& r)
{
    return QJsonArray { r.x(), r.y(), r.width(), r.height() };
}

inline QJsonArray point(QPointF p)
{
    return QJsonArray { p.x(), p.y() };
}

inline QJsonObject size(int width, int height)
{
    QJsonObject o;
    o.insert(QStringLiteral("width"), width);
    o.insert(QStringLiteral("height"), height);
    return o;
}

// {"width", "height"} of the image's bitmap, else of its point size rounded.
inline QJsonObject pixelSize(const PointImage& image)
{
    if (const auto bitmap = ImageHelpers::highestResolutionBitmapRep(image)) {
        return size(bitmap->width(), bitmap->height());
    }
    return size(int(std::lround(image.pointSize.width())), int(std::lround(image.pointSize.height())));
}

} // namespace AgentJsonValues
