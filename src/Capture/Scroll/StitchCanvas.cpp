/*
 * Collects rows of successive frames in one zero-filled heap block and finally hands that block to
 * a QImage without copying the rows. copyRows checks everything first, grows the block if needed,
 * then writes the frame's lower rows at their place; take trims the block and passes on its
 * ownership. The row length is set by the first copy and holds until the canvas is cleared.
 */
#include "Capture/Scroll/StitchCanvas.h"

#include <algorithm>
#include <cstring>

namespace {

void releaseRows(void* bytes)
{
    std::free(bytes);
}

} // namespace

StitchCanvas::StitchCanvas(int64_t byteLimit)
    : m_byteLimit(byteLimit)
{
}

bool StitchCanvas::fits(int64_t rows, int64_t rowBytes) const
{
    int64_t bytes = 0;
    return rows >= 0 && rowBytes >= 0 && !__builtin_mul_overflow(rows, rowBytes, &bytes) && bytes <= m_byteLimit;
}

bool StitchCanvas::copyRows(const QImage& frame, int64_t rowBytes, int sourceRow, int destinationRow, int newHeight)
{
    const int count = frame.height() - sourceRow;
    // The copied rows must end exactly at the new bottom: a 100-row frame from source row 60 has
    // 40 rows, so destination row 200 requires a new height of 240.
    if (frame.isNull() || rowBytes < 1 || sourceRow < 0 || count <= 0 || destinationRow < 0 || newHeight < m_height
        || int64_t(destinationRow) + count != newHeight || frame.bytesPerLine() < rowBytes
        || (m_bytes && rowBytes != m_rowBytes) || !fits(newHeight, rowBytes)) {
        return false;
    }
    const int64_t needed = int64_t(newHeight) * rowBytes;
    if (!m_bytes || m_capacity < needed) {
        int64_t doubled = 0;
        if (__builtin_mul_overflow(m_capacity, int64_t(2), &doubled)) {
            doubled = needed;
        }
        // Doubling stops at the limit but never falls below the need, which fits has already
        // bounded. With a capacity of 600, a limit of 1000 and a need of 700, the block becomes
        // 1000 bytes.
        const int64_t capacity = std::max(needed, std::min(doubled, m_byteLimit));
        std::unique_ptr<uchar, Free> grown(static_cast<uchar*>(std::calloc(static_cast<size_t>(capacity), 1)));
        if (!grown) {
            return false;
        }
        if (m_bytes) {
            std::memcpy(grown.get(), m_bytes.get(), static_cast<size_t>(int64_t(destinationRow) * rowBytes));
        }
        m_bytes = std::move(grown);
        m_capacity = capacity;
    }
    m_rowBytes = rowBytes;
    uchar* target = m_bytes.get() + int64_t(destinationRow) * rowBytes;
    // With equal strides the rows lie back to back and one copy does; otherwise the padding at
    // each row's end has to be skipped.
    if (frame.bytesPerLine() == rowBytes) {
        std::memcpy(target, frame.constScanLine(sourceRow), static_cast<size_t>(int64_t(count) * rowBytes));
    } else {
        for (int i = 0; i < count; ++i) {
            std::memcpy(target + int64_t(i) * rowBytes, frame.constScanLine(sourceRow + i), size_t(rowBytes));
        }
    }
    m_height = newHeight;
    return true;
}

QImage StitchCanvas::take(int width, QImage::Format format)
{
    if (!m_bytes || m_height <= 0) {
        return QImage();
    }
    // Give back what the doubling reserved beyond the last row.
    const int64_t used = int64_t(m_height) * m_rowBytes;
    if (used < m_capacity) {
        // When realloc fails the old block stays valid and is used untrimmed. When it succeeds the
        // old pointer is already dead, so it is released rather than reset, which would free it
        // twice.
        if (void* shrunk = std::realloc(m_bytes.get(), static_cast<size_t>(used))) {
            (void)m_bytes.release();
            m_bytes.reset(static_cast<uchar*>(shrunk));
        }
    }
    uchar* bytes = m_bytes.get();
    QImage image(bytes, width, m_height, static_cast<qsizetype>(m_rowBytes), format, releaseRows, bytes);
    // A null image has not taken the rows over, so the canvas keeps them and its sizes.
    if (image.isNull()) {
        return image;
    }
    // The image frees the rows when its last copy goes.
    (void)m_bytes.release();
    clear();
    return image;
}

void StitchCanvas::clear()
{
    m_bytes.reset();
    m_capacity = 0;
    m_rowBytes = 0;
    m_height = 0;
}
