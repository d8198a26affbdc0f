/*
 * Checks that rows compressed strip by strip join into one valid zlib stream. Each parameterised
 * case generates its rows, hands them over through a callback that copies a range of rows, then
 * joins the returned pieces in order and lets zlib unpack them for comparison. Separate tests pin
 * the strip size, the passing on of an exception from the callback, and the error for an input
 * without rows.
 */
#include "ImageOutput/ImageOutputEncodingError.h"
#include "ImageOutput/StripedDeflate.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

enum class Content { zeros, noise, text, mixed };

struct StreamCase {
    const char* name;
    int rowCount;
    size_t rowBytes;
    Content content;
};

std::vector<uint8_t> makeRows(const StreamCase& c)
{
    // The elements start at zero, so the zeros case below has nothing to write.
    std::vector<uint8_t> rows(size_t(c.rowCount) * c.rowBytes);
    uint32_t seed = 5;
    for (size_t i = 0; i < rows.size(); ++i) {
        switch (c.content) {
        case Content::zeros:
            break;
        case Content::noise:
            rows[i] = uint8_t(TestImages::nextRandom(seed));
            break;
        // Each letter is held for 7 bytes; with the i % 3 added, the pattern repeats every 924
        // bytes, well within deflate's 32 KiB window.
        case Content::text:
            // Repeats that reach back further than a strip boundary.
            rows[i] = uint8_t("the quick brown fox jumps over the lazy dog "[(i / 7) % 44] + (i % 3));
            break;
        case Content::mixed:
            // Stretches of noise between text, so that every strip ends at
            // another bit of its last byte.
            rows[i] = (i / 4099) % 5 == 0 ? uint8_t(TestImages::nextRandom(seed))
                                          : uint8_t("lorem ipsum dolor sit amet "[(i / 3) % 27]);
            break;
        }
    }
    return rows;
}

// The callback refers to `rows` without copying them, so they must outlive it. Its range is half
// open: with 10-byte rows, first 2 and last 5 copy bytes 20 to 49.
StripedDeflate::RowWriter writerOf(const std::vector<uint8_t>& rows, size_t rowBytes)
{
    return [&rows, rowBytes](int first, int last, uint8_t* to) {
        std::copy(rows.begin() + std::ptrdiff_t(size_t(first) * rowBytes),
            rows.begin() + std::ptrdiff_t(size_t(last) * rowBytes), to);
    };
}

// zlib's own inflate checks the header and the Adler-32 trailer.
std::vector<uint8_t> inflate(const std::vector<std::span<const uint8_t>>& pieces, size_t expected)
{
    std::vector<uint8_t> stream;
    for (const std::span<const uint8_t> piece : pieces) {
        stream.insert(stream.end(), piece.begin(), piece.end());
    }
    // One spare byte lets a stream that unpacks to one byte too many succeed with the wrong
    // length, which the caller's comparison then shows. On an error the result is empty.
    std::vector<uint8_t> out(expected + 1);
    uLongf length = uLongf(out.size());
    const int status = uncompress(out.data(), &length, stream.data(), uLong(stream.size()));
    EXPECT_EQ(status, Z_OK);
    out.resize(status == Z_OK ? length : 0);
    return out;
}

// Test names instead of the bytes of the case.
void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class StripedStreams : public ::testing::TestWithParam<StreamCase> { };

} // namespace

TEST_P(StripedStreams, InflateToTheRows)
{
    const StreamCase& c = GetParam();
    const std::vector<uint8_t> rows = makeRows(c);
    const StripedDeflate::Stream stream
        = StripedDeflate::zlibStream(c.rowCount, c.rowBytes, writerOf(rows, c.rowBytes), { 6, Z_FILTERED });
    const std::vector<std::span<const uint8_t>>& pieces = stream.pieces;
    const int perStrip = StripedDeflate::rowsPerStrip(c.rowBytes);
    // Rounded up, since a short last strip is a piece too: 3000 rows of 1201 bytes at 874 rows a
    // strip make 4 pieces.
    EXPECT_EQ(pieces.size(), size_t((c.rowCount + perStrip - 1) / perStrip));
    ASSERT_GE(pieces.front().size(), 2u);
    // The two-byte zlib header: deflate with a 32 KiB window, then the flags zlib writes for level
    // 6. Only the first piece carries it.
    EXPECT_EQ(pieces.front()[0], 0x78);
    EXPECT_EQ(pieces.front()[1], 0x9C);
    EXPECT_EQ(inflate(pieces, rows.size()), rows);
}

// The shapes sit around the strip boundary: less than one strip, one row larger than a strip, many
// rows to a strip, and a last strip of a single row (210 rows of 5000 bytes fill a strip, so 421
// rows leave one over).
INSTANTIATE_TEST_SUITE_P(Shapes, StripedStreams,
    ::testing::Values(StreamCase { "oneByte", 1, 1, Content::noise },
        StreamCase { "oneStrip", 100, 1000, Content::text },
        StreamCase { "rowOfThreeMiB", 1, 3u << 20, Content::noise },
        StreamCase { "tinyRowsOverStrips", 700000, 4, Content::text },
        StreamCase { "zerosOverStrips", 50, 100000, Content::zeros },
        StreamCase { "noiseOverStrips", 5, 1000003, Content::noise },
        StreamCase { "textOverStrips", 3000, 1201, Content::text },
        StreamCase { "fortyStripsOfOneRow", 40, (1u << 20) + 7, Content::mixed },
        StreamCase { "lastStripOfOneRow", StripedDeflate::rowsPerStrip(5000) * 2 + 1, 5000, Content::text }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(StripedDeflate, StripsHoldAtLeastAMebibyteOfWholeRows)
{
    EXPECT_EQ(StripedDeflate::rowsPerStrip(1), 1 << 20);
    EXPECT_EQ(StripedDeflate::rowsPerStrip(4), 1 << 18);
    // 1048576 / 1000 is 1048.6, rounded up to whole rows; 1048 rows would fall short of a
    // mebibyte.
    EXPECT_EQ(StripedDeflate::rowsPerStrip(1000), 1049);
    EXPECT_EQ(StripedDeflate::rowsPerStrip(3u << 20), 1);
}

// A failure in any strip, on whichever thread it ran, reaches the caller.
TEST(StripedDeflate, ARowWriterFailureReachesTheCaller)
{
    const size_t rowBytes = 4096;
    const int perStrip = StripedDeflate::rowsPerStrip(rowBytes);
    for (const int failingStrip : { 0, 3, 7 }) {
        const auto writer = [&](int first, int last, uint8_t* to) {
            // True for the one range that holds the failing strip's first row. At 256 rows a
            // strip, strip 3 fails on the call that covers row 768.
            if (first <= failingStrip * perStrip && failingStrip * perStrip < last) {
                throw std::runtime_error("row source failed");
            }
            std::fill(to, to + size_t(last - first) * rowBytes, uint8_t(first));
        };
        EXPECT_THROW(StripedDeflate::zlibStream(perStrip * 8, rowBytes, writer, { 6, Z_FILTERED }), std::runtime_error)
            << "strip " << failingStrip;
    }
}

TEST(StripedDeflate, NoRowsIsAnEncodingFailure)
{
    const auto writer = [](int, int, uint8_t*) {};
    // A return without an exception reaches FAIL, and an exception of another type passes the
    // catch and fails the test as well.
    try {
        StripedDeflate::zlibStream(0, 10, writer, { 6, Z_FILTERED });
        FAIL() << "no error";
    } catch (const ImageOutputEncodingError& error) {
        EXPECT_EQ(error.errorCase(), ImageOutputEncodingError::Case::encodingFailed);
    }
}
