/*
 * Turns upload failures into text for the user. Server answers are decoded, stripped of secrets
 * and control characters and shortened when the error is made; the localized prefix is added only
 * when description() is called.
 */
#include "Upload/UploadError.h"

#include "Utilities/Localizer.h"
#include "Utilities/SecretText.h"

#include <QStringDecoder>

namespace {

// Control characters other than line breaks and tabs could rearrange what a
// toast or log shows; they become U+FFFD.
QString plainText(QString text)
{
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control && c != u'\n' && c != u'\t' && c != u'\r') {
            c = QChar::ReplacementCharacter;
        }
    }
    // An answer of 2500 characters keeps its first 2000 and gains an ellipsis, 2001 in all.
    if (text.size() > UploadError::maxDetailLength) {
        text.truncate(UploadError::maxDetailLength);
        text += QChar(0x2026);
    }
    return text;
}

} // namespace

UploadError UploadError::fromResponse(int statusCode, const QByteArray& body, const QStringList& secrets)
{
    // Stateless makes a character cut off at the end of the body count as an error instead of
    // waiting for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing the result in a QString runs the conversion; hasError() means nothing before that.
    QString text = decoder.decode(body);
    if (decoder.hasError()) {
        return server(statusCode, QStringLiteral("HTTP %1").arg(statusCode));
    }
    // Secrets are blanked before the text is cut, otherwise one lying across the limit would no
    // longer match and its first part would stay.
    return server(statusCode, plainText(SecretText::blanked(text, secrets)));
}

QString UploadError::description() const
{
    switch (kind_) {
    case Kind::invalidConfig:
        return Localizer::string(QStringLiteral("uploadErrInvalidConfigPrefix")) + u' ' + detail_;
    case Kind::network:
        return Localizer::string(QStringLiteral("uploadErrNetworkPrefix")) + u' ' + detail_;
    case Kind::server:
        // The status is filled in before detail_ is appended, so a "%1" in the server's text is
        // left as it is.
        return Localizer::string(QStringLiteral("uploadErrServerPrefix")).arg(statusCode_) + u' ' + detail_;
    case Kind::unexpectedResponse:
        return Localizer::string(QStringLiteral("uploadErrUnexpectedResponsePrefix")) + u' ' + detail_;
    case Kind::missingConfig:
        return Localizer::string(QStringLiteral("uploadErrMissingConfig"));
    case Kind::badFileName:
        return Localizer::string(QStringLiteral("uploadErrBadFileName"));
    }
    return {};
}

UploadError UploadError::blanking(const QStringList& secrets) const
{
    return { kind_, statusCode_, SecretText::blanked(detail_, secrets) };
}
