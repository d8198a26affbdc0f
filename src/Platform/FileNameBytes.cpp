/*
 * Converts file names between raw bytes and QString without loss, and builds links, paths and open
 * calls on that. decode and encode are the two halves: decode turns each byte outside valid UTF-8
 * into one escape character, and encode turns it back. Names must pass through encode before they
 * reach a system call.
 */
#include "Platform/FileNameBytes.h"

#include <QDir>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char16_t escapeBase = 0xDC00;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at `i`, or 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF included).
int validSequenceLength(const QByteArray& bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes.at(k)); };
    const unsigned char lead = at(i);
    const qsizetype left = bytes.size() - i;
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return left >= 2 && isContinuation(at(i + 1)) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !isContinuation(at(i + 1)) || !isContinuation(at(i + 2))) {
            return 0;
        }
        const unsigned char second = at(i + 1);
        // Refusing encoded surrogates keeps escapes unambiguous: the bytes ED B2 80 would spell
        // U+DC80, but become three escapes and so encode back to the same three bytes.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0)) {
            return 0;
        }
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !isContinuation(at(i + 1)) || !isContinuation(at(i + 2)) || !isContinuation(at(i + 3))) {
            return 0;
        }
        const unsigned char second = at(i + 1);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
            return 0;
        }
        return 4;
    }
    return 0;
}

} // namespace

namespace FileNameBytes {

QString decode(const QByteArray& bytes)
{
    QString name;
    name.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int length = validSequenceLength(bytes, i);
        if (length == 0) {
            name.append(QChar(char16_t(escapeBase + static_cast<unsigned char>(bytes.at(i)))));
            // Only one byte is skipped, since the next may begin a valid sequence.
            ++i;
            continue;
        }
        name.append(QString::fromUtf8(bytes.constData() + i, length));
        i += length;
    }
    return name;
}

QByteArray encode(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype runStart = 0;
    // Converts the pending ordinary characters in one piece, so that surrogate pairs are not
    // split.
    const auto flush = [&](qsizetype end) {
        if (end > runStart) {
            bytes.append(QStringView(name).mid(runStart, end - runStart).toUtf8());
        }
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        // Escapes start at 0x80 because bytes below it are valid on their own and are never
        // escaped.
        const bool escaped = c >= escapeBase + 0x80 && c <= escapeBase + 0xFF;
        // A low surrogate right after a high one is half of a real character.
        const bool paired = i > 0 && name.at(i - 1).isHighSurrogate();
        if (escaped && !paired) {
            flush(i);
            bytes.append(char(c - escapeBase));
            runStart = i + 1;
        }
    }
    flush(name.size());
    return bytes;
}

QString localPath(const QUrl& url)
{
    if (!url.isLocalFile()) {
        return {};
    }
    // QUrl keeps a name made in this process as it was given; only escapes
    // of bytes that are no UTF-8 come back as U+FFFD.
    const QString path = url.toLocalFile();
    if (!path.contains(QChar::ReplacementCharacter)) {
        return path;
    }
    const QString host = url.host();
    // Starts again from the percent-encoded path, whose escapes still hold the original bytes: %FF
    // gives byte 0xFF, which decode turns into U+DCFF.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return (host.isEmpty() ? QString() : QStringLiteral("//") + host) + decode(bytes);
}

QUrl fileUrl(const QString& path)
{
    // The path must be absolute, as its leading slash ends the empty host part. Slashes stay
    // unescaped to keep separating folders.
    return QUrl::fromEncoded("file://" + encode(path).toPercentEncoding("/"), QUrl::StrictMode);
}

QString currentFolder()
{
    char buffer[PATH_MAX];
    // getcwd fails when the path does not fit the buffer, for instance; Qt's answer is then used.
    if (::getcwd(buffer, sizeof buffer) == nullptr) {
        return QDir::currentPath();
    }
    return decode(QByteArray(buffer));
}

QString absolutePath(const QString& name)
{
    // cleanPath works on the text alone: "../b" in "/x/a" becomes "/x/b", even if "a" is a link.
    return QDir::cleanPath(QDir::isAbsolutePath(name) ? name : currentFolder() + QLatin1Char('/') + name);
}

bool openForReading(QFile& file, const QString& path)
{
    // Without blocking: a FIFO in the file's place must not hang the reader.
    const int fd = ::open(encode(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // AutoCloseHandle hands the descriptor to the QFile, which closes it from then on.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace FileNameBytes
