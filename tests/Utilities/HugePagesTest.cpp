/*
 * Checks memory that starts on a 2 MiB boundary, both as a byte array filled by appending and as a
 * buffer that can be moved.
 */
#include "Utilities/HugePageBuffer.h"
#include "Utilities/HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr qsizetype hugePageBytes = qsizetype(2) << 20;

bool onHugePageBoundary(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % uintptr_t(hugePageBytes) == 0;
}

} // namespace

// Large arrays start on a huge page, and filling them to the asked capacity
// neither moves nor copies them.
TEST(HugePages, ByteArraysTakeTheirCapacityWithoutMoving)
{
    // The sizes lie on both sides of one huge page; only from a full page on is the aligned start
    // required.
    for (const qsizetype capacity :
        { qsizetype(0), qsizetype(100), hugePageBytes - 1, hugePageBytes, 5 * hugePageBytes + 3 }) {
        QByteArray bytes = byteArrayOnHugePages(capacity);
        EXPECT_TRUE(bytes.isEmpty());
        const char* start = bytes.constData();
        if (capacity >= hugePageBytes) {
            EXPECT_TRUE(onHugePageBoundary(start)) << capacity;
        }
        const QByteArray piece(4096, 'x');
        while (bytes.size() + piece.size() <= capacity) {
            bytes.append(piece);
        }
        // Fills what whole pieces leave over: a capacity of 100 takes no piece and 100 times y,
        // five pages plus 3 take 2560 pieces and 3 times y.
        bytes.append(capacity - bytes.size(), 'y');
        ASSERT_EQ(bytes.size(), capacity);
        // An empty array has no last element, so back() must not be called for capacity 0.
        if (capacity > 0) {
            EXPECT_EQ(bytes.constData(), start) << capacity;
            EXPECT_EQ(bytes.back(), capacity % 4096 == 0 ? 'x' : 'y');
        }
    }
}

TEST(HugePages, BuffersAreWholeHugePagesOfTheAskedSize)
{
    const HugePageBuffer none(0);
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.size(), 0u);
    for (const size_t size : { size_t(1), size_t(hugePageBytes) + 1 }) {
        HugePageBuffer buffer(size);
        ASSERT_NE(buffer.data(), nullptr);
        EXPECT_EQ(buffer.size(), size);
        EXPECT_TRUE(onHugePageBoundary(buffer.data()));
        // Writing the last byte shows that the memory reaches the full size, and reading it after
        // the move shows that the contents went along.
        buffer.data()[size - 1] = 7;
        const HugePageBuffer moved = std::move(buffer);
        EXPECT_EQ(moved.data()[size - 1], 7);
    }
}
