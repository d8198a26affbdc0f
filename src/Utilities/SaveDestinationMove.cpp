/*
 * Moves a file to a free name without replacing anything, also between file systems. moveNewFile
 * loops over two pieces of state: the file to place, at first the source itself, and the candidate
 * name. A taken name changes the candidate through uniqueFile; a file system boundary changes the
 * file to a synced copy made by copyBeside in the target folder. The source is removed only after
 * that copy has its final name.
 */
#include "Utilities/SaveDestination.h"

#include "Utilities/HiddenPartFiles.h"

#include "Platform/FileDescriptorIO.h"
#include "Platform/UniqueFd.h"
#include "Platform/FileNameBytes.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace SaveDestination {

namespace {

// copyBeside names its copies with this kind and removeAbandonedMoves looks for the same one, so
// the two must stay in step.
const QString kMovePartKind = QStringLiteral("move");

// Bounds the retries when other writers keep taking the names we pick.
constexpr int kMaxMoveAttempts = 1100;

[[noreturn]] void throwError(int code, const char* what, const QString& path)
{
    throw std::filesystem::filesystem_error(what, std::filesystem::path(FileNameBytes::encode(path).toStdString()),
        std::error_code(code, std::generic_category()));
}

// The outcomes moveNewFile can act on; placeWithoutReplacing throws for other errors.
enum class Placed { done, taken, crossDevice };

// Puts the file at from on to unless to exists; from is gone afterwards
// only when it was placed.
Placed placeWithoutReplacing(const QByteArray& from, const QByteArray& to, const QString& target)
{
    // The flag makes the check and the rename one step; a plain rename would silently replace a
    // file that appeared in between.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return Placed::done;
    }
    if (errno == EEXIST) {
        return Placed::taken;
    }
    if (errno == EXDEV) {
        return Placed::crossDevice;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        throwError(errno, "cannot move the file", target);
    }
    // A file system without the flag: a hard link never replaces either.
    if (::link(from.constData(), to.constData()) != 0) {
        if (errno == EEXIST) {
            return Placed::taken;
        }
        if (errno == EXDEV) {
            return Placed::crossDevice;
        }
        throwError(errno, "cannot move the file", target);
    }
    ::unlink(from.constData());
    return Placed::done;
}

// A synced copy of source under a fresh hidden name in folder.
QString copyBeside(const QString& source, const QString& folder)
{
    // With O_NOFOLLOW a source that is a symbolic link fails here instead of having its target
    // copied.
    UniqueFd in(::open(FileNameBytes::encode(source).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!in.isValid()) {
        throwError(errno, "cannot read the file", source);
    }
    const QString copy = HiddenPartFiles::freshPath(folder, kMovePartKind);
    const QByteArray nativeCopy = FileNameBytes::encode(copy);
    UniqueFd out(::open(nativeCopy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!out.isValid()) {
        throwError(errno, "cannot create the file", copy);
    }
    // 64 KiB, left uninitialized because only the bytes that read filled are used. With full reads
    // a 150000-byte file takes rounds of 65536, 65536 and 18928 bytes.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), size_t(buffer.size()));
        if (got == 0) {
            break;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // fromRawData wraps the buffer without copying it, which holds because the bytes are
        // written before the next read overwrites them.
        if (got < 0 || !FileDescriptorIO::writeAll(out.get(), QByteArray::fromRawData(buffer.constData(), got))) {
            // Stored first, since unlink may change errno.
            const int error = errno;
            ::unlink(nativeCopy.constData());
            throwError(error, "cannot copy the file", copy);
        }
    }
    // The copy must be on disk before it counts, because the caller deletes the source once the
    // copy is placed.
    if (::fsync(out.get()) != 0 || !out.close()) {
        const int error = errno;
        ::unlink(nativeCopy.constData());
        throwError(error, "cannot copy the file", copy);
    }
    return copy;
}

} // namespace

QString moveNewFile(const QString& source, const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.path();
    const QString name = info.fileName();
    const QByteArray nativeSource = FileNameBytes::encode(source);
    QString from = source;
    QString candidate = path;
    for (int attempt = 0; attempt < kMaxMoveAttempts; ++attempt) {
        const QByteArray nativeFrom = FileNameBytes::encode(from);
        Placed placed = Placed::taken;
        try {
            placed = placeWithoutReplacing(nativeFrom, FileNameBytes::encode(candidate), candidate);
        } catch (...) {
            // A differing path means a copy exists; it is removed so that only the source remains.
            if (from != source) {
                ::unlink(nativeFrom.constData());
            }
            throw;
        }
        switch (placed) {
        case Placed::done:
            // The order matters: stopping between the placing and this removal leaves two files,
            // never none.
            if (from != source) {
                ::unlink(nativeSource.constData());
            }
            return candidate;
        case Placed::taken:
            candidate = uniqueFile(folder, name);
            break;
        case Placed::crossDevice:
            // The copy already lies in the target folder, so another round of copying would not
            // help.
            if (from != source) {
                ::unlink(nativeFrom.constData());
                throwError(EXDEV, "cannot move the file", candidate);
            }
            // The candidate stays as it is: the next round tries the same name again, now with the
            // copy.
            from = copyBeside(source, folder);
            break;
        }
    }
    if (from != source) {
        ::unlink(FileNameBytes::encode(from).constData());
    }
    throwError(EEXIST, "no free file name", path);
}

int removeAbandonedMoves(const QString& folder)
{
    return HiddenPartFiles::removeAbandoned(folder, kMovePartKind);
}

} // namespace SaveDestination
