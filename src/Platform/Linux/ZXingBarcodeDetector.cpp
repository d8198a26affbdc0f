/*
 * Finds QR codes with zxing-cpp and returns each one's text with its box as fractions of the
 * image, origin at the bottom left. The image becomes 8-bit grey, the library reads those pixels,
 * and the four corners of each valid result are reduced to an upright box.
 */
#include "Platform/Linux/ZXingBarcodeDetector.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>

std::shared_ptr<BarcodeDetector> BarcodeDetector::make()
{
    return std::make_shared<ZXingBarcodeDetector>();
}

std::vector<BarcodeDetector::Code> ZXingBarcodeDetector::detectQRCodes(const QImage& image) const
{
    std::vector<Code> codes;
    if (image.isNull() || image.width() < 1 || image.height() < 1) {
        return codes;
    }
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The view borrows gray's pixels, so gray must outlive the read; rows can be padded, hence the
    // explicit stride.
    const ZXing::ImageView view(
        gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, static_cast<int>(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    ZXing::Results results;
    try {
        results = ZXing::ReadBarcodes(view, hints);
    } catch (...) {
        return codes;
    }
    const double w = gray.width();
    const double h = gray.height();
    for (const ZXing::Result& result : results) {
        if (!result.isValid()) {
            continue;
        }
        const auto& position = result.position();
        // Starts inverted, so the corners themselves pull the edges into place whatever their
        // order or the code's rotation.
        double left = w, right = 0, top = h, bottom = 0;
        for (int i = 0; i < 4; ++i) {
            left = std::min<double>(left, position[i].x);
            right = std::max<double>(right, position[i].x);
            top = std::min<double>(top, position[i].y);
            bottom = std::max<double>(bottom, position[i].y);
        }
        // zxing's corners are pixel indexes, y down: the box spans to the far
        // edge of its last pixel, and flips once into the bottom-left frame.
        right += 1;
        bottom += 1;
        // In a 100 by 100 image, corners from 10 to 29 both ways give right = bottom = 30 and the
        // box (0.1, 0.7, 0.2, 0.2).
        codes.push_back({ QString::fromStdString(result.text()),
            QRectF(left / w, (h - bottom) / h, (right - left) / w, (bottom - top) / h) });
    }
    return codes;
}
