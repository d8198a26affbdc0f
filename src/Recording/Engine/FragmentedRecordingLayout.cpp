/*
 * Walks the top-level boxes of a recording from the start and finds how much of it is usable.
 * boxAt() checks one header, and read() moves from box to box, advancing the usable end only where
 * the file could be cut without splitting a fragment. The first box that is unreadable or out of
 * order stops the walk, and what was counted up to there stands.
 */
#include "Recording/Engine/FragmentedRecordingLayout.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kBoxHeaderBytes = 8;
constexpr qint64 kLargeBoxHeaderBytes = 16;

struct Box {
    qint64 bytes = 0;
    char type[4] {};

    // The type has no terminating NUL, so exactly four bytes are compared; `name` must have at
    // least four.
    bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

// The box at `offset`, when its header can be read and its size lies within
// the file.
std::optional<Box> boxAt(int fd, qint64 offset, qint64 fileBytes)
{
    std::array<uchar, kLargeBoxHeaderBytes> header {};
    const qint64 available = std::min<qint64>(kLargeBoxHeaderBytes, fileBytes - offset);
    // pread() leaves the descriptor's file position alone. A short read counts as no box.
    if (available < kBoxHeaderBytes || ::pread(fd, header.data(), size_t(available), offset) != available) {
        return std::nullopt;
    }
    Box box;
    std::memcpy(box.type, header.data() + 4, 4);
    box.bytes = qFromBigEndian<quint32>(header.data());
    if (box.bytes == 1) {
        // A 64-bit size follows the type.
        if (available < kLargeBoxHeaderBytes) {
            return std::nullopt;
        }
        const quint64 large = qFromBigEndian<quint64>(header.data() + 8);
        // Compared while still unsigned: a size above the qint64 range would turn negative in the
        // cast.
        if (large > quint64(fileBytes)) {
            return std::nullopt;
        }
        box.bytes = qint64(large);
        if (box.bytes < kLargeBoxHeaderBytes) {
            return std::nullopt;
        }
    } else if (box.bytes < kBoxHeaderBytes) {
        // 0 would run to the end of the file, which the writer never leaves.
        return std::nullopt;
    }
    // Subtracting avoids the overflow that offset + bytes could run into.
    if (box.bytes > fileBytes - offset) {
        return std::nullopt;
    }
    return box;
}

} // namespace

FragmentedRecordingLayout FragmentedRecordingLayout::read(int fd)
{
    FragmentedRecordingLayout layout;
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        return layout;
    }
    layout.fileBytes = st.st_size;
    bool sawFileType = false;
    bool sawMovie = false;
    bool fragmentOpen = false;
    qint64 usable = 0;
    for (qint64 offset = 0; offset < layout.fileBytes;) {
        const std::optional<Box> box = boxAt(fd, offset, layout.fileBytes);
        if (!box || (!sawFileType && !box->is("ftyp"))) {
            break;
        }
        const qint64 end = offset + box->bytes;
        if (box->is("ftyp")) {
            if (sawFileType) {
                break;
            }
            sawFileType = true;
            usable = end;
        } else if (box->is("moof")) {
            // A "moof" needs the movie header before it and no other fragment still waiting for
            // its "mdat". `usable` stays put until that "mdat" is complete: with a header of 624
            // bytes, a "moof" of 200 and a torn "mdat", the result is 624, not 824.
            if (!sawMovie || fragmentOpen) {
                break;
            }
            fragmentOpen = true;
        } else if (box->is("mdat")) {
            if (!fragmentOpen) {
                break;
            }
            fragmentOpen = false;
            ++layout.wholeFragments;
            usable = end;
        } else {
            if (fragmentOpen) {
                break;
            }
            sawMovie = sawMovie || box->is("moov");
            usable = end;
        }
        offset = end;
    }
    layout.hasHeader = sawFileType && sawMovie;
    // Without both header boxes nothing can be played, so the whole file counts as unusable.
    layout.usableBytes = layout.hasHeader ? usable : 0;
    return layout;
}
