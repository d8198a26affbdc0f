/*
 * Moves overlay panels between three maps: warming, ready and leased. prewarm starts a warm-up for
 * each identified display that needs one, and the first presented frame or a timeout parks the
 * panel and makes it ready. lease takes a panel out, and recycle returns it to the ready map,
 * warms it again or retires it, depending on what became of its display. Callbacks that run later
 * hold weak pointers, because the pool, the panel or the screen may be gone by then.
 */
#include "Capture/Overlay/OverlayPanelPool.h"

#include "Capture/Overlay/OverlayWarmupView.h"
#include "UI/FloatingWindowStack.h"

#include <QCoreApplication>
#include <QScreen>
#include <QThread>

#include <set>

OverlayPanelPool::OverlayPanelPool(Options options)
    : options_(std::move(options))
{
}

OverlayPanelPool::~OverlayPanelPool()
{
    *alive_ = false;
    // Only ready and warming panels are deleted here; leased ones stay with their holders.
    for (auto& [id, panel] : panels_) {
        delete panel.data();
    }
    for (auto& [id, panel] : warmingPanels_) {
        delete panel.data();
    }
}

void OverlayPanelPool::checkMainThread()
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        qFatal("OverlayPanelPool used off the main thread");
    }
}

OverlayPanel* OverlayPanelPool::readyPanel(quint32 displayID) const
{
    // The result is also null when the panel was deleted elsewhere: the QPointer clears itself
    // while its entry stays in the map.
    const auto it = panels_.find(displayID);
    return it == panels_.end() ? nullptr : it->second.data();
}

OverlayPanel* OverlayPanelPool::warmingPanel(quint32 displayID) const
{
    const auto it = warmingPanels_.find(displayID);
    return it == warmingPanels_.end() ? nullptr : it->second.data();
}

int OverlayPanelPool::leaseCount(quint32 displayID) const
{
    const auto it = leaseCounts_.find(displayID);
    return it == leaseCounts_.end() ? 0 : it->second;
}

namespace {

void detachWarmupView(OverlayPanel* panel)
{
    if (!panel) {
        return;
    }
    // Tracking is cancelled before the view is dropped, so it cannot report a frame for a warm-up
    // that has ended. A content view of another type is left in place.
    if (auto* view = qobject_cast<OverlayWarmupView*>(panel->contentView())) {
        view->cancelPresentationTracking();
        panel->setContentView(nullptr);
    }
}

} // namespace

void OverlayPanelPool::cancelTimeout(quint32 displayID)
{
    warmupTimeouts_.erase(displayID);
}

// Ends a panel's life without touching the maps, so callers must remove or replace its entry
// themselves. Null is accepted, which lets the result of takeWarmingPanel be passed straight in.
void OverlayPanelPool::retire(OverlayPanel* panel)
{
    if (!panel) {
        return;
    }
    detachWarmupView(panel);
    panel->park();
    panel->close();
    panel->deleteLater();
}

void OverlayPanelPool::storeReady(OverlayPanel* panel, quint32 displayID)
{
    OverlayPanel* replaced = readyPanel(displayID);
    panels_[displayID] = panel;
    // Storing the panel that is already there must not retire it.
    if (replaced && replaced != panel) {
        retire(replaced);
    }
}

void OverlayPanelPool::prewarm(const QList<QScreen*>& screens)
{
    checkMainThread();
    reconcilePanels(screens);
    for (QScreen* screen : screens) {
        const auto id = options_.displayID(screen);
        // A leased display gets no spare panel; its own comes back through recycle.
        if (!id || leaseCount(*id) != 0) {
            continue;
        }
        const auto signature = OverlayPanel::SurfaceSignature::of(screen);
        if (OverlayPanel* warming = warmingPanel(*id)) {
            if (warming->configuredSurface() == signature) {
                continue;
            }
            warmingPanels_.erase(*id);
            cancelTimeout(*id);
            detachWarmupView(warming);
            startWarmup(warming, screen, *id);
        } else if (OverlayPanel* ready = readyPanel(*id)) {
            // The presented surface is compared, not the configured one, so a panel that became
            // ready by timeout alone is warmed again here.
            if (ready->presentedSurface() == signature) {
                continue;
            }
            panels_.erase(*id);
            startWarmup(ready, screen, *id);
        } else {
            startWarmup(new OverlayPanel(), screen, *id);
        }
    }
}

