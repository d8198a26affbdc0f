/*
 * Turns a text into a QR code picture in two steps: modules() encodes its UTF-8 bytes and draws
 * one pixel for each module, and make() enlarges that by a whole factor. Both give nothing for
 * texts that canEncode() refuses.
 */
#include "History/Preview/TextQRCodeImage.h"

#include <QStringConverter>

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace {

std::optional<QByteArray> utf8(const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf8);
    QByteArray bytes = encoder.encode(text);
    // Unpaired surrogates convert with loss.
    if (encoder.hasError()) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

namespace TextQRCodeImage {

bool canEncode(const QString& text)
{
    const std::optional<QByteArray> bytes = utf8(text);
    return bytes && !bytes->isEmpty() && bytes->size() <= maximumBytes;
}

int scale(int extentModules)
{
    // A symbol of 21 modules has an extent of 25 with its quiet zone: 1024 / 25 = 40, so the
    // picture is 1000 pixels wide.
    return extentModules > 0 ? std::max(maximumPixels / extentModules, 1) : 1;
}

std::optional<QImage> modules(const QString& text)
{
    const std::optional<QByteArray> bytes = utf8(text);
    if (!bytes || bytes->isEmpty() || bytes->size() > maximumBytes) {
        return std::nullopt;
    }
    // Version 0 lets the library choose the smallest symbol that fits. The deleter frees the
    // symbol on each way out.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(
            int(bytes->size()), reinterpret_cast<const unsigned char*>(bytes->constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code || code->width <= 0) {
        return std::nullopt;
    }
    const int extent = code->width + 2 * quietZoneModules;
    QImage image(extent, extent, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code->width; ++y) {
        // Rows are addressed through scanLine() because QImage pads them to four bytes: 25 pixels
        // take 28.
        uchar* line = image.scanLine(y + quietZoneModules);
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of each byte says whether the module is dark.
            if (code->data[y * code->width + x] & 1) {
                line[x + quietZoneModules] = 0;
            }
        }
    }
    return image;
}

std::optional<QImage> make(const QString& text)
{
    std::optional<QImage> small = modules(text);
    if (!small) {
        return std::nullopt;
    }
    const int factor = scale(std::max(small->width(), small->height()));
    // Fast transformation repeats pixels without blending, which keeps the module edges hard.
    return small->scaled(
        small->width() * factor, small->height() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace TextQRCodeImage
