/*
 * Replaces a file's content by writing the bytes to a new file in the same folder and renaming it
 * over the path. The path is inspected first, which yields either a refusal, an error or the mode
 * and owner to carry over. Then the steps run in a fixed order: write, owner, sync, finish, second
 * inspection, rename, folder sync. A failure before the rename leaves the path as it was.
 */
#include "Platform/AtomicFileWrite.h"

#include "Platform/FileNameBytes.h"
#include "Platform/PrivateFileWriter.h"
#include "Platform/UniqueFd.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// The process's umask without changing it, which would race with other threads.
mode_t currentUmask()
{
    // Used when the status file can't be opened or has no Umask line; a new file then gets 0666 &
    // ~022 = 0644.
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = mode_t(std::strtoul(line + 6, nullptr, 8)) & 0777;
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}

// "a" gives ".", "/a" gives "/" and "/b/a" gives "/b", so the result is never empty and can be
// opened as a folder.
QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return QByteArrayLiteral(".");
    }
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// What the path holds now: nothing, a regular file, a link, or something else.
struct Target {
    bool refused = false;
    int error = 0;
    mode_t mode = 0;
    bool exists = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

Target inspect(const QByteArray& path)
{
    Target target;
    struct stat info { };
    if (::lstat(path.constData(), &info) != 0) {
        // A missing path is no error: it leads to a new file with the default mode. Other
        // failures, such as a folder that may not be searched, stop the replacement before
        // anything is written.
        if (errno != ENOENT) {
            target.error = errno;
        }
        target.mode = 0666 & ~currentUmask();
        return target;
    }
    target.exists = true;
    if (S_ISLNK(info.st_mode)) {
        target.mode = 0666 & ~currentUmask();
        return target;
    }
    if (!S_ISREG(info.st_mode)) {
        target.refused = true;
        return target;
    }
    // Keeps the sticky and permission bits only: 04755 becomes 0755.
    target.mode = info.st_mode & 01777;
    target.uid = info.st_uid;
    target.gid = info.st_gid;
    return target;
}

AtomicFileWrite::Result failure(int error)
{
    return { AtomicFileWrite::Status::failed, error };
}

} // namespace

namespace AtomicFileWrite {

Result replace(const QByteArray& path, const QByteArray& bytes)
{
    if (path.isEmpty() || path.endsWith('/')) {
        return { Status::notRegularFile, 0 };
    }
    const Target target = inspect(path);
    if (target.refused) {
        return { Status::notRegularFile, 0 };
    }
    if (target.error != 0) {
        return failure(target.error);
    }
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    PrivateFileWriter file(FileNameBytes::decode(folderOf(path)), target.mode);
    if (!file.write(bytes)) {
        return failure(file.error());
    }
    if (target.exists && target.mode != 0 && (target.uid != ::geteuid() || target.gid != ::getegid())) {
        // Keeps the owner where we may (as root); otherwise the file becomes ours.
        (void)::fchown(file.descriptor(), target.uid, target.gid);
    }
    // The content must reach the disk before the rename does, or a power loss could leave the path
    // naming an incomplete file.
    if (::fsync(file.descriptor()) != 0) {
        return failure(errno);
    }
    if (!file.finish()) {
        return failure(file.error());
    }
    // Checked once more right before the rename, which would replace anything.
    if (inspect(path).refused) {
        return { Status::notRegularFile, 0 };
    }
    if (!file.publishReplacing(FileNameBytes::decode(name))) {
        return failure(file.error());
    }
    // The rename is an entry in the folder, so the folder needs its own sync to survive a power
    // loss. The new content is already in place by now, so a failure here doesn't change the
    // result.
    const UniqueFd folder(::open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isValid()) {
        ::fsync(folder.get());
    }
    return { Status::written, 0 };
}

} // namespace AtomicFileWrite
