#pragma once

#include "Platform/ScreenCaptureBackend.h"

#include <QColor>

#include <condition_variable>
#include <map>
#include <mutex>

// A capture backend for tests: displays painted with a solid colour, window
// images, a window list, failures on demand, and gates that hold calls until
// the test opens them (a server that never answers).
class FakeCaptureBackend final : public ScreenCaptureBackend {
public:
    enum class Call { listing, displayCapture, windowCapture };

    FakeCaptureBackend() = default;
    ~FakeCaptureBackend() override;

    // Listing and images.
    void setContent(const ShareableContent& content);
    void setDisplayColor(quint32 displayID, const QColor& color, double scale = 1.0);
    void setWindowImage(quint32 windowID, const WindowCaptureResult& result);
    void setWindowList(const WindowListResult& list);
    void setFocusOwner(std::optional<FocusOwner> owner);
    void setPointerLocation(std::optional<QPointF> location);
    void setProcessIdentifier(qint64 pid);
    // A non-empty message makes the call fail with it.
    void setFailure(Call call, const QString& message);

    // A closed gate holds every call of that kind until it is opened again.
    void closeGate(Call call);
    void openGate(Call call);
    // Waits until this many calls of the kind have started (for ordering in tests).
    bool waitForCalls(Call call, int count, int timeoutMs = 5000);
    int callCount(Call call) const;
    std::vector<DisplayCaptureRequest> displayRequests() const;

    ShareableContent shareableContent(const ContentListingOptions& options) override;
    QImage captureDisplay(const DisplayCaptureRequest& request) override;
    WindowCaptureResult captureWindow(quint32 windowID) override;
    WindowListResult onScreenWindowList() override;
    std::optional<FocusOwner> focusOwner() override;
    std::optional<QPointF> pointerLocation() override;
    qint64 currentProcessIdentifier() const override;

private:
    void enter(Call call);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    ShareableContent content_;
    std::map<quint32, std::pair<QColor, double>> displayColors_;
    std::map<quint32, WindowCaptureResult> windowImages_;
    WindowListResult windowList_;
    std::optional<FocusOwner> focusOwner_;
    std::optional<QPointF> pointerLocation_;
    qint64 pid_ = 4242;
    std::map<Call, QString> failures_;
    std::map<Call, bool> closedGates_;
    std::map<Call, int> calls_;
    std::vector<DisplayCaptureRequest> displayRequests_;
    bool destroying_ = false;
};
