#pragma once

#include "Utilities/PointImage.h"

#include <QDateTime>
#include <QString>

#include <functional>

class Pasteboard;

// What the merge window and its launcher use of the rest of the program;
// tests hand in fakes.
struct ImageMergeServices {
    Pasteboard* pasteboard = nullptr;
    // Adds a copied image to the capture history (the store decides whether it writes).
    std::function<void(const PointImage&)> addToHistory;
    // Shows the text of a localisation key as a toast on the main screen.
    std::function<void(const QString& key)> showToast;
    // Shows a failure with its reason as a toast on the main screen for the time given.
    std::function<void(const QString& text, double durationS)> showFailure;
    std::function<QDateTime()> now;

    // The general clipboard, the shared history store, the toast window and the clock.
    static ImageMergeServices standard();
};
