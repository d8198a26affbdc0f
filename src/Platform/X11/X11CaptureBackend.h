#pragma once

#include "Platform/DisplayScaleRule.h"
#include "Platform/ScreenCaptureBackend.h"

#include <QByteArray>

#include <memory>

// Screen capture on an X server: RandR monitors as displays, MIT-SHM GetImage
// of the root window (plain GetImage when shared memory is not available),
// Composite for a window's own pixels (redirecting the window for the grab
// when no compositing manager does), and the window manager's stacking list
// (or the ICCCM client windows) for the on-screen windows.
class X11CaptureBackend final : public ScreenCaptureBackend {
public:
    enum class GrabMethod { automatic, sharedMemory, getImage };
    struct Options {
        // Empty: $DISPLAY.
        QByteArray displayName;
        GrabMethod grabMethod = GrabMethod::automatic;
        // Pixels per point for every display; none: the scale Qt gives each
        // display's screen under these settings and the server's Xft.dpi.
        std::optional<double> scale;
        DisplayScaleRule::Settings scaleSettings {};
        // How long a window capture waits for a covered part to be repainted.
        int repaintDeadlineMs = 500;
    };

    explicit X11CaptureBackend(const Options& options);
    ~X11CaptureBackend() override;

    bool isConnected() const;
    bool usesSharedMemory() const;
    // The root window's pixels in the given root rectangle (pixels), through the
    // configured grab method. Throws ScreenCaptureError.
    QImage grabRoot(const QRect& rootRect);

    ShareableContent shareableContent(const ContentListingOptions& options) override;
    QImage captureDisplay(const DisplayCaptureRequest& request) override;
    WindowCaptureResult captureWindow(quint32 windowID) override;
    WindowListResult onScreenWindowList() override;
    std::optional<FocusOwner> focusOwner() override;
    std::optional<QPointF> pointerLocation() override;
    qint64 currentProcessIdentifier() const override;
    bool showGrabAsWindowBackground(quint32 windowID, const QImage& grab) override;
    void clearWindowBackground(quint32 windowID) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
