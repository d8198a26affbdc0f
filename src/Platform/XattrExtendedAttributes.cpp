/*
 * Reads, writes, removes and lists a file's attributes directly through system calls, with no
 * state kept between calls. Callers use bare names: systemName() adds the namespace prefix on the
 * way in and names() strips it on the way out. Where a size has to be asked for before the data,
 * the two steps can disagree if the file changes in between, so they are repeated up to three
 * times. The "l" calls address a symbolic link itself, not its target.
 */
#include "Platform/XattrExtendedAttributes.h"

#include "Platform/UniqueFd.h"
#include "Platform/FileNameBytes.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QByteArray systemName(const QString& name)
{
    return QByteArrayLiteral("user.") + name.toUtf8();
}

} // namespace

std::optional<QByteArray> XattrExtendedAttributes::value(const QString& path, const QString& name) const
{
    const QByteArray file = FileNameBytes::encode(path);
    const QByteArray attr = systemName(name);
    // Most values (a favourite mark, a link) fit a small buffer: one call.
    char small[512];
    const ssize_t direct = ::lgetxattr(file.constData(), attr.constData(), small, sizeof small);
    // An attribute of length 0 gives an empty array, which callers can tell from nullopt. Exactly
    // 512 bytes still fit; 513 fail with ERANGE and go on to the loop below.
    if (direct >= 0) {
        return QByteArray(small, direct);
    }
    if (errno != ERANGE) {
        return std::nullopt;
    }
    // The value can change between the size query and the read; retry a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = ::lgetxattr(file.constData(), attr.constData(), nullptr, 0);
        if (size < 0) {
            return std::nullopt;
        }
        QByteArray buffer(size, Qt::Uninitialized);
        const ssize_t read = ::lgetxattr(file.constData(), attr.constData(), buffer.data(), buffer.size());
        if (read >= 0) {
            // The value may have shrunk since the size query: 600 bytes announced and 550 read
            // must not leave 50 uninitialised bytes at the end.
            buffer.truncate(read);
            return buffer;
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool XattrExtendedAttributes::setValue(const QString& path, const QString& name, const QByteArray& value)
{
    const QByteArray file = FileNameBytes::encode(path);
    // Flags of 0 create the attribute or replace an existing one.
    return ::lsetxattr(file.constData(), systemName(name).constData(), value.constData(), value.size(), 0) == 0;
}

ExtendedAttributes::RemoveResult XattrExtendedAttributes::remove(const QString& path, const QString& name)
{
    const QByteArray file = FileNameBytes::encode(path);
    if (::lremovexattr(file.constData(), systemName(name).constData()) == 0) {
        return RemoveResult::removed;
    }
    // ENODATA means the file exists without the attribute; a missing file is a failure.
    return errno == ENODATA ? RemoveResult::absent : RemoveResult::failed;
}

QList<QString> XattrExtendedAttributes::names(const QString& path) const
{
    const QByteArray file = FileNameBytes::encode(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = ::llistxattr(file.constData(), nullptr, 0);
        // A failed query and a file without attributes both end here, so callers cannot tell them
        // apart.
        if (size <= 0) {
            return {};
        }
        QByteArray buffer(size, Qt::Uninitialized);
        const ssize_t read = ::llistxattr(file.constData(), buffer.data(), buffer.size());
        if (read < 0) {
            if (errno == ERANGE) {
                continue;
            }
            return {};
        }
        QList<QString> result;
        // Each name in the list ends with a NUL, so "user.a\0user.b\0" splits into two names and
        // an empty piece. The prefix test drops that piece along with names from other namespaces.
        for (const QByteArray& raw : buffer.left(read).split('\0')) {
            if (raw.startsWith("user.")) {
                result.append(QString::fromUtf8(raw.mid(5)));
            }
        }
        return result;
    }
    return {};
}

bool XattrExtendedAttributes::isSupported(const QString& folderPath)
{
    const QByteArray probe = FileNameBytes::encode(folderPath + QStringLiteral("/.vistel-xattr-probe"));
    // O_EXCL makes a leftover file of this name count as unsupported, and so the unlink below only
    // concerns a file created here.
    if (!UniqueFd(::open(probe.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600)).isValid()) {
        return false;
    }
    XattrExtendedAttributes attributes;
    const QString path = FileNameBytes::decode(probe);
    const bool ok = attributes.setValue(path, QStringLiteral("com.vistel.probe"), QByteArrayLiteral("1"))
        && attributes.value(path, QStringLiteral("com.vistel.probe")) == QByteArrayLiteral("1");
    ::unlink(probe.constData());
    return ok;
}
