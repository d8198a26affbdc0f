#include "Agent/AgentIO.h"

#include "Agent/AgentCLIError.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>

namespace {

QString homeOf(const QString& user)
{
    if (user.isEmpty()) {
        return QDir::homePath();
    }
    const QByteArray name = user.toLocal8Bit();
    if (const passwd* entry = ::getpwnam(name.constData()); entry && entry->pw_dir) {
        return QString::fromLocal8Bit(entry->pw_dir);
    }
    return {};
}

QString expandTilde(const QString& path)
{
    if (!path.startsWith(QLatin1Char('~'))) {
        return path;
    }
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString home = homeOf(user);
    if (home.isEmpty()) {
        return path;
    }
    return slash < 0 ? home : home + path.mid(slash);
}

// Resolves links in the longest existing prefix of the path; the rest is kept.
// A link whose target does not exist yet resolves to that target.
QString resolvingSymlinks(const QString& path, int depth = 0)
{
    QString existing = path;
    QString rest;
    while (!existing.isEmpty() && existing != QLatin1String("/")) {
        const QFileInfo info(existing);
        if (!info.exists() && info.isSymLink() && depth < 40) {
            return resolvingSymlinks(QDir::cleanPath(info.symLinkTarget() + rest), depth + 1);
        }
        if (info.exists()) {
            const QString canonical = info.canonicalFilePath();
            if (!canonical.isEmpty()) {
                return QDir::cleanPath(canonical + rest);
            }
            break;
        }
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        rest.prepend(existing.mid(slash));
        existing = slash <= 0 ? QStringLiteral("/") : existing.left(slash);
    }
    return QDir::cleanPath(existing + rest);
}

FILE* errorStream = stderr;

void writeLine(FILE* stream, const QByteArray& bytes)
{
    const bool ok = std::fwrite(bytes.constData(), 1, bytes.size(), stream) == static_cast<size_t>(bytes.size())
        && std::fputc('\n', stream) != EOF && std::fflush(stream) == 0;
    if (!ok && stream == stdout) {
        throw AgentCLIError::failure(QStringLiteral("Could not write to standard output"));
    }
}

} // namespace

namespace AgentIO {

QString fileURL(const QString& path)
{
    QString expanded = expandTilde(path);
    if (!expanded.startsWith(QLatin1Char('/'))) {
        expanded = QDir::currentPath() + QLatin1Char('/') + expanded;
    }
    return QDir::cleanPath(expanded);
}

void validatePaths(const QStringList& inputs, const QStringList& outputs)
{
    for (const QString& path : inputs + outputs) {
        if (path.trimmed().isEmpty()) {
            throw AgentCLIError::usage(QStringLiteral("File paths must not be empty"));
        }
    }
    QStringList resolvedInputs;
    for (const QString& path : inputs) {
        resolvedInputs << resolvingSymlinks(fileURL(path.trimmed()));
    }
    QStringList resolvedOutputs;
    for (const QString& path : outputs) {
        const QString resolved = resolvingSymlinks(fileURL(path.trimmed()));
        if (resolvedOutputs.contains(resolved) || resolvedInputs.contains(resolved)) {
            throw AgentCLIError::usage(QStringLiteral("Output paths must be distinct from inputs and each other"));
        }
        resolvedOutputs << resolved;
    }
}

void ensureParentDirectory(const QString& filePath)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (QFileInfo(folder).isDir()) {
        return;
    }
    if (!QDir().mkpath(folder)) {
        throw AgentCLIError::failure(QStringLiteral("Could not create folder ") + folder);
    }
}

QByteArray serialize(const QJsonObject& object, bool pretty)
{
    QByteArray bytes = QJsonDocument(object).toJson(pretty ? QJsonDocument::Indented : QJsonDocument::Compact);
    if (pretty && bytes.endsWith('\n')) {
        bytes.chop(1);
    }
    // A "/" can only occur inside a string, so escaping every byte is safe.
    bytes.replace("/", "\\/");
    return bytes;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void writeJSON(const QJsonObject& object, const std::optional<QString>& path, bool pretty)
{
    const QByteArray bytes = serialize(object, pretty);
    if (!path) {
        writeLine(stdout, bytes);
        return;
    }
    ensureParentDirectory(*path);
    if (!writeFileAtomically(*path, bytes)) {
        throw AgentCLIError::failure(QStringLiteral("Could not write metadata ") + *path);
    }
}

void reserveStandardError()
{
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0) {
        return;
    }
    FILE* stream = ::fdopen(saved, "w");
    if (!stream) {
        ::close(saved);
        return;
    }
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devnull >= 0) {
        ::dup2(devnull, STDERR_FILENO);
        ::close(devnull);
    }
    errorStream = stream;
}

void writeStdout(const QString& text)
{
    writeLine(stdout, text.toUtf8());
}

void writeError(const QString& message, int exitCode)
{
    QJsonObject error;
    error.insert(QStringLiteral("code"),
        exitCode == 64 ? QStringLiteral("invalid_arguments") : QStringLiteral("operation_failed"));
    error.insert(QStringLiteral("message"), message);
    QJsonObject document;
    document.insert(QStringLiteral("error"), error);
    document.insert(QStringLiteral("exitCode"), exitCode);
    document.insert(QStringLiteral("ok"), false);
    writeLine(errorStream, serialize(document, false));
}

} // namespace AgentIO
