/*
 * Holds the key and address rules the uploaders share and carries out the signed PUT. An upload
 * passes from putWithConfig, which completes the request from the configuration, to put, which
 * hashes the payload on a pool thread, and then to signAndSend on the application's thread. The
 * hash has to come first because it goes into both the signature and a header. Failures reach the
 * caller through the completion, and a successful response yields the link chosen before sending.
 */
#include "Upload/S3Common.h"

#include "Upload/AWSV4Signer.h"
#include "Upload/UploadExchange.h"
#include "Utilities/Localizer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>

namespace S3Common {

namespace {

void signAndSend(const UploadBody& body, const PutRequest& request, const QString& payloadHash,
    UploaderProtocol::Progress progress, UploaderProtocol::Completion completion)
{
    // The time is taken once, after hashing: the date header and the signature both use input.now,
    // and two readings of the clock could disagree.
    AWSV4Signer::Input input { request.host, request.canonicalURI, request.region, request.accessKeyId,
        request.secretAccessKey, request.contentType, payloadHash, QDateTime::currentDateTimeUtc() };
    const auto url = parseURL(QStringLiteral("https://") + request.host + request.canonicalURI);
    if (!url) {
        completion(UploadError::invalidConfig(QStringLiteral("bad endpoint")));
        return;
    }
    UploadRequest http;
    http.method = "PUT";
    http.url = *url;
    http.setHeader("Host", request.host.toUtf8());
    http.setHeader("X-Amz-Date", AWSV4Signer::timestamps(input.now).amz.toUtf8());
    http.setHeader("X-Amz-Content-Sha256", payloadHash.toUtf8());
    http.setHeader("Content-Type", request.contentType.toUtf8());
    http.setHeader("Content-Length", QByteArray::number(body.size()));
    http.setHeader("Authorization", AWSV4Signer::authorization(input).toUtf8());
    const QUrl link = request.publicURL;
    // The response body is not consulted; the link was settled before the request was sent.
    UploadExchange::send(http, { body }, std::move(progress), std::move(completion),
        [link](const UploadResponse&) -> UploaderProtocol::Result { return link; });
}

} // namespace

QString normalizePrefix(const std::optional<QString>& prefix)
{
    if (!prefix || prefix->isEmpty()) {
        return {};
    }
    qsizetype begin = 0;
    qsizetype end = prefix->size();
    // Outer slashes are skipped by index and inner ones are kept: for "//img/2024/" begin stops at
    // 2 and end at 10, giving "img/2024/". For "///" the two meet and the result is empty, so a
    // key never starts with a lone "/" from the prefix.
    while (begin < end && prefix->at(begin) == u'/') {
        ++begin;
    }
    while (end > begin && prefix->at(end - 1) == u'/') {
        --end;
    }
    return begin < end ? prefix->mid(begin, end - begin) + u'/' : QString();
}

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString removeDotSegments(const QString& key)
{
    QStringList kept;
    for (const QString& segment : key.split(u'/')) {
        if (segment == QLatin1String("..")) {
            // A ".." with nothing before it is dropped, so the key cannot climb above its root:
            // "../a/./b/../c.png" becomes "a/c.png".
            if (!kept.isEmpty()) {
                kept.removeLast();
            }
        } else if (segment != u'.') {
            kept.append(segment);
        }
    }
    return kept.join(u'/');
}

std::optional<QString> objectKey(const ProviderConfig& config, const QString& fileName)
{
    // The prefix is empty or ends in "/", so the file name can follow directly.
    const QString key = normalizePrefix(config.nonEmpty(QStringLiteral("path"))) + fileName;
    if (hasControlCharacter(key)) {
        return std::nullopt;
    }
    // The request path is sent with "." and ".." resolved, so the key that is
    // signed and reported must be the resolved one too.
    return removeDotSegments(key);
}

QString stripScheme(const QString& text)
{
    QString host = text.trimmed();
    if (host.startsWith(QLatin1String("https://"))) {
        host.remove(0, 8);
    }
    if (host.startsWith(QLatin1String("http://"))) {
        host.remove(0, 7);
    }
    while (host.endsWith(u'/')) {
        host.chop(1);
    }
    return host;
}

std::optional<QUrl> customURL(const QString& base, const QString& encodedKey)
{
    QString text = base.trimmed();
    if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://"))) {
        text.prepend(QStringLiteral("https://"));
    }
    while (text.endsWith(u'/')) {
        text.chop(1);
    }
    return parseURL(text + u'/' + encodedKey);
}

std::optional<QUrl> parseURL(const QString& text)
{
    // Strict mode makes malformed text invalid instead of having QUrl repair it, which could yield
    // an address other than the one written.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        return std::nullopt;
    }
    return url;
}

bool hasHost(const QUrl& url, const QString& host)
{
    // host() leaves out the port, so a name given with one does not match. The comparison catches
    // parts that end the host early: "s3.x/y.amazonaws.com" parses to the host "s3.x".
    return url.host().compare(host, Qt::CaseInsensitive) == 0;
}

void put(const UploadBody& body, const PutRequest& request, UploaderProtocol::Progress progress,
    UploaderProtocol::Completion completion)
{
    // Checked before hashing, so a bad address is reported at once, within this call.
    if (!parseURL(QStringLiteral("https://") + request.host + request.canonicalURI)) {
        completion(UploadError::invalidConfig(QStringLiteral("bad endpoint")));
        return;
    }
    // A large file takes a while to hash: off the main thread, then back.
    QPointer<QCoreApplication> app = QCoreApplication::instance();
    // The body and the request are captured by value because the references may be gone when the
    // pool runs the task.
    QThreadPool::globalInstance()->start(
        [app, body, request, progress = std::move(progress), completion = std::move(completion)]() mutable {
            const QString hash = body.sha256Hex();
            // With the application gone there is no thread to return to, and neither handler is
            // called.
            if (!app) {
                return;
            }
            // The queued call with app as context runs the rest on the application's thread, so
            // the completion is not called from the pool.
            QMetaObject::invokeMethod(
                app,
                [body, request, hash, progress = std::move(progress), completion = std::move(completion)]() mutable {
                    // A SHA-256 in hex has 64 characters even for an empty payload, so an empty
                    // string can stand for a failed read.
                    if (hash.isEmpty()) {
                        completion(UploadError::network(Localizer::string(QStringLiteral("uploadFileReadFailed"))));
                        return;
                    }
                    signAndSend(body, request, hash, std::move(progress), std::move(completion));
                },
                Qt::QueuedConnection);
        });
}

void putWithConfig(const UploadBody& body, PutRequest request, const ProviderConfig& config, const QString& contentType,
    const QUrl& address, const QString& encodedKey, UploaderProtocol::Progress progress,
    UploaderProtocol::Completion completion)
{
    request.accessKeyId = config.trimmed(QStringLiteral("accessKeyId"));
    request.secretAccessKey = config.trimmed(QStringLiteral("secretAccessKey"));
    request.contentType = contentType;
    request.publicURL = address;
    if (const auto base = config.nonEmpty(QStringLiteral("customUrl"))) {
        // A custom base that forms no valid address does not stop the upload; the request address
        // is reported instead.
        request.publicURL = customURL(*base, encodedKey).value_or(address);
    }
    put(body, request, std::move(progress), std::move(completion));
}

} // namespace S3Common
