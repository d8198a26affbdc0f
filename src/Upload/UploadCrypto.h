#pragma once

#include <QByteArray>
#include <QString>

// The digests, keyed hashes and hexadecimal forms the signers use. Pure;
// safe on any thread.
namespace UploadCrypto {

QByteArray hmacSHA256(const QByteArray& key, const QByteArray& message);
QByteArray hmacSHA1(const QByteArray& key, const QByteArray& message);
// Over the UTF-8 bytes of both texts.
QByteArray hmacSHA1(const QString& key, const QString& message);
QString sha1Hex(const QString& text);
QString hex(const QByteArray& bytes);
QString sha256Hex(const QByteArray& bytes);

} // namespace UploadCrypto
