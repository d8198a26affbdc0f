/*
 * Turns an image into tightly packed rows of one gray byte per pixel, with the requested number of
 * columns and the source's height. The pixels are first brought to one 32-bit layout, then each
 * row is reduced either by picking one source column per gray column or by averaging a run of
 * them. The column positions are computed once and reused for every row. A null image, a width
 * below 1 or a failed conversion gives no value.
 */
#include "Capture/Scroll/GrayReduction.h"

namespace GrayReduction {

namespace {

// The image as 32-bit premultiplied ARGB rows, converted only when it is in
// another layout.
QImage premultipliedRows(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    // The view does not own the pixels and is valid only while `image` lives; gray() uses it only
    // within its own call.
    case QImage::Format_RGB32: {
        // Same bytes, opaque: reinterpret without copying.
        QImage view(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
            QImage::Format_ARGB32_Premultiplied);
        return view;
    }
    default:
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
}

} // namespace

std::optional<std::vector<uint8_t>> gray(const QImage& image, int width, Resample resample)
{
    if (image.isNull() || width < 1) {
        return std::nullopt;
    }
    // Read from the original image, because an RGB32 source is relabelled as ARGB below. The flag
    // makes the loops force alpha to 255, whatever the fourth byte holds.
    const bool opaque = image.format() == QImage::Format_RGB32;
    const QImage rows = premultipliedRows(image);
    if (rows.isNull()) {
        return std::nullopt;
    }
    const int sourceWidth = rows.width();
    const int height = rows.height();
    std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));

    if (resample == Resample::nearest) {
        std::vector<int> column(static_cast<size_t>(width));
        for (int c = 0; c < width; ++c) {
            // Takes the source column under the middle of each gray column: 10 columns reduced to
            // 4 read columns 1, 3, 6 and 8. The result stays below sourceWidth, and the 64-bit
            // products avoid overflow.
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

    // Box: source column x adds to gray column owner[x]; when the source is
    // narrower, every gray column reads the one source column it falls on.
    std::vector<int> first(static_cast<size_t>(width));
    std::vector<int> count(static_cast<size_t>(width));
    for (int c = 0; c < width; ++c) {
        // Each run ends where the next begins, so in a reduction every source column counts once:
        // 10 columns to 4 give runs starting at 0, 2, 5 and 7 with lengths 2, 3, 2 and 3.
        const int a = static_cast<int>(int64_t(c) * sourceWidth / width);
        const int b = static_cast<int>(int64_t(c + 1) * sourceWidth / width);
        first[c] = a;
        // When widening, a run can be empty; 2 columns to 4 would give lengths 0, 1, 0, 1. The
        // minimum of 1 also prevents a division by zero below.
        count[c] = std::max(b - a, 1);
    }
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(rows.constScanLine(y));
        uint8_t* target = out.data() + size_t(y) * width;
        for (int c = 0; c < width; ++c) {
            const uint32_t* source = line + first[c];
            uint32_t sum = 0;
            for (int i = 0; i < count[c]; ++i) {
                sum += lumaOverWhite(opaque ? (source[i] | 0xff000000u) : source[i]);
            }
            // Adding half the count rounds to nearest: a sum of 21 over 2 pixels gives 11, where
            // plain division gives 10.
            target[c] = static_cast<uint8_t>((sum + uint32_t(count[c]) / 2) / uint32_t(count[c]));
        }
    }
    return out;
}

} // namespace GrayReduction
