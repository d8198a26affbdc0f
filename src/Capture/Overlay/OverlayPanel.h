#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class QScreen;

// A full-screen, non-activating panel that covers one display during a
// capture session. The pool prepares it ahead of time; the session leases it.
class OverlayPanel : public QWidget {
    Q_OBJECT
public:
    // The display geometry a panel is or was prepared for: the screen's Qt
    // geometry and its scale.
    struct SurfaceSignature {
        QRectF frame;
        double scale = 1;
        bool operator==(const SurfaceSignature&) const = default;
        static SurfaceSignature of(const QScreen* screen);
    };

    OverlayPanel();

    const std::optional<SurfaceSignature>& configuredSurface() const { return configuredSurface_; }
    const std::optional<SurfaceSignature>& presentedSurface() const { return presentedSurface_; }
    quint64 surfacePresentationToken() const { return surfacePresentationToken_; }

    // Sizes and locks the panel to the screen; returns the new token.
    quint64 prepareSurface(const QScreen* screen);
    bool markSurfacePresented(const QScreen* screen, quint64 presentationToken);
    // Advances the token and forgets the presented surface.
    void invalidateSurface();
    // The size the panel takes when asked to resize: its display's, once prepared.
    QSize windowWillResize(QSize proposed) const;

    // The warm-up look, the parked state and the session's interactive look.
    void applyWarmupAppearance();
    // Orders the panel out and drops its content view (and what it holds,
    // such as a frozen screen image).
    void park();
    void applyInteractiveAppearance();
    // Makes the window's drawing memory for its current size and touches
    // every page of it, without showing anything, so that the first frame
    // of a panel that was never on screen does not pay for it.
    void prepareBackingStore();

    // The view that fills the panel; the panel owns it.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return contentView_; }

private:
    void dropContentView();

    QPointer<QWidget> contentView_;
    std::optional<SurfaceSignature> configuredSurface_;
    std::optional<SurfaceSignature> presentedSurface_;
    quint64 surfacePresentationToken_ = 0;
};
