#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// An independent look into PNG bytes: chunks read by hand (CRCs checked),
// image data inflated with zlib, pixels decoded by libpng.
namespace PngInspection {

struct Chunk {
    QByteArray type;
    QByteArray payload;
};

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int compression = 0;
    int filter = 0;
    int interlace = 0;
};

struct PixelsPerUnit {
    uint32_t x = 0;
    uint32_t y = 0;
    int unit = 0;
};

// Nothing when the signature, a length or a CRC is wrong.
std::optional<std::vector<Chunk>> chunks(const QByteArray& png);
std::vector<QByteArray> chunkTypes(const std::vector<Chunk>& chunks);
std::optional<Header> header(const std::vector<Chunk>& chunks);
std::optional<PixelsPerUnit> physicalSize(const std::vector<Chunk>& chunks);
// Every IDAT payload concatenated and inflated: the filtered scanlines.
std::optional<QByteArray> inflatedImageData(const std::vector<Chunk>& chunks);
// Straight-alpha RGBA decoded by libpng, or a null image.
QImage decodeWithLibpng(const QByteArray& png);

} // namespace PngInspection
