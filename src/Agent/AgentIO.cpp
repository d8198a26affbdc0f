/*
 * Turns caller-given paths into absolute ones, refuses outputs that would overwrite an input or
 * each other, and writes bytes to files or standard streams. File output passes through writeFile,
 * which prepares the folder and then replaces the file; text lines pass through writeLine. The
 * only shared state is errorStream: reserveStandardError points it at a private duplicate, so it
 * has to run before the library messages it is meant to silence. Bad arguments are thrown as usage
 * errors, failed system operations as failures.
 */
#include "Agent/AgentIO.h"

#include "Agent/AgentCLIError.h"
#include "Agent/AgentExcerpt.h"

#include "Platform/AtomicFileWrite.h"
#include "Platform/FileNameBytes.h"
#include "Platform/UniqueFd.h"

#include <QDir>
#include <QJsonDocument>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

// An empty name means the current user, for whom a non-empty HOME wins over Qt's lookup. An
// unknown user gives an empty result, and expandTilde then leaves the path as it was.
QString homeOf(const QString& user)
{
    if (user.isEmpty()) {
        if (const char* home = std::getenv("HOME"); home && *home) {
            return FileNameBytes::decode(home);
        }
        return QDir::homePath();
    }
    const QByteArray name = FileNameBytes::encode(user);
    if (const passwd* entry = ::getpwnam(name.constData()); entry && entry->pw_dir) {
        return FileNameBytes::decode(entry->pw_dir);
    }
    return {};
}

QString expandTilde(const QString& path)
{
    if (!path.startsWith(QLatin1Char('~'))) {
        return path;
    }
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    // For "~user/x" the slash is at 5, so four characters from 1 give "user"; "~/x" gives an empty
    // name. Without a slash, -1 takes everything after the tilde.
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString home = homeOf(user);
    if (home.isEmpty()) {
        return path;
    }
    return slash < 0 ? home : home + path.mid(slash);
}

bool exists(const QByteArray& path, struct stat& info)
{
    // lstat examines the link itself, so a link whose target is missing still counts as existing.
    return ::lstat(path.constData(), &info) == 0;
}

// Resolves links in the longest existing prefix of the path; the rest is kept.
// A link whose target does not exist yet resolves to that target. Only used to
// compare paths: files are always opened and written under the given path.
QString resolvingSymlinks(const QString& path, int depth = 0)
{
    QString existing = path;
    QString rest;
    // Walks up one component at a time and moves the missing tail into rest: if only /a exists,
    // /a/b/c ends as "/a" plus "/b/c".
    while (!existing.isEmpty() && existing != QLatin1String("/")) {
        const QByteArray native = FileNameBytes::encode(existing);
        struct stat info { };
        if (exists(native, info)) {
            char resolved[PATH_MAX];
            if (::realpath(native.constData(), resolved)) {
                return QDir::cleanPath(FileNameBytes::decode(resolved) + rest);
            }
            // realpath fails on a dangling link although lstat finds it, so the link is followed
            // by hand; otherwise an output given through it would not match its target. The depth
            // limit ends link cycles.
            if (S_ISLNK(info.st_mode) && depth < 40) {
                QByteArray target(PATH_MAX, '\0');
                const ssize_t n = ::readlink(native.constData(), target.data(), target.size());
                if (n > 0) {
                    // readlink adds no terminator; only the first n bytes belong to the target.
                    target.truncate(n);
                    QString next = FileNameBytes::decode(target);
                    if (!next.startsWith(QLatin1Char('/'))) {
                        // A relative target counts from the folder that holds the link: /a/link
                        // pointing to b becomes /a/b.
                        next = existing.left(existing.lastIndexOf(QLatin1Char('/')) + 1) + next;
                    }
                    return resolvingSymlinks(QDir::cleanPath(next + rest), depth + 1);
                }
            }
            break;
        }
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        rest.prepend(existing.mid(slash));
        existing = slash <= 0 ? QStringLiteral("/") : existing.left(slash);
    }
    // When nothing below the root exists this joins "/" and "/a" into "//a", which cleanPath
    // reduces to "/a".
    return QDir::cleanPath(existing + rest);
}

