#include "Upload/UploaderProtocol.h"

#include "Upload/UploadProviderKind.h"
#include "Utilities/Localizer.h"

std::optional<QString> UploaderProtocol::missingRequiredField(const ProviderConfig& config)
{
    for (const QString& key : UploadProviderKinds::requiredKeys(config.kind)) {
        if (!config.nonEmpty(key)) {
            return Localizer::string(QStringLiteral("missingField")).arg(key);
        }
    }
    return std::nullopt;
}
