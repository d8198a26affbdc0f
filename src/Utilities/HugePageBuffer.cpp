/*
 * Allocates a block aligned to 2 MiB and rounded up to whole 2 MiB pages, while size() keeps
 * reporting the bytes asked for. A size of zero allocates nothing and leaves data() null.
 */
#include "Utilities/HugePageBuffer.h"

#include "Utilities/HugePages.h"

#include <new>

HugePageBuffer::HugePageBuffer(size_t bytes)
{
    if (bytes == 0) {
        return;
    }
    constexpr size_t hugePageBytes = size_t(2) << 20;
    if (bytes > SIZE_MAX - hugePageBytes) {
        throw std::bad_alloc();
    }
    // 3 MiB becomes 4 MiB; the check above keeps this sum from wrapping around.
    const size_t rounded = (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
    void* memory = nullptr;
    if (posix_memalign(&memory, hugePageBytes, rounded) != 0) {
        throw std::bad_alloc();
    }
    adviseHugePages(memory, rounded);
    data_.reset(static_cast<uint8_t*>(memory));
    size_ = bytes;
}