bool isDirectory(const QString& path)
{
    // Unlike exists, this follows links, so a link to a folder passes as a folder.
    struct stat info { };
    return ::stat(FileNameBytes::encode(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QString currentFolder()
{
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer)) {
        return FileNameBytes::decode(buffer);
    }
    return QDir::currentPath();
}

// An output must be a file we may replace: not a path that names a folder,
// and not a FIFO, device, socket or folder already there.
void checkOutputKind(const QString& given)
{
    const QString trimmed = given.trimmed();
    // Tested on the text as given, because fileURL cleans away a trailing slash or "/." and with
    // it the sign that a folder was meant.
    if (trimmed.endsWith(QLatin1Char('/')) || trimmed.endsWith(QLatin1String("/."))
        || trimmed.endsWith(QLatin1String("/..")) || trimmed == QLatin1String(".") || trimmed == QLatin1String("..")) {
        throw AgentCLIError::usage(QStringLiteral("Output path must name a file, not a folder: ") + given);
    }
    struct stat info { };
    if (exists(FileNameBytes::encode(AgentIO::fileURL(given)), info) && !S_ISREG(info.st_mode)
        && !S_ISLNK(info.st_mode)) {
        throw AgentCLIError::usage(QStringLiteral("Output path exists and is not a regular file: ") + given);
    }
}

// Where writeError prints; stays standard error unless reserveStandardError succeeds in replacing
// it.
FILE* errorStream = stderr;

void writeLine(FILE* stream, const QByteArray& bytes)
{
    // The flush makes buffered write errors, such as a full disk, show up here while they can
    // still be reported.
    const bool ok = std::fwrite(bytes.constData(), 1, bytes.size(), stream) == static_cast<size_t>(bytes.size())
        && std::fputc('\n', stream) != EOF && std::fflush(stream) == 0;
    // A failure on the error stream is dropped, since the error document has no other place to go.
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
        expanded = currentFolder() + QLatin1Char('/') + expanded;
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
    for (const QString& path : inputs + outputs) {
        // The limit applies to encoded bytes, not characters, and PATH_MAX includes the
        // terminating zero, hence >= and not >.
        if (FileNameBytes::encode(fileURL(path.trimmed())).size() >= PATH_MAX) {
            throw AgentCLIError::usage(QStringLiteral("File path is too long: ") + AgentExcerpt::of(path));
        }
    }
    for (const QString& path : outputs) {
        checkOutputKind(path);
    }
    QStringList resolvedOutputs;
    for (const QString& path : outputs) {
        const QString resolved = resolvingSymlinks(fileURL(path.trimmed()));
        // Each output is compared with all inputs and with the outputs before it. Two equal inputs
        // are allowed, as reading a file twice does no harm.
        if (resolvedOutputs.contains(resolved) || resolvedInputs.contains(resolved)) {
            throw AgentCLIError::usage(QStringLiteral("Output paths must be distinct from inputs and each other"));
        }
        resolvedOutputs << resolved;
    }
}

void ensureParentDirectory(const QString& filePath)
{
    const qsizetype last = filePath.lastIndexOf(QLatin1Char('/'));
    // A file directly under the root, such as /a.png, has its slash at 0 and needs no folder.
    if (last <= 0) {
        return;
    }
    const QString folder = filePath.left(last);
    if (isDirectory(folder)) {
        return;
    }
    // Every missing folder from the top down; one that appears meanwhile is fine.
    qsizetype slash = 0;
    // For /a/b/c this tries /a, then /a/b, and in the last round, when no further slash is found,
    // the whole path.
    while (slash != -1) {
        slash = folder.indexOf(QLatin1Char('/'), slash + 1);
        const QByteArray part = FileNameBytes::encode(slash == -1 ? folder : folder.left(slash));
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST) {
            break;
        }
    }
    // mkdir also reports EEXIST when a plain file is in the way, so this final test decides, not
    // the result of the loop.
    if (!isDirectory(folder)) {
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

void writeFile(const QString& path, const QByteArray& bytes, const QString& failureMessage)
{
    // Has to come first: the replacement needs an existing folder to put the file in.
    ensureParentDirectory(path);
    const AtomicFileWrite::Result result = AtomicFileWrite::replace(FileNameBytes::encode(path), bytes);
    switch (result.status) {
    case AtomicFileWrite::Status::written:
        return;
    case AtomicFileWrite::Status::notRegularFile:
        throw AgentCLIError::failure(failureMessage + path + QStringLiteral(": not a regular file"));
    case AtomicFileWrite::Status::failed:
        break;
    }
    throw AgentCLIError::failure(failureMessage + path);
}

void writeJSON(const QJsonObject& object, const std::optional<QString>& path, bool pretty)
{
    const QByteArray bytes = serialize(object, pretty);
    if (!path) {
        writeLine(stdout, bytes);
        return;
    }
    writeFile(*path, bytes, QStringLiteral("Could not write metadata "));
}

void reserveStandardError()
{
    // Asking for descriptor 3 or higher keeps the duplicate clear of the standard streams, and
    // close-on-exec keeps it out of programs started later.
    UniqueFd saved(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
    // Leaving here or after a failed fdopen changes nothing, so errors still reach the original
    // standard error.
    if (!saved.isValid()) {
        return;
    }
    FILE* stream = ::fdopen(saved.get(), "w");
    if (!stream) {
        return;
    }
    saved.release(); // the stream owns it now
    const UniqueFd devnull(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (devnull.isValid()) {
        ::dup2(devnull.get(), STDERR_FILENO);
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
    // Code 64 alone means bad arguments; any other code is labelled as a failed operation.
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
