/*
 * Creates the process-wide pool and supplies its lookups: display identifiers found through the
 * capture backend, and Qt's current screens. makeShared has to run before shared is used. The
 * pool's options hold the identifier cache, which in turn keeps the backend alive as long as the
 * pool.
 */
#include "Capture/Overlay/OverlayPanelPool.h"

#include "Capture/Screen/CaptureScreen.h"
#include "Platform/MainThread.h"
#include "Platform/ScreenCaptureBackend.h"
#include "Platform/UsageChecks.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Display identifiers by Qt geometry, listed again whenever a screen is not known.
class DisplayIdentifiers {
public:
    explicit DisplayIdentifiers(std::shared_ptr<ScreenCaptureBackend> backend)
        : backend_(std::move(backend))
    {
    }

    // Matches by geometry. A miss on the first pass lists the displays again and tries once more,
    // so a screen that stays unknown costs one backend listing per call.
    std::optional<quint32> of(const QScreen* screen)
    {
        if (!screen) {
            return std::nullopt;
        }
        const QRect key = screen->geometry();
        for (int attempt = 0; attempt < 2; ++attempt) {
            for (const auto& [geometry, id] : known_) {
                if (geometry == key) {
                    return id;
                }
            }
            if (attempt == 0) {
                refresh();
            }
        }
        return std::nullopt;
    }

private:
    void refresh()
    {
        // Cleared before the listing, so a failure leaves no old entries behind and the next
        // lookup asks the backend again.
        known_.clear();
        try {
            const ShareableContent content = backend_->shareableContent(ContentListingOptions { true, true });
            for (const QScreen* screen : QGuiApplication::screens()) {
                if (const auto id = CaptureScreen::from(screen, content).displayID) {
                    known_.emplace_back(screen->geometry(), *id);
                }
            }
        } catch (const std::exception&) {
            // No displays: every screen goes without an identifier.
        }
    }

    std::shared_ptr<ScreenCaptureBackend> backend_;
    std::vector<std::pair<QRect, quint32>> known_;
};

// Lives for the whole process once made: its panels must never be deleted
// after the application.
OverlayPanelPool*& sharedPool()
{
    static OverlayPanelPool* pool = nullptr;
    // Returned by reference so that makeShared can set it.
    return pool;
}

} // namespace

void OverlayPanelPool::makeShared(std::shared_ptr<ScreenCaptureBackend> backend)
{
    MainThread::check("OverlayPanelPool::makeShared");
    // A second call keeps the first pool and ignores the new backend; it is reported only while
    // usage checks are enabled.
    if (sharedPool()) {
        if (UsageChecks::enabled()) {
            UsageChecks::fail("OverlayPanelPool::makeShared called twice");
        }
        return;
    }
    auto identifiers = std::make_shared<DisplayIdentifiers>(std::move(backend));
    sharedPool() = new OverlayPanelPool(Options {
        [identifiers](const QScreen* screen) { return identifiers->of(screen); },
        [] { return QGuiApplication::screens(); },
        5000,
    });
}

OverlayPanelPool& OverlayPanelPool::shared()
{
    if (!sharedPool()) {
        UsageChecks::fail("OverlayPanelPool::shared before the composition root made it");
    }
    return *sharedPool();
}
