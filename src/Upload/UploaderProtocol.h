#pragma once

#include "Upload/ProviderConfig.h"
#include "Upload/UploadBody.h"
#include "Upload/UploadError.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

// One storage provider. Stateless: one instance per kind lives for the
// whole process (UploadProviderKinds::uploaderType).
class UploaderProtocol {
public:
    using Progress = std::function<void(double)>;
    using Result = std::variant<QUrl, UploadError>;
    using Completion = std::function<void(Result)>;

    virtual ~UploaderProtocol() = default;

    // Nothing when the configuration is complete enough to try an upload,
    // else one message for the user. Never touches the network.
    virtual std::optional<QString> validate(const ProviderConfig& config) const = 0;
    // Stores the body as `fileName` and reports its public link. Progress is
    // the fraction of the request body sent. The completion runs exactly
    // once, on the main thread; a configuration refused before any request
    // completes before this returns.
    virtual void upload(const UploadBody& body, const QString& fileName, const QString& contentType,
        const ProviderConfig& config, Progress progress, Completion completion) const = 0;

    // The result with the configuration's credentials blanked from a failure's text.
    static Result withoutCredentials(Result result, const ProviderConfig& config);

protected:
    // The "missingField" message for the first required key without a value.
    static std::optional<QString> missingRequiredField(const ProviderConfig& config);
    // After validation, the object key ("path" prefix and file name); when
    // either is refused, completes with the error and gives nothing.
    std::optional<QString> checkedObjectKey(
        const ProviderConfig& config, const QString& fileName, const Completion& completion) const;
};
