#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// Server text shown to the user may echo what it was sent: the credentials
// the program knows are blanked from it before it reaches a toast or a log.
namespace SecretText {

// What stands in for a blanked secret.
QString mask();
// Shorter secrets are not looked for: they would blank ordinary words.
constexpr qsizetype minimumLength = 4;

// The text with every secret blanked, also in its percent-encoded form; the
// longest secrets go first so that one inside another is blanked whole.
QString blanked(QString text, QStringList secrets);
// What a header value gives away: the whole value and, for the form
// "<scheme> <credential>", the credential alone.
QStringList credentialsIn(const QString& headerValue);
// The credentials in every header value but the plainly public ones: custom
// headers and signatures carry them under any name.
QStringList credentialsIn(const QList<std::pair<QByteArray, QByteArray>>& headers);

} // namespace SecretText
