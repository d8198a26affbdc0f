/*
 * Finds free file names, writes new files under them, and replaces a file in one step where that
 * is wanted. uniqueFile only checks names, so its answer can be outdated at once; writeNewFile
 * therefore creates the file exclusively and goes back to uniqueFile when the name turns out to be
 * taken. File errors are thrown as filesystem_error, whose code failureText turns into a message.
 * The remaining functions work on names and paths for dialogs and display.
 */
#include "Utilities/SaveDestination.h"

#include "Platform/AtomicFileWrite.h"
#include "Platform/FileDescriptorIO.h"
#include "Platform/UniqueFd.h"
#include "Platform/FileNameBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace SaveDestination {

namespace {

constexpr int kLastNumber = 999;
// Bounds the retries when other writers keep taking the names we pick.
constexpr int kMaxCreateAttempts = 1100;

// Any lstat failure counts as a free name, not just a missing file; the exclusive open in
// writeNewFile has the last word.
bool exists(const QString& path)
{
    struct stat info { };
    // A dangling symbolic link is a taken name too.
    return ::lstat(FileNameBytes::encode(path).constData(), &info) == 0;
}

// A folder that ends in a slash gets no second one: "/" and "a.png" give "/a.png".
QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString withExtension(const QString& base, const QString& extension)
{
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
}

// The first 8 characters of a UUID come before its first dash, so they are all hex digits.
QString randomSuffix()
{
    return QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::WithoutBraces)).toLower().left(8);
}

[[noreturn]] void throwError(int code, const QString& what, const QString& path)
{
    throw std::filesystem::filesystem_error(what.toStdString(),
        std::filesystem::path(FileNameBytes::encode(path).toStdString()),
        std::error_code(code, std::generic_category()));
}

// Writes everything and syncs it, or reports errno.
int writeAll(int fd, const QByteArray& data)
{
    if (!FileDescriptorIO::writeAll(fd, data)) {
        return errno;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

} // namespace

QString uniqueFile(const QString& folder, const QString& fileName)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(FileNameBytes::encode(folder).toStdString()), error);
    if (error) {
        throw std::filesystem::filesystem_error(
            "cannot create the folder", std::filesystem::path(FileNameBytes::encode(folder).toStdString()), error);
    }
    const QString direct = joined(folder, fileName);
    if (!exists(direct)) {
        return direct;
    }
    FileNameParts parts = splitFileName(fileName);
    // The base is empty for a name that is just ".compressed.png"; without a default the numbered
    // name would start with a space.
    if (parts.base.isEmpty()) {
        parts.base = QStringLiteral("vistel");
    }
    for (int n = 2; n <= kLastNumber; ++n) {
        const QString candidate
            = joined(folder, withExtension(parts.base + QLatin1Char(' ') + QString::number(n), parts.fileExtension));
        if (!exists(candidate)) {
            return candidate;
        }
    }
    // Reached after 998 taken numbers, 2 to 999. The random name is not checked here; a clash
    // shows up as EEXIST in writeNewFile.
    return joined(folder, withExtension(parts.base + QLatin1Char('-') + randomSuffix(), parts.fileExtension));
}

QString writeNewFile(const QString& path, const QByteArray& data)
{
    const QFileInfo info(path);
    const QString folder = info.path();
    const QString name = info.fileName();
    QString candidate = path;
    for (int attempt = 0; attempt < kMaxCreateAttempts; ++attempt) {
        UniqueFd fd(::open(
            FileNameBytes::encode(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (!fd.isValid()) {
            if (errno == EEXIST) {
                // The search starts from the original name again, so a taken "shot 2.png" leads to
                // "shot 3.png" and not to "shot 2 2.png".
                candidate = uniqueFile(folder, name);
                continue;
            }
            throwError(errno, QStringLiteral("cannot create the file"), candidate);
        }
        // The write error is stored before close, which may set errno itself. Close is checked
        // too, because some file systems report a failed write only there.
        const int writeError = writeAll(fd.get(), data);
        const int closeError = fd.close() ? 0 : errno;
        if (writeError != 0 || closeError != 0) {
            // The file is ours and incomplete: take it away again.
            ::unlink(FileNameBytes::encode(candidate).constData());
            throwError(writeError != 0 ? writeError : closeError, QStringLiteral("cannot write the file"), candidate);
        }
        return candidate;
    }
    throwError(EEXIST, QStringLiteral("no free file name"), path);
}

QString replaceFile(const QString& path, const QByteArray& data)
{
    const QString folder = QFileInfo(path).absolutePath();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(FileNameBytes::encode(folder).toStdString()), error);
    if (error) {
        throw std::filesystem::filesystem_error(
            "cannot create the folder", std::filesystem::path(FileNameBytes::encode(folder).toStdString()), error);
    }
    const AtomicFileWrite::Result written = AtomicFileWrite::replace(FileNameBytes::encode(path), data);
    switch (written.status) {
    case AtomicFileWrite::Status::written:
        return path;
    // throwError does not return, so this case cannot run into the next one.
    case AtomicFileWrite::Status::notRegularFile:
        throwError(EISDIR, QStringLiteral("cannot replace the file"), path);
    case AtomicFileWrite::Status::failed:
        break;
    }
    throwError(written.error, QStringLiteral("cannot write the file"), path);
}

QString withRequiredExtension(const QString& path, const QString& extension)
{
    // The dot is part of the test: "mypng" becomes "mypng.png", while "a.PNG" is kept.
    const QString suffix = QLatin1Char('.') + extension;
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

QString dialogFolder(const QString& folder)
{
    return !folder.isEmpty() && QDir().mkpath(folder) ? folder : QDir::homePath();
}

QString failureText(const std::exception& error)
{
    // The what() text of a filesystem_error usually carries the paths as well, so the message is
    // taken from the code alone.
    if (const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        return QString::fromLocal8Bit(fileError->code().message());
    }
    return QString::fromUtf8(error.what());
}

FileNameParts splitFileName(const QString& fileName)
{
    static const QString compressed = QStringLiteral(".compressed.png");
    // Tested before the last dot, so that a taken "shot.compressed.png" is numbered "shot
    // 2.compressed.png" and not "shot.compressed 2.png".
    if (fileName.endsWith(compressed, Qt::CaseInsensitive)) {
        return { fileName.chopped(compressed.size()), QStringLiteral("compressed.png") };
    }
    // The extension follows the last dot, unless that dot starts or ends the name.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // ".profile" and "name." stay whole, with no extension; "a.tar.gz" splits into "a.tar" and
    // "gz".
    if (dot <= 0 || dot == fileName.size() - 1) {
        return { fileName, QString() };
    }
    return { fileName.left(dot), fileName.mid(dot + 1) };
}

QString displayPath(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString home = QDir::cleanPath(QDir::homePath());
    if (clean == home) {
        return QStringLiteral("~");
    }
    // The added slash keeps "/home/u2" from being shortened when the home folder is "/home/u".
    if (clean.startsWith(home + QLatin1Char('/'))) {
        return QLatin1Char('~') + clean.mid(home.size());
    }
    return clean;
}

} // namespace SaveDestination
