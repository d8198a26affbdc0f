#pragma once

#include <QImage>

#include <cstdint>

// The long image as raw rows of the first frame's layout, without padding,
// growing by doubling up to a byte limit. Sizes are 64-bit and checked for
// overflow. The rows live in an anonymous mapping that grows by remapping
// (no copy) and asks for huge pages: a fresh canvas of hundreds of megabytes
// otherwise takes a page fault for every 4 KiB it is written.
class StitchCanvas {
public:
    explicit StitchCanvas(int64_t byteLimit);
    ~StitchCanvas();
    StitchCanvas(const StitchCanvas&) = delete;
    StitchCanvas& operator=(const StitchCanvas&) = delete;

    int height() const { return m_height; }
    int64_t rowBytes() const { return m_rowBytes; }
    bool isEmpty() const { return !m_bytes; }
    const uchar* row(int y) const { return m_bytes + y * m_rowBytes; }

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
    bool reserve(int64_t bytes);

    int64_t m_byteLimit;
    uchar* m_bytes = nullptr;
    // Bytes mapped at m_bytes.
    size_t m_mapped = 0;
    int64_t m_rowBytes = 0;
    int m_height = 0;
};
