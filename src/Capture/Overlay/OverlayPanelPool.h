#pragma once

#include "Capture/Overlay/OverlayPanel.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QScreen;
class ScreenCaptureBackend;

// Keeps one overlay panel per display sized, shown once and parked, so that a
// capture session's first frame does not wait for window creation. Main
// thread only.
class OverlayPanelPool {
public:
    // A handed-out panel. A panel deleted instead of recycled ends its
    // lease: the pool forgets it and never touches it again.
    struct PanelLease {
        quint32 displayID = 0;
        QPointer<OverlayPanel> panel;
        QMetaObject::Connection destroyed;
    };
    struct Options {
        // A screen's display identifier, or nothing.
        std::function<std::optional<quint32>(const QScreen*)> displayID;
        // The current screens (recycle looks the lease's display up there).
        std::function<QList<QScreen*>()> screens;
        int warmupTimeoutMs = 5000;
    };

    explicit OverlayPanelPool(Options options);
    ~OverlayPanelPool();
    OverlayPanelPool(const OverlayPanelPool&) = delete;
    OverlayPanelPool& operator=(const OverlayPanelPool&) = delete;

    // The process-wide pool over the displays of the capture backend. The
    // composition root makes it once, before anyone asks for it.
    static void makeShared(std::shared_ptr<ScreenCaptureBackend> backend);
    static OverlayPanelPool& shared();

    // A screen's display identifier, as the pool knows it; nothing without one.
    std::optional<quint32> displayID(const QScreen* screen) const { return options_.displayID(screen); }

    void prewarm(const QList<QScreen*>& screens);
    void invalidateAndPrewarm(const QList<QScreen*>& screens);
    OverlayPanel* lease(const QScreen* screen);
    void recycle(QWidget* window);

    // What the pool holds, for the session and tests.
    OverlayPanel* readyPanel(quint32 displayID) const;
    OverlayPanel* warmingPanel(quint32 displayID) const;
    int leaseCount(quint32 displayID) const;
    bool isLeased(const OverlayPanel* panel) const { return leasedPanels_.count(panel) != 0; }
    size_t pendingTimeoutCount() const { return warmupTimeouts_.size(); }

private:
    void reconcilePanels(const QList<QScreen*>& screens);
    OverlayPanel* takeWarmingPanel(quint32 displayID);
    void startWarmup(OverlayPanel* panel, const QScreen* screen, quint32 displayID);
    void decrementLeaseCount(quint32 displayID);
    void completeWarmup(OverlayPanel* panel, quint32 displayID);
    void storeReady(OverlayPanel* panel, quint32 displayID);
    void retire(OverlayPanel* panel);
    void cancelTimeout(quint32 displayID);
    void forgetLease(const OverlayPanel* panel);
    static void checkMainThread();

    Options options_;
    std::map<quint32, QPointer<OverlayPanel>> panels_;
    std::map<quint32, QPointer<OverlayPanel>> warmingPanels_;
    std::map<quint32, std::unique_ptr<QTimer>> warmupTimeouts_;
    std::map<const OverlayPanel*, PanelLease> leasedPanels_;
    std::map<quint32, int> leaseCounts_;
    // Receives the destruction of leased panels; gone with the pool.
    std::unique_ptr<QObject> leaseWatcher_ = std::make_unique<QObject>();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
