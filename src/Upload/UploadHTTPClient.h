#pragma once

#include "Upload/UploadBody.h"
#include "Upload/UploadError.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

class BoundedReplyReader;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One prepared request: the headers are sent in this order.
struct UploadRequest {
    QByteArray method = "PUT";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;

    void setHeader(const QByteArray& name, const QByteArray& value);
};

// Any HTTP answer, whatever its status: the uploaders judge it.
struct UploadResponse {
    int status = 0;
    QByteArray body;
};

// Sends one request with a streamed body and reports how much of the body
// has gone. Redirects are never followed (a 3xx is the answer), TLS errors
// never ignored, HTTP/2 is not used (the headers go exactly as given).
// Progress and the completion run on the main thread; the completion runs
// exactly once, after the last progress call.
class UploadHTTPClient final : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(double)>;
    using Result = std::variant<UploadResponse, UploadError>;
    using Completion = std::function<void(Result)>;

    // A longer answer fails the upload as soon as it passes this size.
    static constexpr qint64 maxResponseBytes = 1 << 20;

    // Starts the request; the client lives until its completion has run. A
    // header value with a control character fails at once, before anything is sent.
    static void upload(
        const UploadRequest& request, std::vector<UploadBody> body, Progress progress, Completion completion);

private:
    UploadHTTPClient(Progress progress, Completion completion);
    ~UploadHTTPClient() override;

    void start(const UploadRequest& request, std::vector<UploadBody> body);
    void restartInactivityTimer();
    void abortWith(int networkErrorCode);
    void receive();
    void finish();

    Progress progress_;
    Completion completion_;
    QByteArray receivedData_;
    std::unique_ptr<QNetworkAccessManager> session_;
    QNetworkReply* task_ = nullptr;
    std::unique_ptr<BoundedReplyReader> reader_;
    QTimer* inactivity_ = nullptr;
    QTimer* total_ = nullptr;
    // The NetworkError code of a request ended on our side, else 0.
    int abortedWith_ = 0;
};
