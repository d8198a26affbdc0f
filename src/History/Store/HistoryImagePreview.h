#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

#include <chrono>
#include <functional>

// A thumbnail with the pixel size of its source (the full image or video).
struct HistoryImagePreview {
    QImage image; // null when decoding failed
    int pixelWidth = 0;
    int pixelHeight = 0;

    // Decodes are refused above this many megabytes of pixels.
    static constexpr int allocationLimitMB = 256;
    // A video that gives no frame within this time gives no preview.
    static constexpr std::chrono::milliseconds videoTimeLimit { 5000 };

    // Answers true once nobody waits for the decode any more; the decode then
    // stops where it is and gives no image.
    using CancelCheck = std::function<bool()>;

    // Blocking; run on a loader queue. At most pixelSize pixels on the longer side.
    static HistoryImagePreview load(const QString& path, int pixelSize, const CancelCheck& cancelled = {});
    static HistoryImagePreview loadVideoFrame(const QString& path, int pixelSize,
        std::chrono::milliseconds timeLimit = videoTimeLimit, const CancelCheck& cancelled = {});
    // "1920 x 1080  ·  " and the date as month, day, hour and minute.
    static QString metadata(int pixelWidth, int pixelHeight, const QDateTime& date);
    // The text, "  ·  " and the date as month, day, hour and minute.
    static QString withDate(const QString& text, const QDateTime& date);
};
