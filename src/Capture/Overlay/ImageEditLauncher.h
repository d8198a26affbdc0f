#pragma once

#include "Capture/Overlay/OverlayWindowController.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Opens an existing image in the overlay's in-place editor, and keeps private
// copies of image files the user asked to edit in one folder that every
// launch empties.
class ImageEditLauncher {
public:
    ImageEditLauncher() = delete;

    // Larger files are not copied.
    static constexpr qint64 maximumCopyBytes = 256LL * 1024 * 1024;

    // "vistel-edit" in the per-user runtime folder, made when needed (0700,
    // ours, reached without a symlink); nothing when it cannot be.
    static std::optional<QString> tempDir();
    // Copies a regular file of at most maximumCopyBytes into the folder as
    // "<UUID>-<file name>"; nothing on any failure. Blocks: any thread but
    // the main one.
    static std::optional<QString> copyToTemp(const QString& path);
    // The same on a background thread; the result reaches `done` on the main
    // thread unless the context is gone.
    static void copyToTemp(const QString& path, QObject* context, std::function<void(std::optional<QString>)> done);
    // Removes the folder and everything in it; errors are ignored.
    static void clearTempDir();

    // A started preset-image session showing the image for editing.
    static std::unique_ptr<OverlayWindowController> present(OverlaySessionServices services, const PointImage& image,
        OverlayWindowController::PresetSource source, bool keepsEditorAcrossSpaces,
        OverlayWindowController::Callbacks callbacks);
};
