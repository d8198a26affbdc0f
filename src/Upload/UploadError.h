#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Every way an upload can fail, with the text shown to the user. The text is
// made in the current interface language each time it is asked for.
class UploadError {
public:
    enum class Kind { invalidConfig, network, server, unexpectedResponse, missingConfig, badFileName };

    static UploadError invalidConfig(const QString& detail) { return { Kind::invalidConfig, 0, detail }; }
    static UploadError network(const QString& detail) { return { Kind::network, 0, detail }; }
    static UploadError server(int statusCode, const QString& detail) { return { Kind::server, statusCode, detail }; }
    static UploadError unexpectedResponse(const QString& detail) { return { Kind::unexpectedResponse, 0, detail }; }
    static UploadError missingConfig() { return { Kind::missingConfig, 0, {} }; }
    // The file's own name cannot become an object key (a control character).
    static UploadError badFileName() { return { Kind::badFileName, 0, {} }; }
    // A refusal by the service: the answer as plain text with the secrets
    // blanked, cut short, or "HTTP <status>" when it is not UTF-8.
    static UploadError fromResponse(int statusCode, const QByteArray& body, const QStringList& secrets = {});

    Kind kind() const { return kind_; }
    int statusCode() const { return statusCode_; }
    const QString& detail() const { return detail_; }
    QString description() const;
    // The same error with the given secrets blanked from the server's text.
    UploadError blanking(const QStringList& secrets) const;

    bool operator==(const UploadError&) const = default;

    // The longest answer text an error keeps.
    static constexpr int maxDetailLength = 2000;

private:
    UploadError(Kind kind, int statusCode, QString detail)
        : kind_(kind)
        , statusCode_(statusCode)
        , detail_(std::move(detail))
    {
    }

    Kind kind_;
    int statusCode_;
    QString detail_;
};
