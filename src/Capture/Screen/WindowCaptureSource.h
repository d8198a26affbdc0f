#pragma once

#include "Capture/Screen/WindowImageLoader.h"
#include "Platform/BackgroundTask.h"
#include "Platform/ScreenCaptureBackend.h"

#include <memory>

// Starts the listing of windows when a capture session is created, so that a
// later window click does not wait for one, and turns it into the session's
// window image loader.
class WindowCaptureSource : public std::enable_shared_from_this<WindowCaptureSource> {
public:
    static std::shared_ptr<WindowCaptureSource> create(std::shared_ptr<ScreenCaptureBackend> backend);
    ~WindowCaptureSource();

    // The loader keeps the source alive.
    WindowImageLoader makeLoader();

private:
    explicit WindowCaptureSource(std::shared_ptr<ScreenCaptureBackend> backend);

    std::shared_ptr<ScreenCaptureBackend> backend_;
    BackgroundTask<ShareableContent> contentTask_;
};
