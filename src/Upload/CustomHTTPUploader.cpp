/*
 * Posts a file as a multipart form to an endpoint the user configured and finds the link in
 * whatever comes back. An upload validates the configuration first, builds the form, adds the
 * user's headers and leaves the answer to responseURL, which tries several JSON paths and then
 * plain text. Later steps rely on that validation: the endpoint is dereferenced without another
 * check, and header text that does not parse would be left out without a message.
 */
#include "Upload/CustomHTTPUploader.h"

#include "Upload/MultipartForm.h"
#include "Upload/UploadExchange.h"
#include "Utilities/Localizer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

QString fileField(const ProviderConfig& config)
{
    return config.nonEmpty(QStringLiteral("fileField")).value_or(QStringLiteral("file"));
}

// Narrower than QString::trimmed, which would strip other white space too. Text of blanks only
// ends with begin equal to end and gives an empty string.
QString trimBlanksAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) {
        ++begin;
    }
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) {
        --end;
    }
    return text.mid(begin, end - begin);
}

} // namespace

bool CustomHTTPUploader::isAllowedEndpoint(const QUrl& url)
{
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        return false;
    }
    // The host is compared as a whole, so plain http to "localhost.example" is refused. QUrl gives
    // an IPv6 host without its brackets, hence "::1".
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    return scheme == QLatin1String("https")
        || (scheme == QLatin1String("http")
            && (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1")
                || host == QLatin1String("::1")));
}

std::optional<QString> CustomHTTPUploader::validate(const ProviderConfig& config) const
{
    const auto endpoint = config.nonEmpty(QStringLiteral("endpoint"));
    if (!endpoint || !isAllowedEndpoint(QUrl(*endpoint, QUrl::StrictMode))) {
        return Localizer::string(QStringLiteral("uploadCustomInvalidEndpoint"));
    }
    const QString field = fileField(config);
    // The name is written between quotes in a part's header line, where a quote or a line break
    // would end it early.
    if (field.contains(u'\r') || field.contains(u'\n') || field.contains(u'"')) {
        return Localizer::string(QStringLiteral("uploadCustomInvalidFileField"));
    }
    // Absent headers parse to an empty map and pass; only text that cannot be parsed gives
    // nothing.
    if (!parseHeaders(config.nonEmpty(QStringLiteral("headers")))) {
        return Localizer::string(QStringLiteral("uploadCustomInvalidHeader"));
    }
    return std::nullopt;
}

std::optional<QMap<QString, QString>> CustomHTTPUploader::parseHeaders(const std::optional<QString>& text)
{
    QMap<QString, QString> headers;
    if (!text) {
        return headers;
    }
    // The pair "\r\n" comes first so that it counts as one break. Splitting at the other break
    // characters as well keeps them out of names and values.
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
    for (const QString& rawLine : text->split(lineBreaks)) {
        const QString line = trimBlanksAndTabs(rawLine);
        if (line.isEmpty()) {
            continue;
        }
        // Only the first colon separates, so "X-Ref: a:b" gives the name "X-Ref" and the value
        // "a:b". A missing value is accepted as empty, a missing name is not.
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) {
            return std::nullopt;
        }
        const QString name = trimBlanksAndTabs(line.left(colon));
        if (name.isEmpty()) {
            return std::nullopt;
        }
        // A name given twice keeps its later value. Names that differ only in case remain separate
        // entries here and are brought together in applyHeaders.
        headers.insert(name, trimBlanksAndTabs(line.mid(colon + 1)));
    }
    return headers;
}

