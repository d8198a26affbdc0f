#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <variant>

class UniqueFd;

// What an upload sends: bytes in memory, or a regular file read as it is
// sent (never loaded whole, never memory-mapped). Copies share the open file.
class UploadBody {
public:
    UploadBody() = default;
    static UploadBody fromData(QByteArray data);
    // Opens a regular file; anything else (a folder, a pipe, a device, a
    // missing file) gives the error's text instead.
    static std::variant<UploadBody, QString> openFile(const QString& path);

    // Fixed when the body is made.
    qint64 size() const { return size_; }
    bool isFile() const { return fd_ != nullptr; }
    // Up to maxLength bytes from offset; fewer at the end; -1 on a read error.
    qint64 read(qint64 offset, char* out, qint64 maxLength) const;
    // SHA-256 of the whole body, lower-case hexadecimal, read in pieces;
    // empty when a file read fails.
    QString sha256Hex() const;
    // The whole body in memory (small bodies only); empty on a read error.
    QByteArray readAll() const;

private:
    QByteArray data_;
    std::shared_ptr<const UniqueFd> fd_;
    qint64 size_ = 0;
};
