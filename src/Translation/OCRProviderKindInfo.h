#pragma once

#include "Utilities/OCRProviderKind.h"

#include <QUrl>

// What each text recognition provider needs and delivers.
namespace OCRProviderKindInfo {

// A model name (the two chat-model kinds).
bool needsModel(OCRProviderKind kind);
// A second secret besides the API key.
bool needsSecret(OCRProviderKind kind);
// An endpoint URL: required for azure, an optional override for the chat models.
bool needsEndpoint(OCRProviderKind kind);
// Delivers line boxes; the chat models deliver text only.
bool hasGeometry(OCRProviderKind kind);
QUrl documentationURL(OCRProviderKind kind);

} // namespace OCRProviderKindInfo
