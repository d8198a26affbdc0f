#pragma once

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <memory>

// The long image as raw rows of the first frame's layout, without padding,
// growing by doubling up to a byte limit. Sizes are 64-bit and checked for
// overflow.
class StitchCanvas {
public:
    explicit StitchCanvas(int64_t byteLimit);

    int height() const { return m_height; }
    int64_t rowBytes() const { return m_rowBytes; }
    bool isEmpty() const { return !m_bytes; }
    const uchar* constBits() const { return m_bytes.get(); }
    const uchar* row(int y) const { return m_bytes.get() + y * m_rowBytes; }

    // Whether `rows` rows of `rowBytes` bytes stay within the byte limit.
    bool fits(int64_t rows, int64_t rowBytes) const;

    // Copies the frame's rows from `sourceRow` to its bottom into the canvas
    // from `destinationRow`, which then ends at `newHeight`. Fails, changing
    // nothing, on rows out of place, a layout other than the canvas's, or a
    // canvas that cannot grow.
    bool copyRows(const QImage& frame, int64_t rowBytes, int sourceRow, int destinationRow, int newHeight);

    // Hands the rows over to an image of the given layout that owns them from
    // then on, and leaves the canvas empty.
    QImage take(int width, QImage::Format format);

    void clear();

private:
    struct Free {
        void operator()(uchar* bytes) const { std::free(bytes); }
    };

    int64_t m_byteLimit;
    std::unique_ptr<uchar, Free> m_bytes;
    int64_t m_capacity = 0;
    int64_t m_rowBytes = 0;
    int m_height = 0;
};
