#pragma once

#include "Platform/CancellationToken.h"
#include "Platform/HttpSession.h"
#include "Translation/OCRProviderConfig.h"
#include "Translation/RecognizedText.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <optional>

// Text recognition through the network OCR services and vision chat models.
class NetworkOCRProvider {
public:
    // The services' fixed endpoints.
    struct Endpoints {
        QString baiduToken;
        QString baiduGeneral;
        QString tencent;
        QString google;
        QString ocrSpace;
    };
    static Endpoints endpoints();
    // Points the fixed endpoints elsewhere while it lives (tests).
    class ScopedEndpoints {
    public:
        explicit ScopedEndpoints(Endpoints endpoints);
        ~ScopedEndpoints();
        ScopedEndpoints(const ScopedEndpoints&) = delete;
        ScopedEndpoints& operator=(const ScopedEndpoints&) = delete;

    private:
        std::optional<Endpoints> previous_;
    };

    // The image payload of one recognition, encoded once.
    struct Payload {
        QSizeF size;
        QByteArray png;
        QByteArray base64;
    };

    using ItemReader = std::function<RecognizedTextLine(const QJsonObject&)>;

    // Each request fails once nothing moved for 60 s, or 65 s after it began.
    static constexpr int idleTimeoutMs = 60000;
    static constexpr int totalTimeoutMs = 65000;
    // The largest reply read from a service.
    static constexpr qint64 maxReplyBytes = 32 << 20;

    NetworkOCRProvider() = delete;

    // Runs on the calling (worker) thread with one private HTTP session.
    // Throws OCRProviderError, NetworkError or CancellationError.
    static OCRResult recognize(
        const QImage& image, OCRProviderKind kind, const OCRProviderConfig& config, const CancellationToken& token);

    // A POST of JSON to the validated endpoint, with the time-outs and cap above.
    static HttpRequest post(const QString& endpoint);
    // application/x-www-form-urlencoded, keys in code-point order, RFC 3986 escapes.
    static QByteArray form(const QList<std::pair<QString, QString>>& fields);
    // TC3-HMAC-SHA256 over the request's exact body at the given time.
    static void signTencent(HttpRequest& request, const OCRProviderConfig& config, qint64 timestamp);
    // Sends the request; the reply must be 2xx with a JSON object body.
    static QJsonObject json(HttpSession& session, const HttpRequest& request, const CancellationToken& token);

    // Geometry of replies in top-left pixels, converted to normalised boxes.
    static RecognizedTextLine line(const QString& text, const QRectF& rect, QSizeF size, bool asToken);
    static QRectF polygon(const QJsonArray& points, const QString& x, const QString& y, bool omittedZeros);
    static double number(const QJsonObject& object, const QString& key);
    // A malformed item is dropped, the others kept; the lines come out in
    // reading order with CJK joining.
    static OCRResult geometricResult(const QJsonArray& items, OCRProviderKind kind, const ItemReader& reader);

    // The reply readers.
    static OCRResult readBaidu(const QJsonObject& reply, QSizeF size);
    static OCRResult readTencent(const QJsonObject& reply, QSizeF size);
    static OCRResult readGoogle(const QJsonObject& reply, QSizeF size);
    static OCRResult readAzure(const QJsonObject& reply, QSizeF size);
    static OCRResult readOcrSpace(const QJsonObject& reply, QSizeF size);
    static OCRResult readVisionModel(const QJsonObject& reply, OCRProviderKind kind);

    static const QString& transcriptionPrompt();

private:
    static OCRResult recognizeWith(HttpSession& session, const Payload& payload, OCRProviderKind kind,
        const OCRProviderConfig& config, const CancellationToken& token);
};
