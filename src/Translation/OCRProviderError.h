#pragma once

#include <QString>

#include <stdexcept>

// A failure of text recognition, with the message the user is shown.
class OCRProviderError : public std::runtime_error {
public:
    enum class Case { http, service, configuration, endpoint, image, response, timeout, keychain };

    static OCRProviderError http(int status);
    static OCRProviderError service(const QString& detail);
    static OCRProviderError configuration() { return OCRProviderError(Case::configuration); }
    static OCRProviderError endpoint() { return OCRProviderError(Case::endpoint); }
    static OCRProviderError image() { return OCRProviderError(Case::image); }
    static OCRProviderError response() { return OCRProviderError(Case::response); }
    static OCRProviderError timeout() { return OCRProviderError(Case::timeout); }
    // A secret the request needs could not be read: the keyring is locked or silent.
    static OCRProviderError keychain() { return OCRProviderError(Case::keychain); }

    Case errorCase() const { return case_; }
    int statusCode() const { return status_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const;

    bool operator==(const OCRProviderError& other) const
    {
        return case_ == other.case_ && status_ == other.status_ && detail_ == other.detail_;
    }

private:
    explicit OCRProviderError(Case errorCase, int status = 0, QString detail = {});

    Case case_;
    int status_;
    QString detail_;
};
