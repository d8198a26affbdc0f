/*
 * Wraps Qt's hash classes so that signers can pass text or bytes and get raw digests or
 * hexadecimal text; text is converted to UTF-8 first.
 */
#include "Upload/UploadCrypto.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace UploadCrypto {

QByteArray hmacSHA256(const QByteArray& key, const QByteArray& message)
{
    // Qt takes the message first and the key second, the reverse of this function's own order.
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

QByteArray hmacSHA1(const QByteArray& key, const QByteArray& message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha1);
}

QByteArray hmacSHA1(const QString& key, const QString& message)
{
    return hmacSHA1(key.toUtf8(), message.toUtf8());
}

QString sha1Hex(const QString& text)
{
    return hex(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1));
}

QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QString sha256Hex(const QByteArray& bytes)
{
    return hex(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
}

} // namespace UploadCrypto
