#pragma once

#include "Platform/FileNameBytes.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

// Files whose names may hold bytes that are no UTF-8: QFile would write and
// read another name. Paths are strings as FileNameBytes makes them.
namespace ByteNamedFiles {

inline bool write(const QString& path, const QByteArray& bytes)
{
    std::ofstream out(FileNameBytes::encode(path).toStdString(), std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    return out.good();
}

inline QByteArray read(const QString& path)
{
    std::ifstream in(FileNameBytes::encode(path).toStdString(), std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

// Removes the folder and all in it when it goes: QTemporaryDir cannot remove
// names that are no UTF-8.
class RemovedAtEnd {
public:
    explicit RemovedAtEnd(QString folder)
        : folder_(std::move(folder))
    {
    }
    ~RemovedAtEnd()
    {
        std::error_code ignored;
        std::filesystem::remove_all(FileNameBytes::encode(folder_).toStdString(), ignored);
    }
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

private:
    QString folder_;
};

} // namespace ByteNamedFiles
