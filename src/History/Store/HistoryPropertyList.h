#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// Property lists holding a dictionary of strings to numbers, the form of the
// promotions file. Written in the binary format (version 00); read from the
// binary or the XML format.
namespace HistoryPropertyList {

QByteArray encodeBinary(const QHash<QString, double>& dictionary);
// Nothing when the bytes are no property list whose root is a dictionary of
// strings to numbers.
std::optional<QHash<QString, double>> decode(const QByteArray& bytes);

} // namespace HistoryPropertyList
