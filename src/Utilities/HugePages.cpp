#include "Utilities/HugePages.h"

#include "Utilities/ParallelRanges.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

void adviseHugePages(void* data, size_t bytes)
{
    constexpr uintptr_t hugePageBytes = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + hugePageBytes - 1) & ~(hugePageBytes - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(hugePageBytes - 1);
    if (end > begin) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
}

void populateInParallel(void* data, size_t bytes)
{
    constexpr uintptr_t pageBytes = 4096;
    // Whole huge pages per chunk, so that no two threads fault one of them.
    constexpr uintptr_t chunkBytes = uintptr_t(32) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + pageBytes - 1) & ~(pageBytes - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(pageBytes - 1);
    if (end <= begin) {
        return;
    }
    const uintptr_t firstChunk = begin & ~(chunkBytes - 1);
    const int chunks = int((end - firstChunk + chunkBytes - 1) / chunkBytes);
    parallelRanges(chunks, 1, [&](int first, int last) {
        for (int k = first; k < last; ++k) {
            const uintptr_t from = std::max(begin, firstChunk + uintptr_t(k) * chunkBytes);
            const uintptr_t to = std::min(end, firstChunk + uintptr_t(k + 1) * chunkBytes);
            if (to > from) {
                // Only advice as well: a kernel without it leaves the faults to the writer.
                (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
            }
        }
    });
}

QByteArray byteArrayOnHugePages(qsizetype capacity)
{
    constexpr qsizetype hugePageBytes = qsizetype(2) << 20;
    if (capacity < hugePageBytes) {
        QByteArray bytes;
        bytes.reserve(capacity);
        return bytes;
    }
    // One huge page of room to move the start onto a page boundary, one more
    // so that the page holding the last byte lies wholly inside the block.
    QByteArray bytes(capacity + 2 * hugePageBytes, Qt::Uninitialized);
    const auto start = reinterpret_cast<uintptr_t>(bytes.data());
    const auto skip = qsizetype(((start + hugePageBytes - 1) & ~uintptr_t(hugePageBytes - 1)) - start);
    adviseHugePages(bytes.data(), size_t(bytes.size()));
    // Removing from the front of an unshared array moves its start, not its bytes.
    bytes.remove(0, skip);
    bytes.resize(0);
    return bytes;
}
