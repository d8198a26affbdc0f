#pragma once

#include "Utilities/OCRProviderKind.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The settings of one text recognition provider. apiKey and secretKey are
// credentials (kept in the keychain); the rest are ordinary settings.
struct OCRProviderConfig {
    QString apiKey;
    QString secretKey;
    QString endpoint;
    QString model;
    QString region = QStringLiteral("ap-guangzhou");

    OCRProviderConfig normalized() const;
    // Throws OCRProviderError::configuration or ::endpoint.
    void validate(OCRProviderKind kind) const;
    QString resolvedEndpoint(OCRProviderKind kind) const;

    // https to any host, plain http only to a loopback host; no user, password
    // or fragment. Throws OCRProviderError::endpoint.
    static QUrl validatedURL(const QString& text);

    // The stored form: a JSON object of the five strings. Decoding needs all
    // five keys with string values.
    QByteArray encoded() const;
    static std::optional<OCRProviderConfig> decoded(const QByteArray& data);

    bool operator==(const OCRProviderConfig&) const = default;
};
