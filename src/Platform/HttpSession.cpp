#include "Platform/HttpSession.h"

#include "Platform/NetworkError.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <mutex>

namespace {

// Lets a cancellation on another thread reach the reply only while it exists.
struct AbortTarget {
    std::mutex mutex;
    QPointer<QNetworkReply> reply;

    void abortLater()
    {
        std::lock_guard lock(mutex);
        if (reply) {
            QMetaObject::invokeMethod(reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        }
    }
    void detach()
    {
        std::lock_guard lock(mutex);
        reply = nullptr;
    }
};

} // namespace

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    for (auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({ name, value });
}

HttpSession::HttpSession()
    : manager_(std::make_unique<QNetworkAccessManager>())
{
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpSession::~HttpSession() = default;

bool HttpSession::isSafeHeaderValue(const QByteArray& value)
{
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return false;
        }
    }
    return true;
}

HttpResponse HttpSession::send(const HttpRequest& request, const CancellationToken& token)
{
    HttpResponse response;
    stream(
        request, token, [&](int status) { response.status = status; },
        [&](const QByteArray& data) {
            response.body += data;
            return true;
        });
    return response;
}

void HttpSession::stream(const HttpRequest& request, const CancellationToken& token,
    const std::function<void(int)>& onStatus, const std::function<bool(const QByteArray&)>& onData)
{
    stream(
        request, token, [&onStatus](int status, qint64) { onStatus(status); }, onData);
}

void HttpSession::stream(const HttpRequest& request, const CancellationToken& token,
    const std::function<void(int, qint64)>& onHead, const std::function<bool(const QByteArray&)>& onData)
{
    if (token.isCancelled()) {
        throw NetworkError(NetworkError::cancelled);
    }
    QNetworkRequest qtRequest(request.url);
    qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    qtRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qtRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    qtRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qtRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : request.headers) {
        qtRequest.setRawHeader(name, value);
    }
    std::unique_ptr<QNetworkReply> reply(manager_->sendCustomRequest(qtRequest, request.method, request.body));

    bool statusReported = false;
    bool stopped = false;
    bool timedOut = false;
    QEventLoop loop;
    const auto reportStatus = [&] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusReported && status.isValid()) {
            statusReported = true;
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            onHead(status.toInt(), length.isValid() ? length.toLongLong() : -1);
        }
    };
    const auto deliver = [&] {
        reportStatus();
        const QByteArray data = reply->readAll();
        if (!stopped && !data.isEmpty() && !onData(data)) {
            stopped = true;
            reply->abort();
            loop.quit();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, reportStatus);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, deliver);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    timer.start(request.timeoutMs);

    auto target = std::make_shared<AbortTarget>();
    target->reply = reply.get();
    {
        CancellationHandlerScope onCancel(token, [target] { target->abortLater(); });
        if (!reply->isFinished()) {
            loop.exec();
        }
        target->detach();
    }
    if (stopped) {
        return;
    }
    if (token.isCancelled()) {
        throw NetworkError(NetworkError::cancelled);
    }
    if (timedOut) {
        throw NetworkError(NetworkError::timedOut);
    }
    // Codes below 200 are transport failures; the others stand for an HTTP
    // status, which the caller reads itself.
    const QNetworkReply::NetworkError error = reply->error();
    if ((error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        throw NetworkError(NetworkError::codeFor(error));
    }
    deliver();
}
