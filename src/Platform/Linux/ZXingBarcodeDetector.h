/*
 * A detector with no fields of its own, reading each image independently.
 */
#pragma once

#include "Platform/BarcodeDetector.h"

// QR codes through zxing-cpp.
class ZXingBarcodeDetector final : public BarcodeDetector {
public:
    std::vector<Code> detectQRCodes(const QImage& image) const override;
};
