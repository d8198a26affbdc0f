#pragma once

#include "Utilities/RawValueEnum.h"

#include <QString>
#include <QStringList>

#include <array>

class UploaderProtocol;

// The storage providers, in the order the user sees them; the default
// provider falls back to the first usable one in this order.
enum class UploadProviderKind { tencent, qiniu, aliyun, s3, r2, custom };

template <> struct RawValues<UploadProviderKind> {
    static constexpr std::array table {
        std::pair { UploadProviderKind::tencent, "tencent" },
        std::pair { UploadProviderKind::qiniu, "qiniu" },
        std::pair { UploadProviderKind::aliyun, "aliyun" },
        std::pair { UploadProviderKind::s3, "s3" },
        std::pair { UploadProviderKind::r2, "r2" },
        std::pair { UploadProviderKind::custom, "custom" },
    };
};

namespace UploadProviderKinds {

// The name shown for the kind, in the current interface language.
QString displayName(UploadProviderKind kind);
// The fields without which the kind cannot upload, in the order they are checked.
const QStringList& requiredKeys(UploadProviderKind kind);
// Fields the uploader reads when present.
const QStringList& optionalKeys(UploadProviderKind kind);
// Credentials: kept in the keychain, never in the settings file.
const QStringList& secretKeys(UploadProviderKind kind);
// The kind's uploader; stateless and alive for the whole process.
const UploaderProtocol& uploaderType(UploadProviderKind kind);

} // namespace UploadProviderKinds
