/*
 * Joins the HTTP client to an uploader's completion by sorting the outcome into transport error,
 * refusal or success.
 */
#include "Upload/UploadExchange.h"

#include "Utilities/SecretText.h"

namespace UploadExchange {

void send(const UploadRequest& request, std::vector<UploadBody> body, UploaderProtocol::Progress progress,
    UploaderProtocol::Completion completion, std::function<UploaderProtocol::Result(const UploadResponse&)> onSuccess)
{
    // The credentials are collected now because the callback runs later and must not refer to
    // request; they are blanked from any refusal text.
    UploadHTTPClient::upload(request, std::move(body), std::move(progress),
        [completion = std::move(completion), onSuccess = std::move(onSuccess),
            credentials = SecretText::credentialsIn(request.headers)](UploadHTTPClient::Result result) {
            if (const auto* error = std::get_if<UploadError>(&result)) {
                completion(*error);
                return;
            }
            const auto& response = std::get<UploadResponse>(result);
            // A redirect such as 301 also lands here, since the client does not follow it.
            if (response.status < 200 || response.status > 299) {
                completion(UploadError::fromResponse(response.status, response.body, credentials));
                return;
            }
            completion(onSuccess(response));
        });
}

} // namespace UploadExchange
