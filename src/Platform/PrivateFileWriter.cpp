/*
 * Writes a file under a temporary name and gives it its real name only when complete. The
 * constructor creates and locks the temporary file, then clears stale ones from the folder. Data
 * goes in through write or writeFrom; either publish call runs finish first, which sets the mode
 * and closes the file. The destructor removes a temporary name that is still there. Failing steps
 * leave their errno in error_.
 */
#include "Platform/PrivateFileWriter.h"

#include "Platform/FileDescriptorIO.h"
#include "Platform/FileNameBytes.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int maximumNameAttempts = 1000;
constexpr char temporaryPrefix[] = ".vistel-write-";
constexpr qsizetype temporaryRandomLength = 6; // mkostemp's XXXXXX
// A file made this recently may belong to a writer that has not taken its
// lock yet.
constexpr time_t freshSeconds = 10;

bool hasTemporaryName(const char* name)
{
    const QByteArrayView view(name);
    const QByteArrayView prefix(temporaryPrefix);
    // The prefix has 14 characters, so only names of exactly 20 match.
    return view.size() == prefix.size() + temporaryRandomLength && view.startsWith(prefix);
}

} // namespace

PrivateFileWriter::PrivateFileWriter(const QString& folder, mode_t mode)
    : folder_(folder)
    , mode_(mode)
    , temporary_(FileNameBytes::encode(folder) + '/' + temporaryPrefix + "XXXXXX")
{
    // mkostemp creates the file exclusively, mode 0600.
    fd_.reset(::mkostemp(temporary_.data(), O_CLOEXEC));
    if (!fd_.isValid()) {
        error_ = errno;
        // An empty name tells the destructor that there is nothing to unlink.
        temporary_.clear();
        return;
    }
    // A lock on the open file, released by the system when this process
    // ends, however it ends; a second descriptor keeps it past finish().
    lock_.reset(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
    if (lock_.isValid()) {
        ::flock(lock_.get(), LOCK_EX | LOCK_NB);
    }
    removeStaleTemporaryFiles(folder);
}

PrivateFileWriter::~PrivateFileWriter()
{
    fd_.reset();
    // The name goes while the lock is still held, so no other writer's cleanup takes the file for
    // a stale one meanwhile.
    if (!published_ && !temporary_.isEmpty()) {
        ::unlink(temporary_.constData());
    }
    lock_.reset();
}

int PrivateFileWriter::removeStaleTemporaryFiles(const QString& folder)
{
    const UniqueFd folderFd(
        ::open(FileNameBytes::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folderFd.isValid()) {
        return 0;
    }
    // fdopendir takes over the descriptor it gets and closedir closes it; the duplicate leaves
    // folderFd usable for openat and unlinkat.
    const int listingFd = ::fcntl(folderFd.get(), F_DUPFD_CLOEXEC, 0);
    DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
    if (!listing) {
        if (listingFd >= 0) {
            ::close(listingFd);
        }
        return 0;
    }
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!hasTemporaryName(entry->d_name)) {
            continue;
        }
        // O_NONBLOCK keeps a FIFO of this name from blocking the open.
        const UniqueFd file(
            ::openat(folderFd.get(), entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        struct stat st { };
        // Only regular files of our own user that are old enough go on. A file changed 5 seconds
        // ago is kept, one changed 10 seconds ago is not; a time in the future gives a negative
        // age and is kept too.
        if (!file.isValid() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
            || now - st.st_mtim.tv_sec < freshSeconds) {
            continue;
        }
        // Taken only when no live writer holds it; held while it is unlinked.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        // The name may have passed to another file since it was opened. Inode and device must
        // match those of the locked file before the name is removed.
        struct stat named { };
        if (::fstatat(folderFd.get(), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == st.st_ino
            && named.st_dev == st.st_dev && ::unlinkat(folderFd.get(), entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    ::closedir(listing);
    return removed;
}

QString PrivateFileWriter::temporaryPath() const
{
    return FileNameBytes::decode(temporary_);
}

bool PrivateFileWriter::fail()
{
    // EIO stands in when errno is 0, so a failure never looks like success in error().
    error_ = errno ? errno : EIO;
    return false;
}

bool PrivateFileWriter::write(const QByteArray& bytes)
{
    // error_ is left alone here and still holds the constructor's errno.
    if (!fd_.isValid()) {
        return false;
    }
    return FileDescriptorIO::writeAll(fd_.get(), bytes) || fail();
}

bool PrivateFileWriter::writeFrom(int fd, std::optional<qint64> maxBytes)
{
    if (!fd_.isValid()) {
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return fail();
        }
        if (n == 0) {
            return true;
        }
        total += n;
        // Checked before the chunk is written, so the temporary file never exceeds the cap through
        // this call. Exactly maxBytes bytes are accepted.
        if (maxBytes && total > *maxBytes) {
            errno = EFBIG;
            return fail();
        }
        // fromRawData borrows the buffer without copying, which is enough as the buffer outlives
        // the call.
        if (!FileDescriptorIO::writeAll(fd_.get(), QByteArray::fromRawData(buffer.constData(), n))) {
            return fail();
        }
    }
}

bool PrivateFileWriter::finish()
{
    // Lets a caller finish early and publish later.
    if (finished_) {
        return true;
    }
    if (!fd_.isValid()) {
        return false;
    }
    // Must come before the close, as it works on the descriptor. fchmod is not subject to the
    // umask, so the file gets exactly the wanted mode.
    if ((mode_ & 07777) != 0600 && ::fchmod(fd_.get(), mode_ & 07777) != 0) {
        return fail();
    }
    // Some file systems report a failed write only at close.
    if (!fd_.close()) {
        return fail();
    }
    finished_ = true;
    return true;
}

std::optional<QString> PrivateFileWriter::publishNew(const std::function<QString(int)>& nameForAttempt)
{
    if (!finish()) {
        return std::nullopt;
    }
    for (int attempt = 0; attempt < maximumNameAttempts; ++attempt) {
        const QString target = folder_ + QLatin1Char('/') + nameForAttempt(attempt);
        // link, unlike rename, fails on a taken name instead of replacing it.
        if (::link(temporary_.constData(), FileNameBytes::encode(target).constData()) == 0) {
            // published_ stays false: the target is a second name for the same file, and the
            // destructor removes the temporary one.
            return target;
        }
        // Only a taken name leads to another attempt; if name 0 exists and name 1 is free, name 1
        // is returned.
        if (errno != EEXIST) {
            fail();
            return std::nullopt;
        }
    }
    error_ = EEXIST;
    return std::nullopt;
}

bool PrivateFileWriter::publishReplacing(const QString& name)
{
    if (!finish()) {
        return false;
    }
    const QByteArray target = FileNameBytes::encode(folder_ + QLatin1Char('/') + name);
    if (::rename(temporary_.constData(), target.constData()) != 0) {
        return fail();
    }
    // The rename used up the temporary name, so the destructor has nothing to unlink.
    published_ = true;
    return true;
}

std::optional<QString> PrivateFileWriter::writeNew(
    const QString& folder, mode_t mode, const QByteArray& bytes, const std::function<QString(int)>& nameForAttempt)
{
    PrivateFileWriter writer(folder, mode);
    if (!writer.write(bytes)) {
        return std::nullopt;
    }
    return writer.publishNew(nameForAttempt);
}
