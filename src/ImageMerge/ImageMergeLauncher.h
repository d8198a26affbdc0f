#pragma once

#include "ImageMerge/ImageMergeDocument.h"
#include "ImageMerge/ImageMergeServices.h"
#include "Utilities/PointImage.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class ImageMergeDocument;
class ImageMergeWindowController;

// The one way into image merge: the tray item opens an empty merge, the hot
// key starts from the file selection, the clipboard's image files or its
// image, and at most one merge window is kept, reused while it is visible.
// Main thread only.
class ImageMergeLauncher : public QObject {
    Q_OBJECT
public:
    explicit ImageMergeLauncher(ImageMergeServices services);
    ~ImageMergeLauncher() override;

    // The process's launcher over the standard services, made on first use.
    static ImageMergeLauncher& shared();

    // Receives the merged image of Continue editing while its window is
    // hidden; false keeps the window, with its images.
    std::function<bool(const PointImage&)> onContinueEditing;

    // The tray item.
    void openEmpty();
    // The hot key: selected files, else clipboard image files, else the
    // clipboard's image, else an empty merge. Sources are never mixed.
    void openFromShortcutSources();
    // Appends to the visible merge, or opens a new one with the files.
    void open(const QList<QUrl>& urls);

    bool isWindowVisible() const;
    // Files are still being read for a window.
    bool isLoading() const;
    ImageMergeWindowController* windowController() const { return windowController_.get(); }

private:
    struct DeleteLater {
        void operator()(ImageMergeWindowController* controller) const;
    };

    void present(std::shared_ptr<ImageMergeDocument> document);
    // What a load gave: into the visible window, else a new one.
    void openLoaded(ImageMergeDocument::LoadedItems loaded);

    ImageMergeServices services_;
    std::unique_ptr<ImageMergeWindowController, DeleteLater> windowController_;
    int pendingLoads_ = 0;
};
