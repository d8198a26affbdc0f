#pragma once

#include <QByteArray>

#include <optional>

namespace FileDescriptorIO {

// Writes all of `bytes`, retrying interrupted and short writes. On false errno
// holds the failed write's error.
bool writeAll(int fd, const QByteArray& bytes);

// Reads to the end into `bytes`, which the caller may size in advance as a
// buffer (what it holds is overwritten; it ends cut to what was read). False
// on a read error, or once more than maxBytes arrived: a file that reports no
// size (/proc) or keeps growing stops at the cap.
bool readAllUpTo(int fd, QByteArray& bytes, qint64 maxBytes);

// The bytes of a regular file (links followed) of at most maxBytes. Opened
// without blocking, so that a FIFO or device in its place cannot hang the
// reader, and checked on the open descriptor. errno tells why not: EINVAL
// for anything but a regular file, EFBIG for one over the cap.
std::optional<QByteArray> readRegularFile(const QByteArray& path, qint64 maxBytes);

} // namespace FileDescriptorIO
