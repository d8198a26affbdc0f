#pragma once

#include <QByteArray>

namespace FileDescriptorIO {

// Writes all of `bytes`, retrying interrupted and short writes. On false errno
// holds the failed write's error.
bool writeAll(int fd, const QByteArray& bytes);

} // namespace FileDescriptorIO
