#pragma once

#include "Platform/ScreenCaptureBackend.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// Runs another backend on a thread of its own and waits at most a fixed time
// for each call, the creation of the backend (its connection) included. A
// call that takes longer throws ScreenCaptureTimeout with the given message,
// and so does every later call: the thread stays blocked in the server call
// and keeps the other backend, which is never used or destroyed again.
class TimeLimitedCaptureBackend final : public ScreenCaptureBackend {
public:
    using Factory = std::function<std::shared_ptr<ScreenCaptureBackend>()>;

    TimeLimitedCaptureBackend(Factory factory, std::chrono::milliseconds limit, QString timeoutMessage);
    ~TimeLimitedCaptureBackend() override;

    ShareableContent shareableContent(const ContentListingOptions& options) override;
    QImage captureDisplay(const DisplayCaptureRequest& request) override;
    WindowCaptureResult captureWindow(quint32 windowID) override;
    WindowListResult onScreenWindowList() override;
    std::optional<FocusOwner> focusOwner() override;
    std::optional<QPointF> pointerLocation() override;
    qint64 currentProcessIdentifier() const override;

private:
    struct Worker;
    template <class T> T call(std::function<T(ScreenCaptureBackend&)> work) const;

    std::shared_ptr<Worker> worker_;
    std::chrono::milliseconds limit_;
    QString timeoutMessage_;
};
