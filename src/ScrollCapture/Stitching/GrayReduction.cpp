/*
 * Turns an image into rows of gray bytes at a chosen column count. gray first brings the pixels
 * into one 32-bit layout, then either averages runs of source columns or picks single ones. Both
 * ways use the same luma function, and both force alpha to full for images without an alpha
 * channel.
 */
#include "ScrollCapture/Stitching/GrayReduction.h"

#include <algorithm>

namespace GrayReduction {

namespace {

// The image as 32-bit premultiplied ARGB rows, converted only when it is in
// another layout.
QImage premultipliedRows(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    case QImage::Format_RGB32: {
        // Same bytes, opaque: reinterpret without copying.
        QImage view(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
            QImage::Format_ARGB32_Premultiplied);
        // The view borrows the pixels of the image passed in, so it must not outlive that image;
        // gray uses it only while its own argument is alive.
        return view;
    }
    default:
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
}

} // namespace

namespace {

// Sums of gray over each output column's source columns, divided and rounded.
template <bool opaque> void boxRows(const QImage& rows, int width, std::vector<uint8_t>& out)
{
    const int sourceWidth = rows.width();
    std::vector<int> first(static_cast<size_t>(width));
    std::vector<int> count(static_cast<size_t>(width));
    for (int c = 0; c < width; ++c) {
        // Computing both ends from the same formula makes neighbouring runs meet without gaps: 10
        // source columns into 4 give the borders 0, 2, 5, 7, 10 and so counts of 2, 3, 2, 3.
        const int a = static_cast<int>(int64_t(c) * sourceWidth / width);
        const int b = static_cast<int>(int64_t(c + 1) * sourceWidth / width);
        first[c] = a;
        // When enlarging, a run can be empty; a count of 1 then reads the nearest column and
        // avoids dividing by zero. Three columns into four read 0, 0, 1, 2.
        count[c] = std::max(b - a, 1);
    }
    std::vector<uint8_t> luma(static_cast<size_t>(sourceWidth));
    for (int y = 0; y < rows.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(rows.constScanLine(y));
        for (int x = 0; x < sourceWidth; ++x) {
            // The top byte of an RGB32 pixel is not a meaningful alpha, so it is set to 255 before
            // the white background is mixed in.
            luma[x] = lumaOverWhite(opaque ? (line[x] | 0xff000000u) : line[x]);
        }
        uint8_t* target = out.data() + size_t(y) * width;
        for (int c = 0; c < width; ++c) {
            const uint8_t* source = luma.data() + first[c];
            uint32_t sum = 0;
            for (int i = 0; i < count[c]; ++i) {
                sum += source[i];
            }
            // Adding half the count rounds to nearest: a sum of 10 over 4 columns gives 12 / 4 =
            // 3.
            target[c] = static_cast<uint8_t>((sum + uint32_t(count[c]) / 2) / uint32_t(count[c]));
        }
    }
}

} // namespace

std::optional<std::vector<uint8_t>> gray(const QImage& image, int width, Resample resample)
{
    if (image.isNull() || width < 1) {
        return std::nullopt;
    }
    // This must be read from the original image, because the converted rows report the
    // premultiplied format either way.
    const bool opaque = image.format() == QImage::Format_RGB32;
    const QImage rows = premultipliedRows(image);
    if (rows.isNull()) {
        return std::nullopt;
    }
    const int sourceWidth = rows.width();
    const int height = rows.height();
    std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (resample == Resample::box) {
        if (opaque) {
            boxRows<true>(rows, width, out);
        } else {
            boxRows<false>(rows, width, out);
        }
        return out;
    }
    std::vector<int> column(static_cast<size_t>(width));
    for (int c = 0; c < width; ++c) {
        // The centre of column c lies at (c + 0.5) * sourceWidth / width, doubled here to stay in
        // integers. Ten columns into four pick 1, 3, 6 and 8.
        column[c] = static_cast<int>((int64_t(2 * c + 1) * sourceWidth) / (int64_t(2) * width));
    }
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(rows.constScanLine(y));
        uint8_t* target = out.data() + size_t(y) * width;
        for (int c = 0; c < width; ++c) {
            const uint32_t pixel = line[column[c]];
            target[c] = lumaOverWhite(opaque ? (pixel | 0xff000000u) : pixel);
        }
    }
    return out;
}

} // namespace GrayReduction
