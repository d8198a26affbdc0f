#pragma once

#include "Capture/Screen/WindowImageLoader.h"
#include "Platform/BackgroundTask.h"
#include "Utilities/PointImage.h"

#include <QObject>
#include <QRectF>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>

// Lets the editor open at once over the snapshot crop of a clicked window and
// swaps in the window-shaped image once the direct capture has arrived: the
// picture stays the frozen snapshot, the direct capture lends only its alpha.
class WindowCapturePreparation : public QObject {
    Q_OBJECT
public:
    using CaptureTask = BackgroundTask<std::optional<PointImage>>;
    using Observer = std::function<void(const PointImage&)>;
    enum class Debounce { off, on };

    // One window image load in the background under a time limit; never fails
    // (every failure is an absent image). With debounce it first pauses 80 ms,
    // and a cancellation within the pause never calls the loader.
    static CaptureTask capture(
        quint32 windowID, const QSizeF& pointSize, double timeoutSeconds, WindowImageLoader loader, Debounce debounce);

    // Starts the composition at once. captureRect and displayBounds are in
    // global display coordinates.
    WindowCapturePreparation(const PointImage& snapshotImage, const QRectF& captureRect, const QRectF& displayBounds,
        CaptureTask captureTask, QObject* parent = nullptr);
    ~WindowCapturePreparation() override;

    const std::optional<PointImage>& image() const { return image_; }
    bool isComplete() const { return isComplete_; }

    // Main thread only. Called at once when the image is already there.
    QUuid addObserver(Observer observer);
    void removeObserver(const QUuid& token);

    static PointImage compose(const PointImage& snapshotImage, const std::optional<PointImage>& directImage,
        const QRectF& captureRect, const QRectF& displayBounds);

private:
    void complete(const PointImage& result);

    std::optional<PointImage> image_;
    bool isComplete_ = false;
    std::map<QUuid, Observer> observers_;
    std::optional<BackgroundTask<bool>> task_;
    CaptureTask captureTask_;
};
