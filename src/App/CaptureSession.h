#pragma once

#include "Handoffs/CaptureSessionHandoff.h"
#include "Utilities/CaptureTriggerContext.h"
#include "Utilities/PointImage.h"

#include <QRectF>

#include <memory>
#include <optional>

// What the shell needs of one capture or edit session (the overlay and its
// in-place editor): it starts it, tells it about display changes and the
// double tap, and hears back through the callbacks. Main thread only.
class CaptureSession {
public:
    using PostCaptureAction = ::PostCaptureAction;
    using PresetSource = ::PresetSource;

    // A parked in-place edit. The shell reads where it was and otherwise
    // only hands it back.
    struct SuspendedEditDraft {
        std::optional<quint32> screenDisplayID;
        QRectF screenFrame;
        std::shared_ptr<const void> state;
    };

    using Callbacks = CaptureSessionCallbacks<SuspendedEditDraft>;

    virtual ~CaptureSession() = default;

    // Only the first call does anything: takes a toast away and begins.
    virtual void activate() = 0;
    virtual void cancel() = 0;
    // Cancels a session that is still selecting; an open editor stays.
    virtual void screenParametersDidChange() = 0;
    virtual void confirmFromKeyboard() = 0;
    virtual bool pinFromKeyboard() = 0;
};

// Makes sessions. A session made here is not yet active, except one over a
// preset image, which is returned started (nothing when it could not start).
class CaptureSessionFactory {
public:
    virtual ~CaptureSessionFactory() = default;

    virtual std::unique_ptr<CaptureSession> makeCapture(CaptureSession::PostCaptureAction action,
        const CaptureTriggerContext& context, CaptureSession::Callbacks callbacks)
        = 0;
    virtual std::unique_ptr<CaptureSession> resume(
        const CaptureSession::SuspendedEditDraft& draft, CaptureSession::Callbacks callbacks)
        = 0;
    virtual std::unique_ptr<CaptureSession> present(const PointImage& image, CaptureSession::PresetSource source,
        bool keepsEditorAcrossSpaces, CaptureSession::Callbacks callbacks)
        = 0;
};
