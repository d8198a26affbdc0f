#pragma once

#include <QString>

// Values written into desktop entry files.
namespace DesktopEntryText {

// The escapes of a string value: backslash, line feed, tab, carriage return.
QString stringValue(const QString& text);
// A path as one Exec argument: double-quoted with ", `, $ and \ escaped by a
// backslash and % doubled (no field code), then escaped as a string value.
QString execArgument(const QString& path);

} // namespace DesktopEntryText
