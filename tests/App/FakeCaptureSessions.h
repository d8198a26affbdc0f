/*
 * Replaces the capture sessions and their factory with ones that a test ends by hand and can
 * question afterwards. For each session it makes, the factory keeps a record and gives the session
 * itself to the caller, who owns it. The record holds a plain pointer for driving the session and
 * a shared log of what was asked of it. The pointer is valid only while the owner keeps the
 * session, but the log can be read after that.
 */
#pragma once

#include "App/CaptureSession.h"

#include <QPointer>

#include <memory>
#include <vector>

// A capture session that a test drives: it records what the coordinator
// asked of it and ends when the test says so.
class FakeCaptureSession final : public CaptureSession {
public:
    // Shared by the session and its record, so the counts survive the session.
    struct Log {
        int activations = 0;
        int confirms = 0;
        int pins = 0;
        int screenChanges = 0;
        // Set by the destructor and not by complete(), so it tells that the owner has let go of
        // the session.
        bool ended = false;
    };

    FakeCaptureSession(Callbacks callbacks, std::shared_ptr<Log> log, bool editorOpen)
        : callbacks_(std::move(callbacks))
        , log_(std::move(log))
        , editorOpen_(editorOpen)
    {
    }
    ~FakeCaptureSession() override { log_->ended = true; }

    void activate() override { ++log_->activations; }
    // Uses the same callback as a finished edit; the missing image is what marks a cancel.
    void cancel() override { complete(std::nullopt); }
    void screenParametersDidChange() override
    {
        ++log_->screenChanges;
        // Without an open editor a screen change ends the session. The owner may destroy it in
        // that callback, so the count is raised first.
        if (!editorOpen_) {
            cancel();
        }
    }
    void confirmFromKeyboard() override { ++log_->confirms; }
    bool pinFromKeyboard() override
    {
        ++log_->pins;
        return true;
    }

    // From here on a screen change is only counted and no longer cancels.
    void openEditor() { editorOpen_ = true; }
    void complete(std::optional<PointImage> image) { callbacks_.onComplete(std::move(image)); }
    void suspend(SuspendedEditDraft draft) { callbacks_.onSuspend(std::move(draft)); }
    const Callbacks& callbacks() const { return callbacks_; }

private:
    Callbacks callbacks_;
    std::shared_ptr<Log> log_;
    bool editorOpen_;
};

class FakeCaptureSessionFactory final : public CaptureSessionFactory {
public:
    // Fields that do not apply to the kind stay empty. The factory fills them by position, so
    // their order matters.
    struct Made {
        enum class Kind { capture, resume, present } kind;
        std::optional<CaptureSession::PostCaptureAction> action;
        std::optional<CaptureSession::PresetSource> source;
        PointImage image;
        // resume: the parked edit it was given.
        std::optional<CaptureSession::SuspendedEditDraft> draft;
        // present: whether the editor follows the user across workspaces.
        bool keepsEditorAcrossSpaces = false;
        // Not owned, and dangling once the delegate drops the session.
        FakeCaptureSession* session = nullptr;
        std::shared_ptr<FakeCaptureSession::Log> log;
    };

    // Neither activates the session nor opens an editor; the first is left to the caller.
    std::unique_ptr<CaptureSession> makeCapture(CaptureSession::PostCaptureAction action, const CaptureTriggerContext&,
        CaptureSession::Callbacks callbacks) override
    {
        return make({ Made::Kind::capture, action, std::nullopt, {}, std::nullopt, false, nullptr, nullptr },
            std::move(callbacks), false);
    }
    // Starts with the editor open and, like makeCapture(), leaves the activation to the caller.
    std::unique_ptr<CaptureSession> resume(
        const CaptureSession::SuspendedEditDraft& draft, CaptureSession::Callbacks callbacks) override
    {
        return make({ Made::Kind::resume, std::nullopt, std::nullopt, {}, draft, false, nullptr, nullptr },
            std::move(callbacks), true);
    }
    std::unique_ptr<CaptureSession> present(const PointImage& image, CaptureSession::PresetSource source,
        bool keepsEditorAcrossSpaces, CaptureSession::Callbacks callbacks) override
    {
        // A refusal leaves no record, so made still lists only sessions that exist or existed.
        if (refusePresent) {
            return nullptr;
        }
        auto session = make({ Made::Kind::present, std::nullopt, source, image, std::nullopt, keepsEditorAcrossSpaces,
                                nullptr, nullptr },
            std::move(callbacks), true);
        // Unlike the other two ways, this one activates the session itself before handing it over.
        session->activate();
        return session;
    }

    std::vector<Made> made;
    bool refusePresent = false;
    // Needs at least one record, and a session that its owner still holds.
    FakeCaptureSession& last() { return *made.back().session; }

private:
    std::unique_ptr<CaptureSession> make(Made record, CaptureSession::Callbacks callbacks, bool editorOpen)
    {
        record.log = std::make_shared<FakeCaptureSession::Log>();
        auto session = std::make_unique<FakeCaptureSession>(std::move(callbacks), record.log, editorOpen);
        // Taken before ownership passes to the caller. Growing the vector moves the records but
        // not the sessions, so these pointers stay good.
        record.session = session.get();
        made.push_back(std::move(record));
        return session;
    }
};
