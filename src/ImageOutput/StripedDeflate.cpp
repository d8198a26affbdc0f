#include "ImageOutput/StripedDeflate.h"

#include "ImageOutput/ImageOutputEncodingError.h"
#include "Utilities/HugePageBuffer.h"
#include "Utilities/ParallelRanges.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

namespace {

// zlib counts in uInt; larger inputs and outputs go through in pieces.
constexpr size_t maxPiece = size_t(1) << 30;
constexpr size_t headerBytes = 2;
constexpr size_t trailerBytes = 4;
// More than deflateInit2 asks for at memLevel 8 with a 32 KiB window.
constexpr size_t zlibStateBytes = size_t(512) << 10;

// The most one strip of `bytes` can deflate to, sync flush included.
size_t stripBound(size_t bytes)
{
    size_t bound = 64;
    for (size_t left = bytes; left > 0;) {
        const size_t piece = std::min(left, maxPiece);
        bound += deflateBound(Z_NULL, uLong(piece));
        left -= piece;
    }
    return bound;
}

struct Strip {
    std::span<uint8_t> piece;
    uLong adler = 1;
    size_t length = 0;
    std::exception_ptr error;
};

// What a worker keeps from one strip to the next: the deflate state, the rows
// and the compressed strip, all in one block of huge pages, since fresh
// 4 KiB pages cost more than the work on some machines.
class Scratch {
public:
    Scratch(StripedDeflate::Settings settings, size_t rowsBytes, size_t outBytes)
        : block_(zlibStateBytes + rowsBytes + outBytes)
        , rowsBytes_(rowsBytes)
    {
        stream_.zalloc = &Scratch::allocate;
        stream_.zfree = [](voidpf, voidpf) {};
        stream_.opaque = this;
        if (deflateInit2(&stream_, settings.level, Z_DEFLATED, -15, 8, settings.strategy) != Z_OK) {
            throw ImageOutputEncodingError::encoderUnavailable();
        }
    }
    ~Scratch() { deflateEnd(&stream_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    uint8_t* rows() const { return block_.data() + zlibStateBytes; }
    std::span<uint8_t> out() const { return { rows() + rowsBytes_, block_.size() - zlibStateBytes - rowsBytes_ }; }

    // A raw deflate stream ready for a new strip.
    z_stream& freshStream()
    {
        if (deflateReset(&stream_) != Z_OK) {
            throw ImageOutputEncodingError::encodingFailed();
        }
        return stream_;
    }

private:
    // zlib's few allocations come from the front of the block; they all
    // live as long as the stream, so nothing is ever given back.
    static voidpf allocate(voidpf opaque, uInt items, uInt size)
    {
        auto* self = static_cast<Scratch*>(opaque);
        const size_t bytes = (size_t(items) * size + 63) & ~size_t(63);
        if (bytes > zlibStateBytes - self->zlibUsed_) {
            return Z_NULL;
        }
        void* at = self->block_.data() + self->zlibUsed_;
        self->zlibUsed_ += bytes;
        return at;
    }

    HugePageBuffer block_;
    size_t rowsBytes_;
    size_t zlibUsed_ = 0;
    z_stream stream_ {};
};

class ScratchShelf {
public:
    ScratchShelf(StripedDeflate::Settings settings, size_t rowsBytes, size_t outBytes)
        : settings_(settings)
        , rowsBytes_(rowsBytes)
        , outBytes_(outBytes)
    {
    }

    std::unique_ptr<Scratch> take()
    {
        {
            std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                std::unique_ptr<Scratch> scratch = std::move(free_.back());
                free_.pop_back();
                return scratch;
            }
        }
        return std::make_unique<Scratch>(settings_, rowsBytes_, outBytes_);
    }

    void give(std::unique_ptr<Scratch> scratch)
    {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(scratch));
    }

private:
    StripedDeflate::Settings settings_;
    size_t rowsBytes_;
    size_t outBytes_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Scratch>> free_;
};

// The finished strips, packed one after another as they come.
class Packing {
public:
    explicit Packing(size_t capacity)
        : storage(capacity)
    {
    }

    // Room for `bytes`; the caller fills it.
    uint8_t* take(size_t bytes)
    {
        const size_t at = used_.fetch_add(bytes);
        if (at > storage.size() || bytes > storage.size() - at) {
            throw ImageOutputEncodingError::encodingFailed();
        }
        return storage.data() + at;
    }

