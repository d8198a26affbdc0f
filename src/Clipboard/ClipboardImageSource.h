#pragma once

#include "Platform/Pasteboard.h"
#include "Utilities/PointImage.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace ClipboardImageSource {

// The types tried for image data, in order.
inline const QStringList bitmapPasteboardTypes = { PasteboardType::png, PasteboardType::tiff, PasteboardType::jpeg,
    PasteboardType::heic, PasteboardType::heif, PasteboardType::webp };

// Whether the file is a regular file whose type, by its name, is an image.
bool isImageFile(const QUrl& fileURL);
// The image files on the clipboard, in clipboard order.
QList<QUrl> currentImageFileURLs(const Pasteboard& pasteboard = Pasteboard::general());
// One image at one point per pixel: the single image file on the clipboard, or
// (without image files) the first image data that decodes.
std::optional<PointImage> currentImage(const Pasteboard& pasteboard = Pasteboard::general());

} // namespace ClipboardImageSource
