#pragma once

#include "Platform/CancellationToken.h"
#include "Utilities/TranslationLanguage.h"

#include <QString>

#include <memory>

// The system's on-device translation, where one exists.
class AppleTranslationSessionProviding {
public:
    virtual ~AppleTranslationSessionProviding() = default;
    virtual QString translate(const QString& text, TranslationLanguage target, const CancellationToken& token) = 0;
    // Gives up the waiting request.
    virtual void cancel() = 0;
};

namespace AppleTranslationSessionProviderFactory {

// Nothing: this platform has no system translation service.
inline std::unique_ptr<AppleTranslationSessionProviding> makeProvider()
{
    return nullptr;
}

} // namespace AppleTranslationSessionProviderFactory
