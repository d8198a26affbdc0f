#include "ImageOutput/StripedDeflate.h"

#include "ImageOutput/ImageOutputEncodingError.h"
#include "Utilities/ParallelRanges.h"

#include <zlib.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>

namespace {

using CompressedPng::ByteBuffer;

// zlib counts in uInt; larger inputs and outputs go through in pieces.
constexpr size_t maxPiece = size_t(1) << 30;

struct Strip {
    ByteBuffer compressed;
    uLong adler = 1;
    size_t length = 0;
    std::exception_ptr error;
};

// What a worker keeps from one strip to the next: the deflate state and the
// row buffer are large, and fresh pages cost more than warm ones.
class Scratch {
public:
    explicit Scratch(StripedDeflate::Settings settings)
    {
        if (deflateInit2(&stream_, settings.level, Z_DEFLATED, -15, 8, settings.strategy) != Z_OK) {
            throw ImageOutputEncodingError::encoderUnavailable();
        }
    }
    ~Scratch() { deflateEnd(&stream_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // A raw deflate stream ready for a new strip.
    z_stream& freshStream()
    {
        if (deflateReset(&stream_) != Z_OK) {
            throw ImageOutputEncodingError::encodingFailed();
        }
        return stream_;
    }

    ByteBuffer rows;

private:
    z_stream stream_ {};
};

class ScratchShelf {
public:
    explicit ScratchShelf(StripedDeflate::Settings settings)
        : settings_(settings)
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
        return std::make_unique<Scratch>(settings_);
    }

    void give(std::unique_ptr<Scratch> scratch)
    {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(scratch));
    }

private:
    StripedDeflate::Settings settings_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Scratch>> free_;
};

void deflateStrip(int first, int last, bool isLast, size_t rowBytes, const StripedDeflate::RowWriter& rows,
    Scratch& scratch, Strip& strip)
{
    // The rows just before the strip are its dictionary.
    const size_t windowRows = (StripedDeflate::windowBytes + rowBytes - 1) / rowBytes;
    const int lead = int(std::min<size_t>(size_t(first), windowRows));
    const size_t leadBytes = size_t(lead) * rowBytes;
    const size_t dataBytes = size_t(last - first) * rowBytes;
    scratch.rows.resize(leadBytes + dataBytes);
    rows(first - lead, last, scratch.rows.data());
    const uint8_t* data = scratch.rows.data() + leadBytes;
    strip.adler = adler32_z(1, data, dataBytes);
    strip.length = dataBytes;

    z_stream& zs = scratch.freshStream();
    if (leadBytes > 0) {
        const size_t dictionary = std::min(StripedDeflate::windowBytes, leadBytes);
        if (deflateSetDictionary(&zs, data - dictionary, uInt(dictionary)) != Z_OK) {
            throw ImageOutputEncodingError::encodingFailed();
        }
    }

    // Untouched pages of the bound cost nothing, so the strip is deflated
    // straight into the buffer it is kept in.
    ByteBuffer& out = strip.compressed;
    out.resize(deflateBound(&zs, uLong(std::min(dataBytes, maxPiece))) + 64);
    // A strip that is not the last ends with an empty stored block, which
    // leaves the stream open and on a byte boundary for the next strip.
    const int finalFlush = isLast ? Z_FINISH : Z_SYNC_FLUSH;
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
            out.resize(out.size() * 2);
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
    out.resize(produced);
}

void appendBigEndian32(uint32_t value, ByteBuffer& out)
{
    const uint8_t bytes[4] = { uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value) };
    out.insert(out.end(), bytes, bytes + 4);
}

} // namespace

namespace StripedDeflate {

int rowsPerStrip(size_t rowBytes)
{
    return int(std::max<size_t>(1, (stripBytes + rowBytes - 1) / std::max<size_t>(1, rowBytes)));
}

std::vector<ByteBuffer> zlibStream(int rowCount, size_t rowBytes, const RowWriter& rows, Settings settings)
{
    if (rowCount < 1 || rowBytes < 1) {
        throw ImageOutputEncodingError::encodingFailed();
    }
    const int perStrip = rowsPerStrip(rowBytes);
    const int stripCount = int((int64_t(rowCount) + perStrip - 1) / perStrip);
    std::vector<Strip> strips(static_cast<size_t>(stripCount));
    ScratchShelf shelf(settings);
    parallelRanges(stripCount, 1, [&](int begin, int end) {
        for (int k = begin; k < end; ++k) {
            Strip& strip = strips[size_t(k)];
            try {
                std::unique_ptr<Scratch> scratch = shelf.take();
                const int first = k * perStrip;
                const int last = int(std::min<int64_t>(rowCount, int64_t(first) + perStrip));
                deflateStrip(first, last, k + 1 == stripCount, rowBytes, rows, *scratch, strip);
                shelf.give(std::move(scratch));
            } catch (...) {
                // Helpers must not throw; the caller rethrows below.
                strip.error = std::current_exception();
            }
        }
    });
    std::vector<ByteBuffer> pieces;
    pieces.reserve(strips.size());
    uLong adler = 1;
    for (size_t k = 0; k < strips.size(); ++k) {
        if (strips[k].error) {
            std::rethrow_exception(strips[k].error);
        }
        adler = k == 0 ? strips[k].adler : adler32_combine(adler, strips[k].adler, z_off_t(strips[k].length));
        pieces.push_back(std::move(strips[k].compressed));
    }
    // CMF: deflate with a 32 KiB window; FLG: the level hint zlib itself
    // would write, and the check bits.
    const int levelHint = settings.level < 2 || settings.strategy >= Z_HUFFMAN_ONLY ? 0
        : settings.level < 6                                                        ? 1
        : settings.level == 6                                                       ? 2
                                                                                    : 3;
    unsigned header = (0x78u << 8) | unsigned(levelHint << 6);
    header += 31 - header % 31;
    const uint8_t headerBytes[2] = { uint8_t(header >> 8), uint8_t(header) };
    pieces.front().insert(pieces.front().begin(), headerBytes, headerBytes + 2);
    appendBigEndian32(uint32_t(adler), pieces.back());
    return pieces;
}

} // namespace StripedDeflate
