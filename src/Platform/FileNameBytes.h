#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QUrl>

// File names are bytes; most are UTF-8, some are not. Bytes that are no valid
// UTF-8 become the lone surrogates U+DC80..U+DCFF in the string and turn back
// into the same bytes, so any name survives the trip through a QString.
namespace FileNameBytes {

QString decode(const QByteArray& bytes);
QByteArray encode(const QString& name);

// The local path a file link names, byte-exact: "file:///a%FF" names the
// file "a" + byte 0xFF, where QUrl::toLocalFile() would put U+FFFD.
QString localPath(const QUrl& url);
// A file link whose percent escapes are the name's exact bytes, fit for a
// copied file list, a command line or the bus (ASCII only).
QUrl fileUrl(const QString& path);
// The working folder with its exact bytes (QDir::currentPath() loses those
// that are no UTF-8); relative names are resolved against it.
QString currentFolder();
QString absolutePath(const QString& name);

// Opens the file for reading by the name's exact bytes. QFile(path).open()
// would turn bytes that are no UTF-8 into other characters and miss the file.
bool openForReading(QFile& file, const QString& path);

} // namespace FileNameBytes
