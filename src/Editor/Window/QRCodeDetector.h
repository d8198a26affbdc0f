#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <vector>

class BarcodeDetector;

// One QR code found in the capture: its text (never empty) and its box
// normalised to the image, origin at the bottom left.
struct QRCodeDetection {
    QString payload;
    QRectF normalizedBoundingBox;
};

namespace QRCodeDetector {

// The QR codes of the image in reading order; nothing on failure. Any thread.
std::vector<QRCodeDetection> detect(const BarcodeDetector& detector, const QImage& image);
// Top to bottom; left to right where vertical centres lie within 0.01. Stable.
void sortInReadingOrder(std::vector<QRCodeDetection>& detections);
// The normalised box on a rectangle, both y-up; edges clamped into 0...1.
QRectF canvasRect(const QRectF& normalizedBox, const QRectF& rect);

} // namespace QRCodeDetector
