#include "Pins/PinWindowManager.h"

#include "History/Store/HistoryManager.h"
#include "Pins/PinWindow.h"
#include "Platform/MainThread.h"
#include "Translation/OCRService.h"
#include "Translation/Panel/OCRTranslatePanel.h"
#include "UI/YUpGeometry.h"

#include <QCoreApplication>

#include <algorithm>

PinWindowManager::PinWindowManager()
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
    windows_.emplace_back(window.release());
}

void PinWindowManager::remove(const QWidget* window)
{
    MainThread::check("PinWindowManager::remove");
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
