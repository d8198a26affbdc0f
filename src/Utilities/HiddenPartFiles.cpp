/*
 * Names the temporary files of a write and sweeps up leftovers. Both functions build on the same
 * prefix, identifier length and suffix, so what freshPath creates is exactly what removeAbandoned
 * recognises; change them together.
 */
#include "Utilities/HiddenPartFiles.h"

#include "Platform/FileNameBytes.h"

#include <QDir>
#include <QRegularExpression>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

namespace HiddenPartFiles {

namespace {

constexpr int kIdLength = 12;

QString prefix(const QString& kind)
{
    return QStringLiteral(".vistel-") + kind + QLatin1Char('-');
}

const QString kSuffix = QStringLiteral(".part");

} // namespace

QString freshPath(const QString& folder, const QString& kind)
{
    // The first 12 digits of a random UUID come before its fixed version digit, so each of them is
    // random.
    const QString id = QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128)).left(kIdLength);
    return folder + QLatin1Char('/') + prefix(kind) + id + kSuffix;
}

// Nothing here tests whether a file is still being written, so call it only while no write of this
// kind is under way in the folder.
int removeAbandoned(const QString& folder, const QString& kind)
{
    const QRegularExpression ours(QStringLiteral("^%1[0-9a-f]{%2}%3$")
                                      .arg(QRegularExpression::escape(prefix(kind)))
                                      .arg(kIdLength)
                                      .arg(QRegularExpression::escape(kSuffix)));
    const QDir dir(folder);
    int removed = 0;
    for (const QString& name : dir.entryList({ prefix(kind) + QLatin1Char('*') + kSuffix },
             QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System)) {
        // The wildcard is too broad: for kind "a" it also lists the files of kind "a-b". The dash
        // after "b" fails the hex pattern here.
        if (!ours.match(name).hasMatch()) {
            continue;
        }
        const QByteArray path = FileNameBytes::encode(dir.filePath(name));
        struct stat info { };
        // lstat looks at the entry itself, so a link is seen as a link and left alone. A file
        // counts only once unlink has succeeded.
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
            && ::unlink(path.constData()) == 0) {
            ++removed;
        }
    }
    return removed;
}

} // namespace HiddenPartFiles
