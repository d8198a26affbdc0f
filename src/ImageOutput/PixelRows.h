#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>

// The rows of an image as 8-bit samples, R G B when every pixel is opaque and
// R G B A (straight alpha) otherwise: what the lossless PNG and the TIFF
// store. Common 32- and 24-bit layouts are read in place; other formats are
// converted once.
class PixelRows {
public:
    enum class Layout { xrgb32, argb32, argb32Premultiplied, rgbx8888, rgba8888, rgba8888Premultiplied, rgb888 };

    // Throws ImageOutputEncodingError (missingImage for a null or empty
    // image, encoderUnavailable when it cannot be converted).
    explicit PixelRows(const QImage& image);

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    bool hasAlpha() const { return hasAlpha_; }
    int samplesPerPixel() const { return hasAlpha_ ? 4 : 3; }
    size_t rowBytes() const { return size_t(width()) * size_t(samplesPerPixel()); }

    // Row y as samples into `out` (rowBytes() bytes). Safe from any thread.
    void read(int y, uint8_t* out) const;

private:
    QImage image_;
    Layout layout_;
    bool hasAlpha_;
};
