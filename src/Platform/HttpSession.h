#pragma once

#include "Platform/CancellationToken.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QDeadlineTimer;
class QNetworkAccessManager;

struct HttpRequest {
    QUrl url;
    QByteArray method = "POST";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Fails the request once nothing was sent or received for this long.
    int idleTimeoutMs = 60000;
    // Fails the request this long after it started (redirects included),
    // moving or not; 0: no limit.
    int totalTimeoutMs = 0;
    // A reply body announced or received past this size fails the request
    // (NetworkError::responseTooLarge); nothing past it is kept.
    qint64 maxResponseBytes = 1 << 20;
    // Redirects followed, over https only and never back to an address
    // already visited; 0: a 3xx is the answer. Only for requests that carry
    // no credentials.
    int maxRedirects = 0;

    void setHeader(const QByteArray& name, const QByteArray& value);
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

// HTTP/1.1 requests through a private network manager: no cookies, no cache,
// and redirects only as the request allows. Calls block the calling thread in an
// event loop of their own; use a session on one thread only. Failures throw
// NetworkError; a cancelled token aborts the request at once.
class HttpSession {
public:
    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    HttpResponse send(const HttpRequest& request, const CancellationToken& token);

    // Delivers the status once the headers arrive, then the body as it comes;
    // onData returning false stops reading and closes the connection.
    void stream(const HttpRequest& request, const CancellationToken& token, const std::function<void(int)>& onStatus,
        const std::function<bool(const QByteArray&)>& onData);
    // The same, with the body's announced size (-1 when the server gave none).
    void stream(const HttpRequest& request, const CancellationToken& token,
        const std::function<void(int status, qint64 expectedBytes)>& onHead,
        const std::function<bool(const QByteArray&)>& onData);

    // A header value must hold no control character (no line break that could
    // add a header of its own).
    static bool isSafeHeaderValue(const QByteArray& value);

private:
    // One request and its answer; the address to go on to when the answer is
    // a redirect the request follows.
    std::optional<QUrl> exchange(const HttpRequest& request, const QUrl& url, const QDeadlineTimer& deadline,
        const CancellationToken& token, const std::function<void(int status, qint64 expectedBytes)>& onHead,
        const std::function<bool(const QByteArray&)>& onData);

    std::unique_ptr<QNetworkAccessManager> manager_;
};
