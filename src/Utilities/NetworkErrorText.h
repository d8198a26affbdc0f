#pragma once

#include <QString>

namespace NetworkErrorText {

// What the user reads for a transport failure (a NetworkError code); never
// the transport's own text, which can hold the request's URL.
QString describe(int networkErrorCode);

} // namespace NetworkErrorText
