#pragma once

#include "Platform/CancellationToken.h"
#include "Platform/HttpSession.h"

// What the translation providers' requests share.
namespace TranslationRequests {

// The longest service text an error carries.
constexpr qsizetype errorTextLimit = 600;
// A request fails once its service sent nothing for this long; a stream that
// keeps sending may take as long as it needs.
constexpr int idleTimeoutMs = 60000;
// The largest reply (a whole event stream included) read from a service.
constexpr qint64 maxReplyBytes = 16 << 20;

// A POST of JSON to the endpoint. Throws badEndpoint for a text that is no URL
// with a scheme, and for an endpoint that would receive a key without https
// (plain http only to this computer).
HttpRequest jsonPost(const QString& endpoint, bool carriesKey);

// Throws missingAPIKey for a key no header can carry (control characters).
QByteArray headerValue(const QString& value);

// The reply bytes as text with the secrets blanked, cut to the error limit;
// empty when not UTF-8.
QString errorText(const QByteArray& body, const QStringList& secrets = {});

// Sends and checks the status: outside 2xx throws http with the error text.
HttpResponse send(const HttpRequest& request, const CancellationToken& token);

} // namespace TranslationRequests
