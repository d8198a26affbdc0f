#pragma once

#include "Upload/UploaderProtocol.h"

// Cloudflare R2 through its S3 endpoint (path-style, region "auto").
class R2Uploader final : public UploaderProtocol {
public:
    std::optional<QString> validate(const ProviderConfig& config) const override;
    void upload(const UploadBody& body, const QString& fileName, const QString& contentType,
        const ProviderConfig& config, Progress progress, Completion completion) const override;

    // The account id entered bare or as its endpoint address.
    static QString accountId(const QString& text);
};
