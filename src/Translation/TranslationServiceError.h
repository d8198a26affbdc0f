#pragma once

#include <QString>

#include <stdexcept>

// A failure of a translation provider, with the text the user is shown.
class TranslationServiceError : public std::runtime_error {
public:
    enum class Case { http, missingAPIKey, badEndpoint, badResponse, appleTranslationUnavailable, keychainUnavailable };

    // body: the start of the service's answer (never a URL of ours).
    static TranslationServiceError http(int status, const QString& body);
    static TranslationServiceError missingAPIKey() { return TranslationServiceError(Case::missingAPIKey); }
    static TranslationServiceError badEndpoint() { return TranslationServiceError(Case::badEndpoint); }
    static TranslationServiceError badResponse() { return TranslationServiceError(Case::badResponse); }
    static TranslationServiceError appleTranslationUnavailable()
    {
        return TranslationServiceError(Case::appleTranslationUnavailable);
    }
    // The API key could not be read: the keyring is locked or silent.
    static TranslationServiceError keychainUnavailable() { return TranslationServiceError(Case::keychainUnavailable); }

    Case errorCase() const { return case_; }
    int statusCode() const { return status_; }
    const QString& body() const { return body_; }
    QString errorDescription() const;

private:
    explicit TranslationServiceError(Case errorCase, int status = 0, QString body = {});

    Case case_;
    int status_;
    QString body_;
};
