#pragma once

#include <QNetworkReply>
#include <QtGlobal>

#include <stdexcept>

// A failure of the network transport, as a URL-loading error code. It carries
// no text of the transport's own: those can hold the request's URL.
class NetworkError : public std::runtime_error {
public:
    static constexpr int unknown = -1;
    static constexpr int cancelled = -999;
    static constexpr int timedOut = -1001;
    static constexpr int cannotFindHost = -1003;
    static constexpr int cannotConnectToHost = -1004;
    static constexpr int connectionLost = -1005;
    static constexpr int tooManyRedirects = -1007;
    static constexpr int notConnectedToInternet = -1009;
    static constexpr int secureConnectionRequired = -1022;
    static constexpr int responseTooLarge = -1103;
    static constexpr int secureConnectionFailed = -1200;

    explicit NetworkError(int code)
        : std::runtime_error("network request failed")
        , code_(code)
    {
    }

    int code() const { return code_; }

    // The one table from Qt's network errors to these codes.
    static int codeFor(QNetworkReply::NetworkError error);

private:
    int code_;
};
