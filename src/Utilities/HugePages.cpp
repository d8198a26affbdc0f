#include "Utilities/HugePages.h"

#include <sys/mman.h>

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
