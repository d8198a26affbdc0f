#pragma once

#include "Upload/UploaderProtocol.h"

// Amazon S3, or any S3-compatible storage reached through "endpoint"
// (path-style, always https).
class S3Uploader final : public UploaderProtocol {
public:
    std::optional<QString> validate(const ProviderConfig& config) const override;
    void upload(const UploadBody& body, const QString& fileName, const QString& contentType,
        const ProviderConfig& config, Progress progress, Completion completion) const override;

    // The endpoint's host and port when it names nothing else (no user, no
    // path, no query); nothing otherwise.
    static std::optional<QString> endpointHost(const QString& endpoint);
};
