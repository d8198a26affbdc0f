/*
 * Lists the windows once, in a background task started by the constructor, and hands out a loader
 * that waits for this listing before it captures a window. All loads from one source share that
 * listing.
 */
#include "Capture/Screen/WindowCaptureSource.h"

#include "Capture/Screen/ScreenCapturer.h"
#include "Platform/CancellationError.h"

std::shared_ptr<WindowCaptureSource> WindowCaptureSource::create(std::shared_ptr<ScreenCaptureBackend> backend)
{
    // make_shared cannot reach the private constructor. Going through create() ensures a
    // shared_ptr owner, which shared_from_this() in makeLoader() needs.
    return std::shared_ptr<WindowCaptureSource>(new WindowCaptureSource(std::move(backend)));
}

WindowCaptureSource::WindowCaptureSource(std::shared_ptr<ScreenCaptureBackend> backend)
    : backend_(std::move(backend))
{
    // The task captures the backend rather than `this`, so it does not depend on the source's
    // lifetime.
    auto b = backend_;
    contentTask_ = BackgroundTask<ShareableContent>::start([b](const CancellationToken&) {
        // Desktop windows kept, on-screen windows only.
        return b->shareableContent({ false, true });
    });
}

WindowCaptureSource::~WindowCaptureSource()
{
    contentTask_.cancel();
}

WindowImageLoader WindowCaptureSource::makeLoader()
{
    std::shared_ptr<WindowCaptureSource> self = shared_from_this();
    return [self](quint32 windowID, const QSizeF& pointSize, const CancellationToken& token) {
        const ShareableContent content = self->contentTask_.value(token);
        // The wait for the listing may have been long, so the token is checked again before a
        // capture starts.
        CancellationError::checkCancellation(token);
        // A window that appeared after the session started is not in the
        // listing: let the capture fetch a new one.
        std::optional<ShareableContent> prepared;
        if (content.window(windowID)) {
            prepared = content;
        }
        return ScreenCapturer::captureWindowAsync(*self->backend_, windowID, pointSize, prepared, token);
    };
}
