#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// File names are bytes; most are UTF-8, some are not. Bytes that are no valid
// UTF-8 become the lone surrogates U+DC80..U+DCFF in the string and turn back
// into the same bytes, so any name survives the trip through a QString.
namespace FileNameBytes {

QString decode(const QByteArray& bytes);
QByteArray encode(const QString& name);

// Opens the file for reading by the name's exact bytes. QFile(path).open()
// would turn bytes that are no UTF-8 into other characters and miss the file.
bool openForReading(QFile& file, const QString& path);

} // namespace FileNameBytes