void OverlayPanelPool::reconcilePanels(const QList<QScreen*>& screens)
{
    std::set<quint32> present;
    for (QScreen* screen : screens) {
        if (const auto id = options_.displayID(screen)) {
            present.insert(*id);
        }
    }
    for (auto it = panels_.begin(); it != panels_.end();) {
        if (!present.count(it->first)) {
            retire(it->second.data());
            it = panels_.erase(it);
        } else {
            ++it;
        }
    }
    // Collected first because takeWarmingPanel erases from the map this loop walks over.
    std::vector<quint32> gone;
    for (const auto& [id, panel] : warmingPanels_) {
        if (!present.count(id)) {
            gone.push_back(id);
        }
    }
    for (quint32 id : gone) {
        retire(takeWarmingPanel(id));
    }
    std::erase_if(warmupTimeouts_, [&](const auto& entry) { return !present.count(entry.first); });
}

// Ends a warm-up as a whole: map entry, timer and warm-up view go together. The panel itself is
// neither hidden nor parked; that is left to the caller.
OverlayPanel* OverlayPanelPool::takeWarmingPanel(quint32 displayID)
{
    const auto it = warmingPanels_.find(displayID);
    if (it == warmingPanels_.end()) {
        return nullptr;
    }
    OverlayPanel* panel = it->second.data();
    warmingPanels_.erase(it);
    cancelTimeout(displayID);
    detachWarmupView(panel);
    return panel;
}

void OverlayPanelPool::startWarmup(OverlayPanel* panel, const QScreen* screen, quint32 displayID)
{
    OverlayPanel* existing = warmingPanel(displayID);
    // A display has one warming slot, so a different panel in it is retired before this one takes
    // over.
    if (existing && existing != panel) {
        retire(takeWarmingPanel(displayID));
    }
    const quint64 token = panel->prepareSurface(screen);
    if (!FloatingWindowStack::shared().isTranslucent(panel)) {
        // Without a compositing manager a warming panel cannot be invisible:
        // mapped, it would cover the display with black. Its native window
        // and drawing memory are made, nothing is shown, and it is ready at once.
        panel->winId();
        panel->park();
        panel->prepareBackingStore();
        // Counts as the first frame, so prewarm and recycle later treat the panel as presented for
        // this screen.
        panel->markSurfacePresented(screen, token);
        storeReady(panel, displayID);
        return;
    }
    panel->applyWarmupAppearance();
    auto* view = new OverlayWarmupView(QRect(QPoint(0, 0), screen->geometry().size()));
    QPointer<OverlayPanel> weakPanel(panel);
    std::weak_ptr<bool> weakPool = alive_;
    QPointer<QScreen> weakScreen(const_cast<QScreen*>(screen));
    view->onFirstFramePresented = [this, weakPool, weakPanel, weakScreen, token, displayID] {
        if (weakPool.expired() || !weakPanel || !weakScreen) {
            return;
        }
        // The captured token ties this report to its own preparation. After another prepareSurface
        // or invalidateSurface the call is refused and the panel's state stays as it is.
        if (!weakPanel->markSurfacePresented(weakScreen, token)) {
            return;
        }
        completeWarmup(weakPanel, displayID);
    };
    panel->setContentView(view);
    // Entered before the panel is shown, since completeWarmup ignores a panel that is not in this
    // map.
    warmingPanels_[displayID] = panel;
    FloatingWindowStack::shared().orderFront(panel);
    auto timeout = std::make_unique<QTimer>();
    timeout->setSingleShot(true);
    // A timeout makes the panel ready without marking its surface presented. With the panel as
    // context, the connection ends if the panel is deleted.
    QObject::connect(timeout.get(), &QTimer::timeout, panel, [this, weakPool, weakPanel, displayID] {
        if (!weakPool.expired() && weakPanel) {
            completeWarmup(weakPanel, displayID);
        }
    });
    timeout->start(options_.warmupTimeoutMs);
    warmupTimeouts_[displayID] = std::move(timeout);
}

void OverlayPanelPool::completeWarmup(OverlayPanel* panel, quint32 displayID)
{
    // The first frame and the timeout can both lead here. Whichever comes second, or comes after a
    // lease took the panel, finds no matching entry and does nothing.
    if (warmingPanel(displayID) != panel) {
        return;
    }
    takeWarmingPanel(displayID);
    panel->park();
    storeReady(panel, displayID);
}

