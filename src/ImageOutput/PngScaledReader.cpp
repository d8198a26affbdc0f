/*
 * Decodes a PNG straight into a reduced image by averaging boxes of source pixels. One source row
 * and one row of running sums are held at a time, so the full-size picture is never in memory. The
 * header step fixes the row format at four bytes per pixel, and the row loop adds to the sums and
 * writes an output row whenever a box is complete. A failure before the header is accepted gives
 * an empty result; a later one still reports the stored size.
 */
#include "ImageOutput/PngScaledReader.h"

#include <QIODevice>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

// libpng reports errors by longjmp: the functions that call it keep only
// plain values and pointers to storage their callers own.
namespace {

// Lives in the caller of the functions that use setjmp, so its destructor frees the libpng state
// on every return, including after an error jump.
struct ReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
};

// libpng requires that an error handler does not return. The jump makes the active setjmp return
// 1.
void failSilently(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) { }

void readFromDevice(png_structp png, png_bytep data, size_t length)
{
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    // A read error returns -1 and so fails the same comparison as a short read.
    if (device->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length)) {
        png_error(png, "truncated");
    }
}

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
};

// Reads the header and asks for 8-bit BGRA rows whatever the file holds.
bool readHeader(png_structp png, png_infop info, QIODevice* device, Header* header)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, device, &readFromDevice);
    // The caller has already consumed the eight signature bytes, so libpng must not look for them
    // again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    // Interlaced rows arrive over several passes, while the row loop finishes each box in a single
    // pass from top to bottom.
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        return false;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // Adds an opaque alpha only where the file, after expansion, has none, so every pixel ends up
    // with four samples.
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    // Must come after the transforms are set, so that the row size checked below is that of the
    // converted rows.
    png_read_update_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    return png_get_rowbytes(png, info) == size_t(header->width) * 4;
}

// Borrows all its pointers from the caller's buffers, which must outlive the row loop.
struct Target {
    uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int width = 0;
    int height = 0;
    const int* columnOf = nullptr; // output column of each input column
    const int* columnCount = nullptr; // input columns per output column
    quint64* sums = nullptr; // four per output column
    png_bytep row = nullptr;
};

// Each column needs at least one input column and the box at least one row, or n would be zero.
// Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 3. The samples are in B G R A
// order, so s[3] goes to the top byte.
void emitRow(const Target& t, int outRow, int rowsInBox)
{
    auto* out = reinterpret_cast<quint32*>(t.bits + outRow * t.bytesPerLine);
    for (int x = 0; x < t.width; ++x) {
        const quint64 n = quint64(t.columnCount[x]) * quint64(rowsInBox);
        const quint64* s = t.sums + x * 4;
        const auto average = [n](quint64 sum) { return quint32((sum + n / 2) / n); };
        out[x] = (average(s[3]) << 24) | (average(s[2]) << 16) | (average(s[1]) << 8) | average(s[0]);
    }
    std::fill(t.sums, t.sums + t.width * 4, quint64(0));
}

bool decodeRows(png_structp png, const Header& header, const Target& t)
{
    // Set again here because the jump point made while reading the header died when that function
    // returned.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    int outRow = 0;
    int rowsInBox = 0;
    for (png_uint_32 y = 0; y < header.height; ++y) {
        // Ten source rows into four output rows map to 0 0 0 1 1 2 2 2 3 3. Boxes can differ in
        // height, hence the count in rowsInBox.
        const int target = int(qint64(y) * t.height / header.height);
        if (target != outRow) {
            emitRow(t, outRow, rowsInBox);
            outRow = target;
            rowsInBox = 0;
        }
        png_read_row(png, t.row, nullptr);
        for (png_uint_32 x = 0; x < header.width; ++x) {
            const png_const_bytep p = t.row + x * 4;
            const quint32 alpha = p[3];
            quint64* s = t.sums + t.columnOf[x] * 4;
            // Premultiplied, so that clear pixels add no colour.
            s[0] += (p[0] * alpha + 127) / 255;
            s[1] += (p[1] * alpha + 127) / 255;
            s[2] += (p[2] * alpha + 127) / 255;
            s[3] += alpha;
        }
        ++rowsInBox;
    }
    // No later row triggers the last box, so it is written here.
    emitRow(t, outRow, rowsInBox);
    return true;
}

} // namespace

ScaledImageReader::Result PngScaledReader::read(QIODevice& device, QSize maxPixels, int allocationLimitMB)
{
    png_byte signature[8];
    // The size is checked first, so an empty limit consumes nothing from the device.
    if (maxPixels.isEmpty() || device.read(reinterpret_cast<char*>(signature), 8) != 8
        || png_sig_cmp(signature, 0, 8) != 0) {
        return {};
    }
    ReadStruct read;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &failSilently, &ignoreWarning);
    read.info = read.png ? png_create_info_struct(read.png) : nullptr;
    Header header;
    if (!read.info || !readHeader(read.png, read.info, &device, &header)) {
        return {};
    }
    const QSize stored(int(header.width), int(header.height));
    // The limit applies to the full-size image at four bytes per pixel, though that much is never
    // allocated: 8192 by 8192 needs a limit of at least 256.
    if (qint64(header.width) * header.height * 4 > qint64(allocationLimitMB) * 1024 * 1024) {
        return { {}, stored };
    }
    const QSize fitted = ScaledImageReader::fittedPixels(stored, maxPixels);
    QImage image(fitted, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return { {}, stored };
    }
    std::vector<int> columnOf(header.width);
    std::vector<int> columnCount(size_t(fitted.width()), 0);
    for (png_uint_32 x = 0; x < header.width; ++x) {
        // Columns are shared out by the same division as rows, worked out once instead of per
        // pixel.
        columnOf[x] = int(qint64(x) * fitted.width() / header.width);
        ++columnCount[size_t(columnOf[x])];
    }
    std::vector<quint64> sums(size_t(fitted.width()) * 4, 0);
    std::vector<png_byte> row(size_t(header.width) * 4);
    const Target target { image.bits(), image.bytesPerLine(), fitted.width(), fitted.height(), columnOf.data(),
        columnCount.data(), sums.data(), row.data() };
    if (!decodeRows(read.png, header, target)) {
        return { {}, stored };
    }
    return { std::move(image), stored };
}
