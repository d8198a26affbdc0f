/*
 * Wraps read and write on descriptors so that callers see a complete transfer or a failure with
 * errno set. readRegularFile checks type and size before handing its descriptor to readAllUpTo,
 * which enforces the cap on the bytes that really arrive.
 */
#include "Platform/FileDescriptorIO.h"

#include "Platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileDescriptorIO {

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += n;
    }
    return true;
}

bool readAllUpTo(int fd, QByteArray& bytes, qint64 maxBytes)
{
    constexpr qsizetype step = 64 * 1024;
    qsizetype total = 0;
    while (true) {
        if (total == bytes.size()) {
            if (total > maxBytes) {
                errno = EFBIG;
                return false;
            }
            // The buffer may grow to one byte over the cap, which tells a full file from one too
            // large. With maxBytes 10 it grows to 11: ten bytes and then end of file succeed,
            // while an eleventh byte leads to EFBIG.
            bytes.resize(qsizetype(std::min<qint64>(qint64(total) + step, maxBytes + 1)));
        }
        const ssize_t n = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            bytes.truncate(total);
            return true;
        }
        total += n;
    }
}

std::optional<QByteArray> readRegularFile(const QByteArray& path, qint64 maxBytes)
{
    // Devices are never opened at all; the open descriptor is checked again
    // in case the path was swapped in between.
    struct stat info { };
    // A failed stat falls through, and open then reports the error.
    if (::stat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    const UniqueFd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.isValid() || ::fstat(fd.get(), &info) != 0) {
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (info.st_size > maxBytes) {
        errno = EFBIG;
        return std::nullopt;
    }
    QByteArray bytes;
    // Only capacity is set aside; the size stays 0, so readAllUpTo still sizes the buffer itself.
    bytes.reserve(qsizetype(info.st_size));
    if (!readAllUpTo(fd.get(), bytes, maxBytes)) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace FileDescriptorIO
