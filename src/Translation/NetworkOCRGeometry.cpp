/*
 * Turns the positions that OCR services report in image pixels into recognized lines with boxes in
 * a unit square whose origin is at the bottom left. geometricResult() runs a service's reader over
 * the reply items and puts the resulting lines in reading order. Malformed geometry or numbers are
 * thrown as response errors, which geometricResult() confines to the item they came from.
 */
#include "Translation/NetworkOCRProvider.h"

#include "Translation/JsonValues.h"
#include "Translation/OCRProviderError.h"
#include "Translation/ReadingOrder.h"

#include <cmath>
#include <limits>

RecognizedTextLine NetworkOCRProvider::line(const QString& text, const QRectF& rect, QSizeF size, bool asToken)
{
    const QRectF r = rect.normalized();
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) || !std::isfinite(r.height())
        || !(r.width() > 0) || !(r.height() > 0)) {
        throw OCRProviderError::response();
    }
    // Scales to the image and turns y upwards: in a 200 by 100 image, the rect at (20, 10) sized
    // 50 by 20 becomes x 0.1, y 1 - 30/100 = 0.7, width 0.25 and height 0.2.
    const QRectF normalised(r.left() / size.width(), 1.0 - r.bottom() / size.height(), r.width() / size.width(),
        r.height() / size.height());
    const QRectF box = normalised.intersected(QRectF(0, 0, 1, 1));
    // A box partly outside the image was clipped above; one wholly outside has no area left and is
    // refused. The negated comparison also refuses NaN.
    if (!(box.width() > 0) || !(box.height() > 0)) {
        throw OCRProviderError::response();
    }
    const QString trimmed = text.trimmed();
    RecognizedTextLine result { trimmed, box, {} };
    // With asToken the whole line doubles as its single token, sharing text and box.
    if (asToken) {
        result.tokens.append({ trimmed, box });
    }
    return result;
}

// Gives the upright rectangle around the points, whatever their order: (10,5), (40,5), (40,25),
// (10,25) give x 10, y 5, width 30, height 20. A slanted polygon therefore gets a box larger than
// itself.
QRectF NetworkOCRProvider::polygon(const QJsonArray& points, const QString& x, const QString& y, bool omittedZeros)
{
    if (points.size() < 4) {
        throw OCRProviderError::response();
    }
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    const auto coordinate = [omittedZeros](const QJsonObject& point, const QString& key) {
        // Only a missing key counts as zero; a key that is present with null or text still throws
        // through number().
        if (omittedZeros && !point.contains(key)) {
            return 0.0;
        }
        return number(point, key);
    };
    for (const QJsonValue& value : points) {
        if (!value.isObject()) {
            throw OCRProviderError::response();
        }
        const double px = coordinate(value.toObject(), x);
        const double py = coordinate(value.toObject(), y);
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

double NetworkOCRProvider::number(const QJsonObject& object, const QString& key)
{
    const auto value = JsonValues::number(object, key);
    if (!value) {
        throw OCRProviderError::response();
    }
    return *value;
}

OCRResult NetworkOCRProvider::geometricResult(const QJsonArray& items, OCRProviderKind kind, const ItemReader& reader)
{
    QList<RecognizedTextLine> lines;
    for (const QJsonValue& item : items) {
        // One malformed item loses that item only, not the whole recognition.
        try {
            // An element that is not an object reaches the reader as an empty object.
            RecognizedTextLine line = reader(item.toObject());
            if (!line.text.isEmpty()) {
                lines.append(std::move(line));
            }
        } catch (const OCRProviderError& error) {
            // Other cases, such as a configuration error, concern more than one item and end the
            // recognition.
            if (error.errorCase() != OCRProviderError::Case::response) {
                throw;
            }
        }
    }
    return OCRResult(std::nullopt, ReadingOrder::readingOrderLines(lines, true), kind);
}
