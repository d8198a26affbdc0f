/*
 * Holds the steps that providers share around an upload: a configuration is checked for its
 * required fields, an object key is made only after that check, and credentials are blanked from a
 * failure's text.
 */
#include "Upload/UploaderProtocol.h"

#include "Upload/S3Common.h"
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

std::optional<QString> UploaderProtocol::checkedObjectKey(
    const ProviderConfig& config, const QString& fileName, const Completion& completion) const
{
    // Each refusal runs the completion here, so a caller that gets nothing must return without
    // completing a second time.
    if (const auto message = validate(config)) {
        completion(UploadError::invalidConfig(*message));
        return std::nullopt;
    }
    auto key = S3Common::objectKey(config, fileName);
    if (!key) {
        // A control character puts the blame on the file name, anything else on the configured
        // path.
        completion(S3Common::hasControlCharacter(fileName) ? UploadError::badFileName()
                                                           : UploadError::invalidConfig(QStringLiteral("bad path")));
    }
    return key;
}

UploaderProtocol::Result UploaderProtocol::withoutCredentials(Result result, const ProviderConfig& config)
{
    if (const auto* error = std::get_if<UploadError>(&result)) {
        return error->blanking(config.credentials());
    }
    return result;
}
