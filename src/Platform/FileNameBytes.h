#pragma once

#include <QByteArray>
#include <QString>

// File names are bytes; most are UTF-8, some are not. Bytes that are no valid
// UTF-8 become the lone surrogates U+DC80..U+DCFF in the string and turn back
// into the same bytes, so any name survives the trip through a QString.
namespace FileNameBytes {

QString decode(const QByteArray& bytes);
QByteArray encode(const QString& name);

} // namespace FileNameBytes
