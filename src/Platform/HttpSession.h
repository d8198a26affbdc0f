#pragma once

#include "Platform/CancellationToken.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

class QNetworkAccessManager;

struct HttpRequest {
    QUrl url;
    QByteArray method = "POST";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 60000;

    void setHeader(const QByteArray& name, const QByteArray& value);
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

// HTTP requests through a private network manager: no cookies, no cache, and
// never a redirect followed (a 3xx is the answer). Calls block the calling
// thread in an event loop of their own; use a session on one thread only.
// Failures throw NetworkError; a cancelled token aborts the request at once.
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
    std::unique_ptr<QNetworkAccessManager> manager_;
};
