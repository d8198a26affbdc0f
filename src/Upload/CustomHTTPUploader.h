#pragma once

#include "Upload/UploaderProtocol.h"

#include <QJsonValue>
#include <QMap>

struct UploadRequest;

// A multipart form POST to the user's own endpoint; the link is taken from
// the answer.
class CustomHTTPUploader final : public UploaderProtocol {
public:
    std::optional<QString> validate(const ProviderConfig& config) const override;
    void upload(const UploadBody& body, const QString& fileName, const QString& contentType,
        const ProviderConfig& config, Progress progress, Completion completion) const override;

    // "Name: value" lines; nothing when a line has no ":" or no name.
    static std::optional<QMap<QString, QString>> parseHeaders(const std::optional<QString>& text);
    // Sets the parsed headers, except Content-Type, Content-Length and Host.
    static void applyHeaders(const std::optional<QString>& text, UploadRequest& request);
    // The configured path, then "url", "data.url", "data.links.url", "link",
    // "data.link", then the whole answer as text.
    static std::optional<QUrl> responseURL(const QByteArray& answer, const std::optional<QString>& path);
    static std::optional<QJsonValue> value(const QJsonValue& root, const QString& path);
    static std::optional<QUrl> validURL(const QString& text);
    // https to any host; http only to this machine.
    static bool isAllowedEndpoint(const QUrl& url);
};
