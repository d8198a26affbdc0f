/*
 * Collects credentials from request headers and blanks secrets out of text. The lists that
 * credentialsIn returns can be handed to blanked as its secrets.
 */
#include "Utilities/SecretText.h"

#include <QUrl>

#include <algorithm>

namespace SecretText {

QString mask()
{
    return QStringLiteral("\u2022\u2022\u2022\u2022");
}

QString blanked(QString text, QStringList secrets)
{
    QStringList forms;
    for (const QString& secret : secrets) {
        const QString trimmed = secret.trimmed();
        if (trimmed.size() < minimumLength) {
            continue;
        }
        forms << trimmed;
        // Inside a URL a secret appears percent-encoded: "a+b" is also looked for as "a%2Bb".
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(trimmed));
        if (encoded != trimmed) {
            forms << encoded;
        }
    }
    // Longest first: if one secret begins with another, replacing the shorter one first would
    // leave the rest of the longer one readable.
    std::sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& form : forms) {
        text.replace(form, mask());
    }
    return text;
}

QStringList credentialsIn(const QString& headerValue)
{
    const QString value = headerValue.trimmed();
    QStringList credentials { value };
    // "Bearer abc" gives both "Bearer abc" and "abc", so the token is also found without its
    // scheme.
    const qsizetype space = value.lastIndexOf(u' ');
    if (space > 0) {
        credentials << value.mid(space + 1);
    }
    return credentials;
}

QStringList credentialsIn(const QList<std::pair<QByteArray, QByteArray>>& headers)
{
    static const QList<QByteArray> publicHeaders { "accept", "anthropic-version", "content-disposition",
        "content-length", "content-md5", "content-type", "date", "expect", "host", "user-agent", "x-amz-content-sha256",
        "x-amz-date" };
    QStringList credentials;
    for (const auto& [name, value] : headers) {
        // Names are lower-cased for the lookup, so entries in the list must be lower case. A
        // header not listed counts as secret.
        if (!publicHeaders.contains(name.toLower())) {
            credentials << credentialsIn(QString::fromUtf8(value));
        }
    }
    return credentials;
}

} // namespace SecretText
