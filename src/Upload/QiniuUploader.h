#pragma once

#include "Upload/UploaderProtocol.h"

// Qiniu Kodo: a multipart form POST to the region's upload endpoint, with an
// upload token made here from a put policy.
class QiniuUploader final : public UploaderProtocol {
public:
    std::optional<QString> validate(const ProviderConfig& config) const override;
    void upload(const UploadBody& body, const QString& fileName, const QString& contentType,
        const ProviderConfig& config, Progress progress, Completion completion) const override;

    // {"scope":"<bucket>:<key>","deadline":<seconds>} without white space;
    // "/" is not escaped.
    static QString putPolicy(const QString& bucket, const QString& key, qint64 deadline);
    static QByteArray urlSafeBase64(const QByteArray& bytes);
    static QString uploadToken(const QString& accessKey, const QString& secretKey, const QString& policy);
    // Line breaks and quotation marks as the form encoding writes them.
    static QString formFileName(const QString& fileName);
    // The "key" of a JSON answer, else the key that was sent.
    static QString storedKey(const QByteArray& answer, const QString& sentKey);
};
