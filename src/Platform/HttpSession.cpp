/*
 * Turns Qt's asynchronous replies into blocking calls. send() collects the body through stream(),
 * and stream() repeats exchange() for each redirect under one shared deadline. exchange() runs a
 * local event loop in which reply signals and timers drive the callbacks: the head once, then the
 * body in pieces. A refusal by a callback, a limit, a timeout or a cancelled token aborts the
 * reply; the outcome is sorted out after the loop has returned, and its errors are thrown there,
 * outside the Qt slots.
 */
#include "Platform/HttpSession.h"

#include "Platform/BoundedReplyReader.h"
#include "Platform/NetworkError.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace {

// Lets a cancellation on another thread reach the reply only while it exists.
struct AbortTarget {
    // Held over both the check and the posting, so detach() cannot return between them and let the
    // reply be destroyed.
    std::mutex mutex;
    QPointer<QNetworkReply> reply;

    void abortLater()
    {
        std::lock_guard lock(mutex);
        if (reply) {
            // Queued, so that abort() runs on the reply's own thread and not on the one that
            // cancels.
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
    // Setting "content-type" after "Content-Type" replaces the value but keeps the first spelling
    // and position.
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
        // Where char is signed, bytes from 0x80 up would otherwise be negative and be refused as
        // control characters. A tab is refused too; an empty value passes.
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
            QByteArray& body = response.body;
            const qsizetype needed = body.size() + data.size();
            // With a cap of 1000, a capacity of 600 and 650 bytes needed, this reserves 1000 and
            // not 1200.
            if (needed > body.capacity()) {
                // Doubling, but never past the cap: a body near its cap would
                // otherwise hold half as much again unused.
                body.reserve(qsizetype(
                    std::max<qint64>(needed, std::min<qint64>(2 * body.capacity(), request.maxResponseBytes))));
            }
            body += data;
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
    QUrl url = request.url;
    QSet<QUrl> visited { url };
    // One total time for the request and its redirects.
    const QDeadlineTimer deadline
        = request.totalTimeoutMs > 0 ? QDeadlineTimer(request.totalTimeoutMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    while (const auto target = exchange(request, url, deadline, token, onHead, onData)) {
        // Checked before the next exchange, so nothing is sent to a target that is not https.
        if (target->scheme() != QLatin1String("https")) {
            throw NetworkError(NetworkError::secureConnectionRequired);
        }
        // The set starts with the first address, so its size is the redirects followed plus one.
        // With maxRedirects 2, sizes 1 and 2 pass and the third redirect is refused at size 3.
        if (visited.contains(*target) || visited.size() > request.maxRedirects) {
            throw NetworkError(NetworkError::tooManyRedirects);
        }
        visited.insert(*target);
        url = *target;
    }
}

std::optional<QUrl> HttpSession::exchange(const HttpRequest& request, const QUrl& url, const QDeadlineTimer& deadline,
    const CancellationToken& token, const std::function<void(int, qint64)>& onHead,
    const std::function<bool(const QByteArray&)>& onData)
{
    if (token.isCancelled()) {
        throw NetworkError(NetworkError::cancelled);
    }
    QNetworkRequest qtRequest(url);
    qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt's HTTP/2 path keeps granting the server flow-control window however
    // little the reader took, so only HTTP/1.1 keeps a reply bounded in memory.
    qtRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    qtRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qtRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    qtRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qtRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : request.headers) {
        qtRequest.setRawHeader(name, value);
    }
    std::unique_ptr<QNetworkReply> reply(manager_->sendCustomRequest(qtRequest, request.method, request.body));
    BoundedReplyReader reader(*reply, request.maxResponseBytes);

    bool statusReported = false;
    bool stopped = false;
    std::optional<QUrl> redirect;
    // A NetworkError code once the request was ended on our side.
    int failure = 0;
    // Also the context of the connections below. It is destroyed before the reply and the flags
    // above, which cuts the connections while what their lambdas refer to still exists.
    QEventLoop loop;
    const auto fail = [&](int code) {
        // The first failure wins. It is stored before abort(), which can emit signals at once; the
        // finished signal then ends the loop.
        if (failure == 0) {
            failure = code;
        }
        reply->abort();
    };
    // Ends the exchange on purpose. The flag keeps the error that abort() leaves on the reply from
    // being taken for a failure later.
    const auto stop = [&] {
        stopped = true;
        reply->abort();
        loop.quit();
    };
    // False once the exchange ended: a redirect to follow, or a refused head.
    const auto reportStatus = [&] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Both the metadata signal and deliver() come through here, so the head is reported once;
        // a repeated call only answers whether reading may go on.
        if (statusReported || !status.isValid()) {
            return !stopped;
        }
        statusReported = true;
        const int code = status.toInt();
        const QByteArray location = reply->rawHeader("Location");
        if (request.maxRedirects > 0 && code >= 300 && code < 400 && !location.isEmpty()) {
            // A relative Location such as "/b" takes scheme and host from the address just
            // requested.
            redirect = url.resolved(QUrl::fromEncoded(location));
            stop();
            return false;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        onHead(code, length.isValid() ? length.toLongLong() : -1);
        return true;
    };
    const auto deliver = [&] {
        if (!reportStatus()) {
            return;
        }
        const QByteArray data = reader.take();
        // Tested before the data is passed on, so onData never gets the piece that broke the
        // limit.
        if (reader.exceeded()) {
            fail(NetworkError::responseTooLarge);
            return;
        }
        if (!stopped && !data.isEmpty() && !onData(data)) {
            stop();
        }
    };
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] { fail(NetworkError::timedOut); });
    // Restarts the idle time on headers, upload progress and data. The total timer is never
    // restarted: with 60 s idle and 90 s total, a reply that sends a byte every 10 s still ends at
    // 90 s.
    const auto moved = [&idle, &request] { idle.start(request.idleTimeoutMs); };
    QTimer total;
    total.setSingleShot(true);
    QObject::connect(&total, &QTimer::timeout, &loop, [&] { fail(NetworkError::timedOut); });

    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        moved();
        reportStatus();
    });
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &loop, moved);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        moved();
        deliver();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    moved();
    if (!deadline.isForever()) {
        // A later redirect gets only the time the earlier ones left; with none left, the timer
        // fires as soon as the loop runs.
        total.start(std::max<qint64>(0, deadline.remainingTime()));
    }

    auto target = std::make_shared<AbortTarget>();
    target->reply = reply.get();
    {
        // The handler shares ownership of the target, so the mutex it locks lives as long as the
        // handler does.
        CancellationHandlerScope onCancel(token, [target] { target->abortLater(); });
        // The reply may have finished already; the loop would then wait for a signal that has
        // passed.
        if (!reply->isFinished()) {
            loop.exec();
        }
        target->detach();
    }
    // The order matters: a redirect and a stop also end in abort(), so they come before the error
    // checks. Cancellation and our own failure codes come before the reply's error, which would
    // only say that the operation was aborted.
    if (redirect) {
        return redirect;
    }
    if (stopped) {
        return std::nullopt;
    }
    if (token.isCancelled()) {
        throw NetworkError(NetworkError::cancelled);
    }
    if (failure != 0) {
        throw NetworkError(failure);
    }
    // Codes below 200 are transport failures; the others stand for an HTTP
    // status, which the caller reads itself.
    const QNetworkReply::NetworkError error = reply->error();
    // A reply without an HTTP status fails even when Qt reports no error; a 404 passes, and its
    // body is delivered.
    if ((error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        throw NetworkError(NetworkError::codeFor(error));
    }
    // Takes what no readyRead handed over, and the head if it is still unreported. This can itself
    // hit the size limit or find a redirect, hence the second check and the return value.
    deliver();
    if (failure != 0) {
        throw NetworkError(failure);
    }
    return redirect;
}
