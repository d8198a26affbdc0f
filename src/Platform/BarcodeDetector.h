#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

// Finds the QR codes in an image. Boxes are normalised to the image, origin
// at its bottom left, y up. Stateless: any thread may call it.
class BarcodeDetector {
public:
    struct Code {
        QString payload;
        QRectF boundingBox;
    };

    virtual ~BarcodeDetector() = default;

    // The codes in the detector's order; a failure gives none.
    virtual std::vector<Code> detectQRCodes(const QImage& image) const = 0;

    // The platform's detector.
    static std::shared_ptr<BarcodeDetector> make();
};
