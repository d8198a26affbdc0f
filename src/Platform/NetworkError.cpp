/*
 * Maps Qt's network errors onto the class's own negative codes, several of them sharing one code.
 * The mapping keeps no state.
 */
#include "Platform/NetworkError.h"

int NetworkError::codeFor(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        return cancelled;
    case QNetworkReply::TimeoutError:
        return timedOut;
    case QNetworkReply::HostNotFoundError:
        return cannotFindHost;
    case QNetworkReply::ConnectionRefusedError:
        return cannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError:
        return connectionLost;
    // All three come out as -1009, so the caller can't tell them apart afterwards.
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return notConnectedToInternet;
    case QNetworkReply::SslHandshakeFailedError:
        return secureConnectionFailed;
    case QNetworkReply::TooManyRedirectsError:
        return tooManyRedirects;
    case QNetworkReply::InsecureRedirectError:
        return secureConnectionRequired;
    // NoError lands here too, so the result means something only for a request that failed.
    default:
        return unknown;
    }
}
