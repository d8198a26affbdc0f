#pragma once

#include "Platform/Pasteboard.h"
#include "Utilities/PointImage.h"

#include <QString>

#include <optional>

// What a drag-out of a pinned image offers: a PNG file written for the drag
// (for file managers, mail and chat) together with PNG and TIFF data.
struct PinImageDragPayload {
    PasteboardContent pasteboardItem;
    QString temporaryFilePath;

    static inline const QString directoryName = QStringLiteral("vistel-pin-drag");

    // $XDG_RUNTIME_DIR/vistel/vistel-pin-drag (private, owner checked),
    // decided once; files left there by an earlier run are removed then.
    static std::optional<QString> defaultTemporaryDirectory();
    // "vistel-pin-" followed by a new upper-case UUID and ".png".
    static QString temporaryFileName();
    // Writes the image's PNG into the directory under a new name (never
    // replacing a file); nothing when it cannot be encoded or written.
    static std::optional<PinImageDragPayload> make(const PointImage& image, const QString& directory);
    // Removes the file after the delay; a failed removal is ignored.
    static void removeTemporaryFile(const QString& path, int delayMs);
    // Removes the regular files named like ours in the directory; how many went.
    static int sweepLeftovers(const QString& directory);
};
