/*
 * Holds the bytes of an upload behind one interface, whether they sit in memory or in an open
 * file. A set fd_ selects the file path in each reader; otherwise data_ is used. The size is
 * recorded once, and later reads are measured against it, so a file that shrinks shows up as a
 * short read.
 */
#include "Upload/UploadBody.h"

#include "Platform/UniqueFd.h"
#include "Platform/FileNameBytes.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 hashChunkBytes = 1 << 20;

} // namespace

UploadBody UploadBody::fromData(QByteArray data)
{
    UploadBody body;
    // The size is taken before the move empties data.
    body.size_ = data.size();
    body.data_ = std::move(data);
    return body;
}

std::variant<UploadBody, QString> UploadBody::openFile(const QString& path)
{
    // Non-blocking, so that a pipe in place of the file cannot hang the open.
    auto fd = std::make_shared<UniqueFd>(
        ::open(FileNameBytes::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd->isValid()) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    // The open descriptor is examined, not the path, so the file checked is the file later read
    // even if the path is replaced meanwhile.
    struct stat status { };
    if (::fstat(fd->get(), &status) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return QString::fromLocal8Bit(std::strerror(S_ISDIR(status.st_mode) ? EISDIR : EINVAL));
    }
    UploadBody body;
    body.size_ = status.st_size;
    body.fd_ = std::move(fd);
    return body;
}

qint64 UploadBody::read(qint64 offset, char* out, qint64 maxLength) const
{
    // With a size of 10, an offset of 8 and maxLength 4, this gives 2; at or past the end it is
    // zero or negative and nothing is read.
    const qint64 length = std::min(maxLength, size_ - offset);
    if (length <= 0) {
        return 0;
    }
    if (!fd_) {
        std::memcpy(out, data_.constData() + offset, size_t(length));
        return length;
    }
    qint64 done = 0;
    while (done < length) {
        // pread leaves the shared file position alone, so copies of a body can read at different
        // offsets without disturbing each other.
        const ssize_t n = ::pread(fd_->get(), out + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

QString UploadBody::sha256Hex() const
{
    if (!fd_) {
        return QString::fromLatin1(QCryptographicHash::hash(data_, QCryptographicHash::Sha256).toHex());
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(int(std::min(hashChunkBytes, std::max<qint64>(size_, 1))), Qt::Uninitialized);
    for (qint64 offset = 0; offset < size_;) {
        const qint64 n = read(offset, chunk.data(), chunk.size());
        // Zero here means the file ended before size_, so no digest is given for a partial body.
        // An empty file never enters the loop and gets the digest of no bytes.
        if (n <= 0) {
            return {};
        }
        hash.addData(QByteArrayView(chunk.constData(), n));
        offset += n;
    }
    return QString::fromLatin1(hash.result().toHex());
}

QByteArray UploadBody::readAll() const
{
    if (!fd_) {
        return data_;
    }
    QByteArray all(size_, Qt::Uninitialized);
    if (read(0, all.data(), size_) != size_) {
        return {};
    }
    return all;
}
