#pragma once

#include "Upload/UploadHTTPClient.h"
#include "Upload/UploaderProtocol.h"

#include <functional>
#include <vector>

namespace UploadExchange {

// Sends through a new client: a transport failure passes on unchanged, a
// status outside 200...299 becomes a server error, any other answer goes to
// onSuccess, whose result completes the upload.
void send(const UploadRequest& request, std::vector<UploadBody> body, UploaderProtocol::Progress progress,
    UploaderProtocol::Completion completion, std::function<UploaderProtocol::Result(const UploadResponse&)> onSuccess);

} // namespace UploadExchange