void CustomHTTPUploader::applyHeaders(const std::optional<QString>& text, UploadRequest& request)
{
    const auto headers = parseHeaders(text);
    if (!headers) {
        return;
    }
    for (auto it = headers->begin(); it != headers->end(); ++it) {
        // These three describe the body and the connection. A user's Content-Type, for example,
        // would lose the boundary that MultipartForm put into it, and the server could not split
        // the parts.
        const QString lower = it.key().toLower();
        if (lower == QLatin1String("content-type") || lower == QLatin1String("content-length")
            || lower == QLatin1String("host")) {
            continue;
        }
        // Header names ignore case, so an entry such as "x-token" has to replace "X-Token" instead
        // of being sent beside it. With both in the map, the one later in the map's order wins.
        request.headers.removeIf(
            [&](const auto& header) { return QString::fromUtf8(header.first).toLower() == lower; });
        request.setHeader(it.key().toUtf8(), it.value().toUtf8());
    }
}

// Walks the path through nested objects: "data.url" takes "data" from the root and "url" from
// that. Arrays are not entered, so a path into one gives nothing. A path without components, such
// as ".", gives the root itself.
std::optional<QJsonValue> CustomHTTPUploader::value(const QJsonValue& root, const QString& path)
{
    QJsonValue current = root;
    for (const QString& component : path.split(u'.', Qt::SkipEmptyParts)) {
        if (!current.isObject() || !current.toObject().contains(component)) {
            return std::nullopt;
        }
        current = current.toObject().value(component);
    }
    return current;
}

std::optional<QUrl> CustomHTTPUploader::validURL(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return std::nullopt;
    }
    return url;
}

std::optional<QUrl> CustomHTTPUploader::responseURL(const QByteArray& answer, const std::optional<QString>& path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (error.error == QJsonParseError::NoError) {
        const QJsonValue root = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        QStringList paths;
        // The configured path is only the first candidate. One that is missing, is not a string or
        // is not a usable link leads on to the next, so a wrong path can still end in a link from
        // "url".
        if (path && !path->trimmed().isEmpty()) {
            paths << path->trimmed();
        }
        paths << QStringLiteral("url") << QStringLiteral("data.url") << QStringLiteral("data.links.url")
              << QStringLiteral("link") << QStringLiteral("data.link");
        for (const QString& candidate : paths) {
            const auto found = value(root, candidate);
            if (found && found->isString()) {
                if (auto url = validURL(found->toString())) {
                    return url;
                }
            }
        }
    }
    // Reached for an answer that is not JSON and also for JSON in which no candidate gave a link.
    // Stateless decoding reports a sequence cut off at the end as an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError() means something only after
    // this line.
    const QString text = decoder.decode(answer);
    return decoder.hasError() ? std::nullopt : validURL(text);
}

void CustomHTTPUploader::upload(const UploadBody& body, const QString& fileName, const QString& contentType,
    const ProviderConfig& config, Progress progress, Completion completion) const
{
    if (const auto message = validate(config)) {
        completion(UploadError::invalidConfig(*message));
        return;
    }
    const QUrl endpoint(*config.nonEmpty(QStringLiteral("endpoint")), QUrl::StrictMode);
    QString formName = fileName;
    // MultipartForm writes the name unescaped between quotes. A quote becomes an apostrophe and
    // line breaks become their percent forms, so the header stays on one line.
    formName.replace(u'"', u'\'').replace(u'\r', QLatin1String("%0D")).replace(u'\n', QLatin1String("%0A"));
    MultipartForm form;
    form.addFile(fileField(config), formName, contentType, body);
    UploadRequest request;
    request.method = "POST";
    request.url = endpoint;
    // The form sets Content-Type and Content-Length for the finished body, so no part may be added
    // after this.
    std::vector<UploadBody> parts = form.finish(request);
    applyHeaders(config.nonEmpty(QStringLiteral("headers")), request);
    const auto path = config.nonEmpty(QStringLiteral("responsePath"));
    UploadExchange::send(request, std::move(parts), std::move(progress), std::move(completion),
        [path](const UploadResponse& response) -> Result {
            if (auto link = responseURL(response.body, path)) {
                return *link;
            }
            return UploadError::unexpectedResponse(Localizer::string(QStringLiteral("uploadCustomResponseURLMissing")));
        });
}