    HugePageBuffer storage;

private:
    std::atomic<size_t> used_ { 0 };
};

// Deflates one strip into the scratch; returns the compressed length.
size_t deflateStrip(int first, int last, bool isLast, size_t rowBytes, const StripedDeflate::RowWriter& rows,
    Scratch& scratch, Strip& strip)
{
    // The rows just before the strip are its dictionary.
    const size_t windowRows = (StripedDeflate::windowBytes + rowBytes - 1) / rowBytes;
    const int lead = int(std::min<size_t>(size_t(first), windowRows));
    const size_t leadBytes = size_t(lead) * rowBytes;
    const size_t dataBytes = size_t(last - first) * rowBytes;
    rows(first - lead, last, scratch.rows());
    const uint8_t* data = scratch.rows() + leadBytes;
    strip.adler = adler32_z(1, data, dataBytes);
    strip.length = dataBytes;

    z_stream& zs = scratch.freshStream();
    if (leadBytes > 0) {
        const size_t dictionary = std::min(StripedDeflate::windowBytes, leadBytes);
        if (deflateSetDictionary(&zs, data - dictionary, uInt(dictionary)) != Z_OK) {
            throw ImageOutputEncodingError::encodingFailed();
        }
    }

    // A strip that is not the last ends with an empty stored block, which
    // leaves the stream open and on a byte boundary for the next strip.
    const int finalFlush = isLast ? Z_FINISH : Z_SYNC_FLUSH;
    const std::span<uint8_t> out = scratch.out();
    const uint8_t* in = data;
    size_t remaining = dataBytes;
    size_t produced = 0;
    zs.avail_in = 0;
    for (;;) {
        if (zs.avail_in == 0 && remaining > 0) {
            const size_t piece = std::min(remaining, maxPiece);
            zs.next_in = const_cast<Bytef*>(in);
            zs.avail_in = uInt(piece);
            in += piece;
            remaining -= piece;
        }
        if (produced == out.size()) {
            // Beyond zlib's own bound: not a stream this writer can trust.
            throw ImageOutputEncodingError::encodingFailed();
        }
        zs.next_out = out.data() + produced;
        zs.avail_out = uInt(std::min(out.size() - produced, maxPiece));
        const uInt room = zs.avail_out;
        const bool flushing = remaining == 0;
        const int status = ::deflate(&zs, flushing ? finalFlush : Z_NO_FLUSH);
        produced += room - zs.avail_out;
        if (status == Z_STREAM_ERROR || (status == Z_BUF_ERROR && zs.avail_out > 0)) {
            throw ImageOutputEncodingError::encodingFailed();
        }
        if (!flushing || zs.avail_out == 0) {
            continue;
        }
        if (isLast ? status == Z_STREAM_END : zs.avail_in == 0) {
            break;
        }
    }
    return produced;
}

void putBigEndian32(uint32_t value, uint8_t* to)
{
    to[0] = uint8_t(value >> 24);
    to[1] = uint8_t(value >> 16);
    to[2] = uint8_t(value >> 8);
    to[3] = uint8_t(value);
}

} // namespace

namespace StripedDeflate {

int rowsPerStrip(size_t rowBytes)
{
    return int(std::max<size_t>(1, (stripBytes + rowBytes - 1) / std::max<size_t>(1, rowBytes)));
}

Stream zlibStream(int rowCount, size_t rowBytes, const RowWriter& rows, Settings settings)
{
    if (rowCount < 1 || rowBytes < 1) {
        throw ImageOutputEncodingError::encodingFailed();
    }
    const int perStrip = rowsPerStrip(rowBytes);
    const int stripCount = int((int64_t(rowCount) + perStrip - 1) / perStrip);
    const size_t windowRows = (windowBytes + rowBytes - 1) / rowBytes;
    const size_t stripRows = size_t(std::min(perStrip, rowCount));
    const size_t fullStripBound = stripBound(stripRows * rowBytes);
    const size_t lastStripRows = size_t(rowCount) - size_t(stripCount - 1) * size_t(perStrip);
    Packing packing(
        size_t(stripCount - 1) * fullStripBound + stripBound(lastStripRows * rowBytes) + headerBytes + trailerBytes);
    ScratchShelf shelf(settings, (std::min(windowRows, size_t(rowCount)) + stripRows) * rowBytes, fullStripBound);
    std::vector<Strip> strips(static_cast<size_t>(stripCount));
    parallelRanges(stripCount, 1, [&](int begin, int end) {
        for (int k = begin; k < end; ++k) {
            Strip& strip = strips[size_t(k)];
            try {
                std::unique_ptr<Scratch> scratch = shelf.take();
                const int first = k * perStrip;
                const int last = int(std::min<int64_t>(rowCount, int64_t(first) + perStrip));
                const bool isFirst = k == 0;
                const bool isLast = k + 1 == stripCount;
                const size_t produced = deflateStrip(first, last, isLast, rowBytes, rows, *scratch, strip);
                const size_t pieceBytes = produced + (isFirst ? headerBytes : 0) + (isLast ? trailerBytes : 0);
                uint8_t* piece = packing.take(pieceBytes);
                std::memcpy(piece + (isFirst ? headerBytes : 0), scratch->out().data(), produced);
                strip.piece = std::span<uint8_t>(piece, pieceBytes);
                shelf.give(std::move(scratch));
            } catch (...) {
                // Helpers must not throw; the caller rethrows below.
                strip.error = std::current_exception();
            }
        }
    });
    uLong adler = 1;
    for (size_t k = 0; k < strips.size(); ++k) {
        if (strips[k].error) {
            std::rethrow_exception(strips[k].error);
        }
        adler = k == 0 ? strips[k].adler : adler32_combine(adler, strips[k].adler, z_off_t(strips[k].length));
    }
    // CMF: deflate with a 32 KiB window; FLG: the level hint zlib itself
    // would write, and the check bits.
    const int levelHint = settings.level < 2 || settings.strategy >= Z_HUFFMAN_ONLY ? 0
        : settings.level < 6                                                        ? 1
        : settings.level == 6                                                       ? 2
                                                                                    : 3;
    unsigned header = (0x78u << 8) | unsigned(levelHint << 6);
    header += 31 - header % 31;
    const std::span<uint8_t> firstPiece = strips.front().piece;
    firstPiece[0] = uint8_t(header >> 8);
    firstPiece[1] = uint8_t(header);
    const std::span<uint8_t> lastPiece = strips.back().piece;
    putBigEndian32(uint32_t(adler), lastPiece.data() + lastPiece.size() - trailerBytes);

    Stream stream;
    stream.storage = std::move(packing.storage);
    for (const Strip& strip : strips) {
        stream.pieces.emplace_back(strip.piece);
    }
    return stream;
}

} // namespace StripedDeflate
