#pragma once

#include "ImageOutput/EncodedImageOutput.h"

#include <QByteArray>

#include <optional>

// What a clipboard copy needs: the encoded image and, at original quality,
// TIFF bytes of the same bitmap when they could be made.
struct EncodedClipboardImageOutput {
    EncodedImageOutput primary;
    std::optional<QByteArray> tiffData;
};
