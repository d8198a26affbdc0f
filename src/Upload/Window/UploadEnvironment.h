#pragma once

#include "Utilities/PointImage.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class Pasteboard;
class QScreen;

// What the upload manager and the file upload window reach outside cloud
// upload; tests hand in their own.
struct UploadEnvironment {
    // Records an image in the capture history, with its link when it has one.
    std::function<void(const PointImage& image, const std::optional<QUrl>& cloudURL)> addToHistory;
    // The clipboard links go to (nullptr: Pasteboard::general()).
    Pasteboard* pasteboard = nullptr;
    std::function<void(const QString& message, QScreen* screen, double durationS)> showToast;
    std::function<void()> dismissToast;

    // HistoryManager::shared(), the general clipboard and ToastWindow.
    static UploadEnvironment standard();
    // Replaces the clipboard with the text alone.
    void copyText(const QString& text) const;
};
