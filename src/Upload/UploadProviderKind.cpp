#include "Upload/UploadProviderKind.h"

#include "Upload/AliyunOSSUploader.h"
#include "Upload/CustomHTTPUploader.h"
#include "Upload/QiniuUploader.h"
#include "Upload/R2Uploader.h"
#include "Upload/S3Uploader.h"
#include "Upload/TencentCOSUploader.h"
#include "Utilities/Localizer.h"

namespace UploadProviderKinds {

namespace {

struct KindFields {
    QStringList required;
    QStringList optional;
    QStringList secret;
};

const KindFields& fields(UploadProviderKind kind)
{
    static const KindFields tencent { { "secretId", "secretKey", "bucket", "region" }, { "path", "customUrl" },
        { "secretKey" } };
    static const KindFields qiniu { { "accessKey", "secretKey", "bucket", "domain" }, { "region", "path" },
        { "secretKey" } };
    static const KindFields aliyun { { "accessKeyId", "accessKeySecret", "bucket", "area" }, { "path", "customUrl" },
        { "accessKeySecret" } };
    static const KindFields s3 { { "accessKeyId", "secretAccessKey", "bucket", "region" },
        { "endpoint", "path", "customUrl" }, { "secretAccessKey" } };
    static const KindFields r2 { { "accessKeyId", "secretAccessKey", "accountId", "bucket" }, { "path", "customUrl" },
        { "secretAccessKey" } };
    static const KindFields custom { { "endpoint" }, { "fileField", "headers", "responsePath" }, { "headers" } };
    switch (kind) {
    case UploadProviderKind::tencent:
        return tencent;
    case UploadProviderKind::qiniu:
        return qiniu;
    case UploadProviderKind::aliyun:
        return aliyun;
    case UploadProviderKind::s3:
        return s3;
    case UploadProviderKind::r2:
        return r2;
    case UploadProviderKind::custom:
        return custom;
    }
    return custom;
}

} // namespace

QString displayName(UploadProviderKind kind)
{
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
    static const TencentCOSUploader tencent;
    static const QiniuUploader qiniu;
    static const AliyunOSSUploader aliyun;
    static const S3Uploader s3;
    static const R2Uploader r2;
    static const CustomHTTPUploader custom;
    switch (kind) {
    case UploadProviderKind::tencent:
        return tencent;
    case UploadProviderKind::qiniu:
        return qiniu;
    case UploadProviderKind::aliyun:
        return aliyun;
    case UploadProviderKind::s3:
        return s3;
    case UploadProviderKind::r2:
        return r2;
    case UploadProviderKind::custom:
        return custom;
    }
    return custom;
}

} // namespace UploadProviderKinds