void OverlayPanelPool::invalidateAndPrewarm(const QList<QScreen*>& screens)
{
    checkMainThread();
    for (auto& [id, panel] : panels_) {
        if (panel) {
            panel->invalidateSurface();
        }
    }
    // Leased panels stay in use; having lost their presented surface, they are warmed again on
    // recycle unless it is marked presented anew.
    for (auto& [key, lease] : leasedPanels_) {
        if (lease.panel) {
            lease.panel->invalidateSurface();
        }
    }
    std::vector<quint32> warmingIDs;
    for (const auto& [id, panel] : warmingPanels_) {
        warmingIDs.push_back(id);
    }
    // Unfinished warm-ups are stopped and stored as ready with no presented surface, so the
    // prewarm below restarts them on the same panels.
    for (quint32 id : warmingIDs) {
        OverlayPanel* panel = takeWarmingPanel(id);
        if (!panel) {
            continue;
        }
        panel->invalidateSurface();
        panel->park();
        storeReady(panel, id);
    }
    prewarm(screens);
}

OverlayPanel* OverlayPanelPool::lease(const QScreen* screen)
{
    checkMainThread();
    const auto id = options_.displayID(screen);
    OverlayPanel* panel = nullptr;
    if (id) {
        // A warming panel is preferred to a ready one, even though its warm-up is cut short.
        panel = takeWarmingPanel(*id);
        if (!panel) {
            if (const auto it = panels_.find(*id); it != panels_.end()) {
                panel = it->second.data();
                panels_.erase(it);
            }
        }
    }
    if (!panel) {
        panel = new OverlayPanel();
    }
    panel->prepareSurface(screen);
    // Without an identifier no lease is recorded, so recycle will retire this panel instead of
    // keeping it.
    if (!id) {
        return panel;
    }
    std::weak_ptr<bool> weakPool = alive_;
    // destroyed is emitted from QObject's destructor, when the OverlayPanel part no longer exists,
    // so forgetLease uses the pointer only as a map key.
    const auto destroyed = QObject::connect(panel, &QObject::destroyed, leaseWatcher_.get(), [this, weakPool, panel] {
        if (!weakPool.expired()) {
            forgetLease(panel);
        }
    });
    leasedPanels_[panel] = PanelLease { *id, panel, destroyed };
    // One display can have several leases. With two, the first recycle lowers the count to 1 and
    // prewarm still skips the display; the second removes the entry.
    leaseCounts_[*id] += 1;
    return panel;
}

void OverlayPanelPool::forgetLease(const OverlayPanel* panel)
{
    const auto it = leasedPanels_.find(panel);
    if (it == leasedPanels_.end()) {
        return;
    }
    const quint32 displayID = it->second.displayID;
    leasedPanels_.erase(it);
    decrementLeaseCount(displayID);
}

void OverlayPanelPool::decrementLeaseCount(quint32 displayID)
{
    const auto it = leaseCounts_.find(displayID);
    const int count = it == leaseCounts_.end() ? 1 : it->second;
    if (count - 1 <= 0) {
        leaseCounts_.erase(displayID);
    } else {
        leaseCounts_[displayID] = count - 1;
    }
}

void OverlayPanelPool::recycle(QWidget* window)
{
    checkMainThread();
    auto* panel = qobject_cast<OverlayPanel*>(window);
    if (!panel) {
        if (window) {
            FloatingWindowStack::shared().orderOut(window);
        }
        return;
    }
    const auto it = leasedPanels_.find(panel);
    // A panel with no lease on record, for instance one handed out without an identifier, is not
    // kept.
    if (it == leasedPanels_.end()) {
        retire(panel);
        return;
    }
    const PanelLease lease = it->second;
    // A later lease of this panel makes its own connection, so the old one must not linger. The
    // lease was copied above because the erase destroys the entry.
    QObject::disconnect(lease.destroyed);
    leasedPanels_.erase(it);
    decrementLeaseCount(lease.displayID);
    panel->park();
    // Looked up by identifier because the display may have changed geometry or disappeared during
    // the lease.
    QScreen* screen = nullptr;
    for (QScreen* candidate : options_.screens()) {
        if (options_.displayID(candidate) == lease.displayID) {
            screen = candidate;
            break;
        }
    }
    if (!screen) {
        retire(panel);
        return;
    }
    // Already presented for the current geometry, the panel skips the warm-up and displaces any
    // other panel warming or ready for this display.
    if (panel->presentedSurface() == OverlayPanel::SurfaceSignature::of(screen)) {
        retire(takeWarmingPanel(lease.displayID));
        storeReady(panel, lease.displayID);
    } else {
        startWarmup(panel, screen, lease.displayID);
    }
}
