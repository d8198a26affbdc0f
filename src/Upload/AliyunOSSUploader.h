#pragma once

#include "Upload/UploaderProtocol.h"

// Aliyun OSS: one PUT signed with the "OSS" header signature, stored public-read.
class AliyunOSSUploader final : public UploaderProtocol {
public:
    std::optional<QString> validate(const ProviderConfig& config) const override;
    void upload(const UploadBody& body, const QString& fileName, const QString& contentType,
        const ProviderConfig& config, Progress progress, Completion completion) const override;

    static QString stringToSign(const QString& contentType, const QString& date, const QString& resource);
    // The custom base with one trailing "/" dropped, then "/" and the key; no
    // scheme is added. Nothing when it does not parse.
    static std::optional<QUrl> customLink(const QString& base, const QString& encodedKey);
};
