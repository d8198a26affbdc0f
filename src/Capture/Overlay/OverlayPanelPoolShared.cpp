#include "Capture/Overlay/OverlayPanelPool.h"

#include "Capture/Screen/CaptureScreen.h"
#include "Platform/ScreenCaptureBackend.h"
#include "Platform/ScreenCaptureBackendFactory.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Display identifiers by Qt geometry, listed again whenever a screen is not known.
class DisplayIdentifiers {
public:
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
        known_.clear();
        try {
            if (!backend_) {
                backend_ = ScreenCaptureBackendFactory::make();
            }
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

} // namespace

OverlayPanelPool& OverlayPanelPool::shared()
{
    static auto* identifiers = new DisplayIdentifiers;
    // Lives for the whole process: its panels must never be deleted after the application.
    static auto* pool = new OverlayPanelPool(Options {
        [](const QScreen* screen) { return identifiers->of(screen); },
        [] { return QGuiApplication::screens(); },
        5000,
    });
    return *pool;
}
