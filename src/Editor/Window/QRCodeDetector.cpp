/*
 * Turns a barcode detector's results into an ordered list and maps their boxes onto a rectangle.
 * detect() drops codes without text and then sorts the rest; canvasRect() is a separate step for
 * the caller. None of the functions keeps state between calls.
 */
#include "Editor/Window/QRCodeDetector.h"

#include "Platform/BarcodeDetector.h"

#include <algorithm>
#include <cmath>

namespace QRCodeDetector {

std::vector<QRCodeDetection> detect(const BarcodeDetector& detector, const QImage& image)
{
    std::vector<QRCodeDetection> detections;
    for (const BarcodeDetector::Code& code : detector.detectQRCodes(image)) {
        if (!code.payload.isEmpty()) {
            detections.push_back({ code.payload, code.boundingBox });
        }
    }
    sortInReadingOrder(detections);
    return detections;
}

void sortInReadingOrder(std::vector<QRCodeDetection>& detections)
{
    // Y grows upwards, so the larger centre comes first: 0.85 goes before 0.80, while 0.805 and
    // 0.800 count as one row and the left edge decides.
    std::stable_sort(detections.begin(), detections.end(), [](const QRCodeDetection& a, const QRCodeDetection& b) {
        const double ay = a.normalizedBoundingBox.center().y();
        const double by = b.normalizedBoundingBox.center().y();
        if (std::abs(ay - by) > 0.01) {
            return ay > by;
        }
        return a.normalizedBoundingBox.left() < b.normalizedBoundingBox.left();
    });
}

QRectF canvasRect(const QRectF& normalizedBox, const QRectF& rect)
{
    const QRectF box = normalizedBox.normalized();
    // A NaN fails the comparison and becomes 0.
    const auto clamp = [](double v) { return v >= 0 ? std::min(v, 1.0) : 0.0; };
    const double left = clamp(box.left());
    // QRectF::top() is the smaller y, which is the lower edge in y-up coordinates.
    const double bottom = clamp(box.top());
    const double right = clamp(box.left() + box.width());
    const double top = clamp(box.top() + box.height());
    return QRectF(rect.x() + left * rect.width(), rect.y() + bottom * rect.height(),
        std::max(right - left, 0.0) * rect.width(), std::max(top - bottom, 0.0) * rect.height());
}

} // namespace QRCodeDetector
