#pragma once

#include "Translation/TranslationProviderKind.h"

#include <QString>

// One translation provider's settings; an empty text is a field not set.
struct TranslationConfig {
    QString apiKey;
    QString model;
    QString endpoint;

    // The trimmed field, else the kind's default.
    QString resolvedEndpoint(TranslationProviderKind kind) const;
    QString resolvedModel(TranslationProviderKind kind) const;

    bool operator==(const TranslationConfig&) const = default;

    static QString defaultEndpoint(TranslationProviderKind kind);
    static QString defaultModel(TranslationProviderKind kind);
};
