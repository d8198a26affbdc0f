#pragma once

#include "Platform/Pasteboard.h"
#include "Utilities/PointImage.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

namespace ClipboardImageSource {

// How long the program that copied an image has to send it.
inline constexpr int imageReadTimeoutMs = 5000;

// The types tried for image data, in order.
inline const QStringList bitmapPasteboardTypes = { PasteboardType::png, PasteboardType::tiff, PasteboardType::jpeg,
    PasteboardType::heic, PasteboardType::heif, PasteboardType::webp };

// Whether the file is a regular file whose type, by its name, is an image.
bool isImageFile(const QUrl& fileURL);
// The image files among the URLs, in order. Looks at each file: for a long
// list, off the main thread.
QList<QUrl> imageFiles(const QList<QUrl>& fileURLs);
// The image files on the clipboard, in clipboard order.
QList<QUrl> currentImageFileURLs(const Pasteboard& pasteboard = Pasteboard::general());
// What decoding the clipboard's image gave.
struct DecodedImage {
    std::optional<PointImage> image;
    // No image because the one offered is larger than outside images may be.
    bool tooLarge = false;
};
// What the clipboard offers as one image: the single image file on it, or
// (without image files) its image data in the order tried. Read on the main
// thread, which the clipboard belongs to; decoded on any other.
struct PendingImage {
    std::optional<QString> file;
    QList<QByteArray> data;

    bool isEmpty() const { return !file && data.isEmpty(); }
    // The file's image, or the first data that decodes; may be slow.
    DecodedImage decode() const;
};
PendingImage pendingImage(const Pasteboard& pasteboard = Pasteboard::general());
// What the clipboard offers as images: the image files among its copied
// names, in order, and the one image made of them or of its image data.
struct Images {
    QList<QUrl> files;
    PendingImage pending;
};
enum class Reading { filesOnly, filesAndData };
// The same without waiting for the program that copied: the list and the
// data are read within bounds (image data up to one byte past what outside
// images may hold, which then counts as too large), the names are looked at
// off the main thread, and the handler gets the result on the main thread
// (at once when nothing needs looking at), unless the context (a main-thread
// object) is gone by then.
void readImages(const Pasteboard& pasteboard, Reading reading, QObject* context, std::function<void(Images)> handler);
void readPendingImage(const Pasteboard& pasteboard, QObject* context, std::function<void(PendingImage)> handler);
// Decodes off the main thread and hands the result to the handler on the main
// thread, unless the context (a main-thread object) is gone by then.
void decodeAsync(PendingImage pending, QObject* context, std::function<void(DecodedImage)> handler);
// One image at one point per pixel: pendingImage decoded at once.
std::optional<PointImage> currentImage(const Pasteboard& pasteboard = Pasteboard::general());

} // namespace ClipboardImageSource
