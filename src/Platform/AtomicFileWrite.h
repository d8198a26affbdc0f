#pragma once

#include <QByteArray>

// Replaces a file so that readers see either the old content or all of the
// new one: the bytes go to a private temporary file beside the target, which
// is renamed over the target only after every write and the sync succeeded.
namespace AtomicFileWrite {

enum class Status {
    written,
    // Something other than a regular file or a symbolic link is in the way
    // (a folder, FIFO, device or socket), or the path ends with "/".
    notRegularFile,
    failed,
};

struct Result {
    Status status = Status::failed;
    // errno of the failed step when the status is failed.
    int error = 0;
};

// `path` is the file name as bytes. An existing regular file keeps its
// permission bits (set-user and set-group bits excepted); a symbolic link at
// the path is replaced itself, never the file it points to.
Result replace(const QByteArray& path, const QByteArray& bytes);

} // namespace AtomicFileWrite
