#pragma once

#include "App/CaptureSession.h"

#include <functional>

struct OverlaySessionServices;

// Sessions of the capture overlay and its in-place editor, each made over a
// fresh set of session services (its window list starts loading at once).
class OverlayCaptureSessionFactory final : public CaptureSessionFactory {
public:
    using ServicesMaker = std::function<OverlaySessionServices()>;

    explicit OverlayCaptureSessionFactory(ServicesMaker makeServices);

    std::unique_ptr<CaptureSession> makeCapture(CaptureSession::PostCaptureAction action,
        const CaptureTriggerContext& context, CaptureSession::Callbacks callbacks) override;
    std::unique_ptr<CaptureSession> resume(
        const CaptureSession::SuspendedEditDraft& draft, CaptureSession::Callbacks callbacks) override;
    std::unique_ptr<CaptureSession> present(const PointImage& image, CaptureSession::PresetSource source,
        bool keepsEditorAcrossSpaces, CaptureSession::Callbacks callbacks) override;

private:
    ServicesMaker makeServices_;
};
