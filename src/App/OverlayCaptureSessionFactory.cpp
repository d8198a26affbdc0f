/*
 * Adapts the overlay window controller to the shell's session interface. Each factory method asks
 * the maker for services, translates the shell's callbacks into the overlay's, and wraps the
 * resulting controller in a session that owns it and forwards every call. A parked edit makes a
 * round trip: the overlay's draft leaves as an opaque pointer through onSuspend and comes back
 * through resume(), the one place here that turns it into its real type again.
 */
#include "App/OverlayCaptureSessionFactory.h"

#include "Capture/Overlay/ImageEditLauncher.h"
#include "Capture/Overlay/OverlayWindowController.h"

namespace {

// The overlay's session as the shell's.
class OverlayCaptureSession final : public CaptureSession {
public:
    // The controller must not be null, because the forwarding methods below use it unchecked.
    explicit OverlayCaptureSession(std::unique_ptr<OverlayWindowController> controller)
        : controller_(std::move(controller))
    {
    }

    void activate() override { controller_->activate(); }
    void cancel() override { controller_->cancel(); }
    void screenParametersDidChange() override { controller_->screenParametersDidChange(); }
    void confirmFromKeyboard() override { controller_->confirmFromKeyboard(); }
    bool pinFromKeyboard() override { return controller_->pinFromKeyboard(); }

private:
    std::unique_ptr<OverlayWindowController> controller_;
};

// Takes the callbacks by value and moves them over one by one, so a callback added to the shell's
// set has to be added here too or it is silently dropped. An unset onSuspend stays unset instead
// of becoming a wrapper that calls nothing.
OverlayWindowController::Callbacks overlayCallbacks(CaptureSession::Callbacks callbacks)
{
    OverlayWindowController::Callbacks overlay;
    overlay.onComplete = std::move(callbacks.onComplete);
    overlay.onRecordingSelection = std::move(callbacks.onRecordingSelection);
    overlay.onRequestFocusReturn = std::move(callbacks.onRequestFocusReturn);
    overlay.onFirstFramePresented = std::move(callbacks.onFirstFramePresented);
    // The shell's parked edit wraps the overlay's whole draft.
    if (callbacks.onSuspend) {
        overlay.onSuspend
            = [onSuspend = std::move(callbacks.onSuspend)](const OverlayWindowController::SuspendedEditDraft& draft) {
                  // The draft arrives by reference, so it is copied to the heap to outlive this
                  // call. The shared pointer remembers the real type for deletion even though the
                  // shell sees only const void.
                  onSuspend({ draft.screenDisplayID, draft.screenFrame,
                      std::make_shared<const OverlayWindowController::SuspendedEditDraft>(draft) });
              };
    }
    return overlay;
}

} // namespace

// The maker is kept and called anew for each session, so whatever it captures must stay valid as
// long as the factory does.
OverlayCaptureSessionFactory::OverlayCaptureSessionFactory(ServicesMaker makeServices)
    : makeServices_(std::move(makeServices))
{
}

std::unique_ptr<CaptureSession> OverlayCaptureSessionFactory::makeCapture(
    CaptureSession::PostCaptureAction action, const CaptureTriggerContext& context, CaptureSession::Callbacks callbacks)
{
    return std::make_unique<OverlayCaptureSession>(std::make_unique<OverlayWindowController>(
        makeServices_(), action, context, overlayCallbacks(std::move(callbacks))));
}

std::unique_ptr<CaptureSession> OverlayCaptureSessionFactory::resume(
    const CaptureSession::SuspendedEditDraft& draft, CaptureSession::Callbacks callbacks)
{
    // The cast is unchecked: state must come from the onSuspend wrapper above, which stores
    // exactly this type. A draft without state yields no session, and no services are made for it.
    const auto* overlayDraft = static_cast<const OverlayWindowController::SuspendedEditDraft*>(draft.state.get());
    if (!overlayDraft) {
        return nullptr;
    }
    return std::make_unique<OverlayCaptureSession>(std::make_unique<OverlayWindowController>(
        makeServices_(), *overlayDraft, overlayCallbacks(std::move(callbacks))));
}

std::unique_ptr<CaptureSession> OverlayCaptureSessionFactory::present(const PointImage& image,
    CaptureSession::PresetSource source, bool keepsEditorAcrossSpaces, CaptureSession::Callbacks callbacks)
{
    auto controller = ImageEditLauncher::present(
        makeServices_(), image, source, keepsEditorAcrossSpaces, overlayCallbacks(std::move(callbacks)));
    // Stops here so that no session is ever built around a null controller.
    if (!controller) {
        return nullptr;
    }
    return std::make_unique<OverlayCaptureSession>(std::move(controller));
}
