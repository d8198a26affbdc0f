/*
 * Maps each provider kind to its display name, its configuration field names and the uploader that
 * serves it. The field table and the uploader table are both indexed by the kind's numeric value,
 * so their rows must follow the enum's order; displayName() uses a switch and does not depend on
 * it. A new kind needs an entry in all three places.
 */
#include "Upload/UploadProviderKind.h"

#include "Upload/AliyunOSSUploader.h"
#include "Upload/CustomHTTPUploader.h"
#include "Upload/QiniuUploader.h"
#include "Upload/R2Uploader.h"
#include "Upload/S3Uploader.h"
#include "Upload/TencentCOSUploader.h"
#include "Utilities/Localizer.h"

#include <array>

namespace UploadProviderKinds {

namespace {

// The names in secret are repeated from required or optional; they mark fields and do not add any.
struct KindFields {
    QStringList required;
    QStringList optional;
    QStringList secret;
};

const KindFields& fields(UploadProviderKind kind)
{
    // In declaration order of the kinds.
    static const std::array<KindFields, 6> table { {
        { { "secretId", "secretKey", "bucket", "region" }, { "path", "customUrl" }, { "secretKey" } },
        { { "accessKey", "secretKey", "bucket", "domain" }, { "region", "path" }, { "secretKey" } },
        { { "accessKeyId", "accessKeySecret", "bucket", "area" }, { "path", "customUrl" }, { "accessKeySecret" } },
        { { "accessKeyId", "secretAccessKey", "bucket", "region" }, { "endpoint", "path", "customUrl" },
            { "secretAccessKey" } },
        { { "accessKeyId", "secretAccessKey", "accountId", "bucket" }, { "path", "customUrl" }, { "secretAccessKey" } },
        { { "endpoint" }, { "fileField", "headers", "responsePath" }, { "headers" } },
    } };
    // at() checks the range, so a kind without a row throws std::out_of_range instead of reading
    // past the table.
    return table.at(size_t(kind));
}

} // namespace

QString displayName(UploadProviderKind kind)
{
    // The product names written here directly are the same in every language; the others are
    // looked up on each call and follow the current interface language.
    switch (kind) {
    case UploadProviderKind::tencent:
        return Localizer::string(QStringLiteral("providerTencentCOS"));
    case UploadProviderKind::qiniu:
        return Localizer::string(QStringLiteral("providerQiniuKodo"));
    case UploadProviderKind::aliyun:
        return Localizer::string(QStringLiteral("providerAliyunOSS"));
    case UploadProviderKind::s3:
        return QStringLiteral("Amazon S3");
    case UploadProviderKind::r2:
        return QStringLiteral("Cloudflare R2");
    case UploadProviderKind::custom:
        return Localizer::string(QStringLiteral("providerCustomHTTP"));
    }
    return {};
}

// The reference points into a static table and stays valid after the call, as it does for the
// optional and secret keys.
const QStringList& requiredKeys(UploadProviderKind kind)
{
    return fields(kind).required;
}

const QStringList& optionalKeys(UploadProviderKind kind)
{
    return fields(kind).optional;
}

const QStringList& secretKeys(UploadProviderKind kind)
{
    return fields(kind).secret;
}

const UploaderProtocol& uploaderType(UploadProviderKind kind)
{
    // Built on the first call and shared by all callers after that; callers get a const reference
    // and must not delete it.
    static const TencentCOSUploader tencent;
    static const QiniuUploader qiniu;
    static const AliyunOSSUploader aliyun;
    static const S3Uploader s3;
    static const R2Uploader r2;
    static const CustomHTTPUploader custom;
    // Index 0 is tencent here and in the field table; swapping entries in one table alone would
    // pair an uploader with another provider's fields.
    static const std::array<const UploaderProtocol*, 6> table { &tencent, &qiniu, &aliyun, &s3, &r2, &custom };
    return *table.at(size_t(kind));
}

} // namespace UploadProviderKinds
