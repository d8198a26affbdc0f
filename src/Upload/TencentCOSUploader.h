#pragma once

#include "Upload/UploaderProtocol.h"

// Tencent COS: one PUT with the "q-sign-algorithm=sha1" authorization.
class TencentCOSUploader final : public UploaderProtocol {
public:
    std::optional<QString> validate(const ProviderConfig& config) const override;
    void upload(const UploadBody& body, const QString& fileName, const QString& contentType,
        const ProviderConfig& config, Progress progress, Completion completion) const override;

    static QString encodedKey(const QString& key);
    // keyTime: "start;end" in seconds since the epoch.
    static QString authorization(
        const QString& secretId, const QString& secretKey, const QString& keyTime, const QString& objectKey);
    static QUrl finalURL(const std::optional<QString>& custom, const QString& defaultHost, const QString& key);
};
