#include "Platform/PrivateFileWriter.h"

#include "Platform/FileDescriptorIO.h"
#include "Platform/FileNameBytes.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr int maximumNameAttempts = 1000;

} // namespace

PrivateFileWriter::PrivateFileWriter(const QString& folder, mode_t mode)
    : folder_(folder)
    , mode_(mode)
    , temporary_(FileNameBytes::encode(folder) + QByteArrayLiteral("/.vistel-write-XXXXXX"))
{
    // mkostemp creates the file exclusively, mode 0600.
    fd_.reset(::mkostemp(temporary_.data(), O_CLOEXEC));
    if (!fd_.isValid()) {
        error_ = errno;
        temporary_.clear();
    }
}

PrivateFileWriter::~PrivateFileWriter()
{
    fd_.reset();
    if (!published_ && !temporary_.isEmpty()) {
        ::unlink(temporary_.constData());
    }
}

QString PrivateFileWriter::temporaryPath() const
{
    return FileNameBytes::decode(temporary_);
}

bool PrivateFileWriter::fail()
{
    error_ = errno ? errno : EIO;
    return false;
}

bool PrivateFileWriter::write(const QByteArray& bytes)
{
    if (!fd_.isValid()) {
        return false;
    }
    return FileDescriptorIO::writeAll(fd_.get(), bytes) || fail();
}

bool PrivateFileWriter::writeFrom(int fd)
{
    if (!fd_.isValid()) {
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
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
        if (!FileDescriptorIO::writeAll(fd_.get(), QByteArray::fromRawData(buffer.constData(), n))) {
            return fail();
        }
    }
}

bool PrivateFileWriter::finish()
{
    if (finished_) {
        return true;
    }
    if (!fd_.isValid()) {
        return false;
    }
    if ((mode_ & 07777) != 0600 && ::fchmod(fd_.get(), mode_ & 07777) != 0) {
        return fail();
    }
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
            return target;
        }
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
