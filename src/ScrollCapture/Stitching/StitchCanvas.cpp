/*
 * Collects image rows in one anonymous memory mapping that grows as rows are appended and is
 * finally handed to a QImage without copying. Each copy first checks its arguments, then grows the
 * mapping if needed, and changes the row layout and height last, so a refused copy leaves the
 * content as it was. The mapping belongs to the canvas until the image takes it over; from then on
 * the image's cleanup function unmaps it.
 */
#include "ScrollCapture/Stitching/StitchCanvas.h"

#include "Utilities/HugePages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t hugePageBytes = size_t(2) << 20;

// Rounds up to whole 2 MiB units: 3 MiB becomes 4 MiB, and an exact multiple stays as it is.
size_t roundedToHugePages(int64_t bytes)
{
    return (size_t(bytes) + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
}

// What an image made of the rows needs to unmap them.
struct Mapping {
    void* address = nullptr;
    size_t length = 0;
};

// QImage calls this with the Mapping given at construction. The length must be the one still
// mapped at that time, or part of the rows would stay mapped.
void releaseMapping(void* info)
{
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->address, mapping->length);
    delete mapping;
}

} // namespace

StitchCanvas::StitchCanvas(int64_t byteLimit)
    : m_byteLimit(byteLimit)
{
}

StitchCanvas::~StitchCanvas()
{
    clear();
}

bool StitchCanvas::fits(int64_t rows, int64_t rowBytes) const
{
    int64_t bytes = 0;
    // The multiplication is checked before its result is compared, so a product too large for 64
    // bits counts as not fitting.
    return rows >= 0 && rowBytes >= 0 && !__builtin_mul_overflow(rows, rowBytes, &bytes) && bytes <= m_byteLimit;
}

bool StitchCanvas::reserve(int64_t bytes)
{
    const size_t length = roundedToHugePages(bytes);
    // The rows may move to another address here, so pointers from row() must not be kept across a
    // copy that grows the canvas. If the call fails the old mapping stays valid, which is why the
    // members are set only afterwards.
    void* address = m_bytes ? mremap(m_bytes, m_mapped, length, MREMAP_MAYMOVE)
                            : mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) {
        return false;
    }
    adviseHugePages(address, length);
    m_bytes = static_cast<uchar*>(address);
    m_mapped = length;
    return true;
}

bool StitchCanvas::copyRows(const QImage& frame, int64_t rowBytes, int sourceRow, int destinationRow, int newHeight)
{
    const int count = frame.height() - sourceRow;
    // The copied rows must end exactly at newHeight, and the height may not shrink. Existing rows
    // may be overwritten: with 100 rows held, 30 rows placed at 90 need a newHeight of 120.
    if (frame.isNull() || rowBytes < 1 || sourceRow < 0 || count <= 0 || destinationRow < 0 || newHeight < m_height
        || int64_t(destinationRow) + count != newHeight || frame.bytesPerLine() < rowBytes
        || (m_bytes && rowBytes != m_rowBytes) || !fits(newHeight, rowBytes)) {
        return false;
    }
    const int64_t needed = int64_t(newHeight) * rowBytes;
    if (!m_bytes || int64_t(m_mapped) < needed) {
        int64_t doubled = 0;
        if (__builtin_mul_overflow(int64_t(m_mapped), int64_t(2), &doubled)) {
            doubled = needed;
        }
        // Growing keeps every row above the destination in place.
        if (!reserve(std::max(needed, std::min(doubled, m_byteLimit)))) {
            return false;
        }
    }
    m_rowBytes = rowBytes;
    uchar* target = m_bytes + int64_t(destinationRow) * rowBytes;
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
    // Give back what the doubling reserved beyond the last row; shrinking
    // never moves the rows.
    const size_t used = roundedToHugePages(int64_t(m_height) * m_rowBytes);
    if (used < m_mapped && mremap(m_bytes, m_mapped, used, 0) != MAP_FAILED) {
        m_mapped = used;
    }
    auto* mapping = new Mapping { m_bytes, m_mapped };
    QImage image(m_bytes, width, m_height, static_cast<qsizetype>(m_rowBytes), format, releaseMapping, mapping);
    // Without an image nobody would call releaseMapping, so only the record is freed and the
    // canvas keeps its rows.
    if (image.isNull()) {
        delete mapping;
        return image;
    }
    // The image unmaps the rows when its last copy goes.
    m_bytes = nullptr;
    // The mapping is forgotten before clear() runs, which would otherwise unmap the rows under the
    // new image.
    m_mapped = 0;
    clear();
    return image;
}

void StitchCanvas::clear()
{
    if (m_bytes) {
        munmap(m_bytes, m_mapped);
    }
    m_bytes = nullptr;
    m_mapped = 0;
    m_rowBytes = 0;
    m_height = 0;
}
