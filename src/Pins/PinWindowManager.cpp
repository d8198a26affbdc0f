#include "Pins/PinWindowManager.h"

#include "History/Store/HistoryManager.h"
#include "Pins/PinWindow.h"
#include "Platform/MainThread.h"
#include "Translation/OCRService.h"
#include "Translation/Panel/OCRTranslatePanel.h"
#include "UI/NearestDisplay.h"
#include "UI/YUpGeometry.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

// Hears where the pins are moved to.
class PinWindowManager::MoveWatcher final : public QObject {
public:
    explicit MoveWatcher(PinWindowManager& manager)
        : manager_(manager)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Move) {
            manager_.pinMoved(static_cast<const QWidget*>(watched));
        }
        return false;
    }

private:
    PinWindowManager& manager_;
};

PinWindowManager::PinWindowManager()
    : moveWatcher_(std::make_unique<MoveWatcher>(*this))
{
    handOffs_.addToHistory
        = [](const PointImage& image) { HistoryManager::shared().add(image, std::nullopt, std::nullopt); };
    handOffs_.recognizeText = [](const PointImage& image, OCRProviderKind kind, const OCRProviderConfig& config,
                                  const CancellationToken& cancellation) {
        return OCRService::recognizeResult(image.pixels, kind, config, cancellation);
    };
    handOffs_.presentTextRecognition
        = [](const PointImage& image, const QRectF& anchor, QScreen* screen, const OCRResult& result) {
              // The panel takes its anchor in Qt's global coordinates.
              OCRTranslatePanel::presentTextRecognition(image, YUpGeometry::screenToGlobal(anchor), screen, result);
          };
}

PinWindowManager::~PinWindowManager() = default;

PinWindowManager& PinWindowManager::shared()
{
    static PinWindowManager manager;
    return manager;
}

void PinWindowManager::DeleteLater::operator()(PinWindow* window) const
{
    // A pin often closes from inside one of its own event handlers.
    if (QCoreApplication::instance()) {
        window->deleteLater();
    } else {
        delete window;
    }
}

void PinWindowManager::add(std::unique_ptr<PinWindow> window)
{
    MainThread::check("PinWindowManager::add");
    if (knownDisplays_.empty()) {
        knownDisplays_ = NearestDisplay::currentLayout();
    }
    window->installEventFilter(moveWatcher_.get());
    places_[window.get()] = window->geometry();
    windows_.emplace_back(window.release());
}

void PinWindowManager::remove(const QWidget* window)
{
    MainThread::check("PinWindowManager::remove");
    places_.erase(window);
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                       [window](const auto& entry) { return static_cast<const QWidget*>(entry.get()) == window; }),
        windows_.end());
}

std::vector<PinWindow*> PinWindowManager::windows() const
{
    std::vector<PinWindow*> result;
    for (const auto& entry : windows_) {
        result.push_back(entry.get());
    }
    return result;
}

void PinWindowManager::keepOnDisplays()
{
    MainThread::check("PinWindowManager::keepOnDisplays");
    const NearestDisplay::Layout after = NearestDisplay::currentLayout();
    for (const auto& entry : windows_) {
        PinWindow* window = entry.get();
        const QRect now = window->geometry();
        // Where it was before the window manager moved it out of the way
        // (it keeps at most a strip of a window in view).
        const auto place = places_.find(window);
        const QRect placed
            = NearestDisplay::follow(place != places_.end() ? place->second : now, knownDisplays_, after);
        places_[window] = placed;
        if (window->isVisible() && placed != now) {
            const QPoint shift = placed.topLeft() - now.topLeft();
            // Frames are y-up.
            window->setFrameInScreen(window->frameInScreen().translated(shift.x(), -shift.y()));
        }
    }
    knownDisplays_ = after;
}

void PinWindowManager::pinMoved(const QWidget* window)
{
    // Only moves among the displays as last seen count: the window
    // manager's own after a change come before it is handled here.
    const auto place = places_.find(window);
    if (place != places_.end() && NearestDisplay::sameArrangement(NearestDisplay::currentLayout(), knownDisplays_)) {
        place->second = window->geometry();
    }
}
