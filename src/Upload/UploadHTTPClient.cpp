/*
 * Sends one request and owns everything it needs until the answer is in. upload() checks the
 * headers and creates a client that no caller holds; start() prepares the request, connects the
 * reply and starts two timers. Timeouts and oversized answers go through abortWith(), and the
 * reply's finished signal leads to finish(), which picks the result, schedules the client's
 * deletion and runs the completion.
 */
#include "Upload/UploadHTTPClient.h"

#include "Platform/BoundedReplyReader.h"
#include "Platform/HttpSession.h"
#include "Platform/NetworkError.h"
#include "Upload/UploadBodyDevice.h"
#include "Upload/UploadTransportSettings.h"
#include "Utilities/NetworkErrorText.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <algorithm>

void UploadRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    headers.append({ name, value });
}

UploadHTTPClient::UploadHTTPClient(Progress progress, Completion completion)
    : progress_(std::move(progress))
    , completion_(std::move(completion))
    , session_(std::make_unique<QNetworkAccessManager>())
    , inactivity_(new QTimer(this))
    , total_(new QTimer(this))
{
    inactivity_->setSingleShot(true);
    total_->setSingleShot(true);
    const auto timedOut = [this] { abortWith(NetworkError::timedOut); };
    connect(inactivity_, &QTimer::timeout, this, timedOut);
    connect(total_, &QTimer::timeout, this, timedOut);
}

UploadHTTPClient::~UploadHTTPClient() = default;

void UploadHTTPClient::upload(
    const UploadRequest& request, std::vector<UploadBody> body, Progress progress, Completion completion)
{
    // This runs before a client exists, so a refused header calls the completion before upload()
    // returns.
    for (const auto& [name, value] : request.headers) {
        if (!HttpSession::isSafeHeaderValue(name) || !HttpSession::isSafeHeaderValue(value)) {
            completion(UploadError::invalidConfig(QStringLiteral("bad header")));
            return;
        }
    }
    auto* client = new UploadHTTPClient(std::move(progress), std::move(completion));
    client->start(request, std::move(body));
}

void UploadHTTPClient::start(const UploadRequest& request, std::vector<UploadBody> body)
{
    const UploadTransportSettings& settings = UploadTransportSettings::shared();
    QUrl url = request.url;
    QNetworkRequest qtRequest;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!settings.extraCertificates.isEmpty()) {
        ssl.addCaCertificates(settings.extraCertificates);
    }
    bool hasHost = std::any_of(request.headers.begin(), request.headers.end(),
        [](const auto& header) { return header.first.compare("host", Qt::CaseInsensitive) == 0; });
    // A route changes only where the connection goes. The Host header and the certificate check
    // keep the name from the original URL, so both must be set before the URL is rewritten.
    if (settings.route) {
        const int defaultPort = url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ? 80 : 443;
        if (const auto target = settings.route(url.host(), url.port(defaultPort))) {
            if (!hasHost) {
                QString authority = url.host(QUrl::FullyEncoded);
                // The port is added only when the URL names one: port 8443 gives "host:8443",
                // while a default port stays out of the header.
                if (url.port() != -1) {
                    authority += u':' + QString::number(url.port());
                }
                qtRequest.setRawHeader("Host", authority.toUtf8());
                hasHost = true;
            }
            qtRequest.setPeerVerifyName(url.host());
            url.setHost(target->address);
            url.setPort(target->port);
        }
    }
    qtRequest.setUrl(url);
    qtRequest.setSslConfiguration(ssl);
    qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    qtRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    qtRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qtRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // setRawHeader replaces an earlier value of the same name, so a repeated header keeps only its
    // last value.
    for (const auto& [name, value] : request.headers) {
        qtRequest.setRawHeader(name, value);
    }

    // The device is a child of the client, while the manager that owns the reply is a member.
    // Members are destroyed before children, so the reply is gone before the device it reads from.
    auto* device = new UploadBodyDevice(std::move(body), this);
    // Large bodies get more total time: 5,000,000 bytes at 1,000,000 per extra second add 5
    // seconds. Division drops the remainder, and a setting of zero or less adds nothing.
    const qint64 allowanceS = settings.bytesPerExtraSecond > 0 ? device->size() / settings.bytesPerExtraSecond : 0;
    task_ = session_->sendCustomRequest(qtRequest, request.method, device);
    reader_ = std::make_unique<BoundedReplyReader>(*task_, maxResponseBytes);
    connect(task_, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        restartInactivityTimer();
        // Qt can report a total of zero or -1, which would give no usable fraction. The inactivity
        // timer has already been restarted by then.
        if (total <= 0 || !progress_) {
            return;
        }
        progress_(std::clamp(double(sent) / double(total), 0.0, 1.0));
    });
    connect(task_, &QNetworkReply::readyRead, this, [this] {
        restartInactivityTimer();
        receive();
    });
    connect(task_, &QNetworkReply::finished, this, &UploadHTTPClient::finish);
    restartInactivityTimer();
    total_->start(std::chrono::milliseconds(qint64(settings.totalTimeoutMs) + allowanceS * 1000));
}

void UploadHTTPClient::restartInactivityTimer()
{
    inactivity_->start(UploadTransportSettings::shared().inactivityTimeoutMs);
}

void UploadHTTPClient::abortWith(int networkErrorCode)
{
    // The first cause wins, so a later abort cannot replace the reason reported to the user.
    // abort() makes the reply emit finished, and finish() turns the code into an error.
    if (abortedWith_ == 0) {
        abortedWith_ = networkErrorCode;
    }
    task_->abort();
}

void UploadHTTPClient::receive()
{
    receivedData_ += reader_->take();
    if (reader_->exceeded()) {
        abortWith(NetworkError::responseTooLarge);
    }
}

void UploadHTTPClient::finish()
{
    inactivity_->stop();
    total_->stop();
    // Bytes that arrived since the last readyRead are collected here. This can itself pass the
    // size limit and set abortedWith_, which is why the field is tested again below.
    if (abortedWith_ == 0) {
        receive();
    }
    const QVariant status = task_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A 404 gives an error code above the transport range together with a valid status, so it
    // becomes an UploadResponse; a failed TLS handshake falls inside the range and becomes a
    // network error.
    const QNetworkReply::NetworkError error = task_->error();
    // Codes from 200 on stand for an HTTP status, which the uploader reads itself.
    const bool transportFailed = error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    Result result = UploadError::unexpectedResponse(QStringLiteral("missing response"));
    if (abortedWith_ != 0) {
        result = UploadError::network(NetworkErrorText::describe(abortedWith_));
    } else if (transportFailed || (error != QNetworkReply::NoError && !status.isValid())) {
        result = UploadError::network(NetworkErrorText::describe(NetworkError::codeFor(error)));
    } else if (status.isValid()) {
        result = UploadResponse { status.toInt(), receivedData_ };
    }
    const Completion completion = std::move(completion_);
    // The client is still inside a signal from its own reply, so deletion waits for the event
    // loop. The completion has been moved to a local and does not depend on the client's members.
    deleteLater();
    completion(std::move(result));
}
